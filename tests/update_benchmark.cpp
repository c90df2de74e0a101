// The time of one whole Solvane KMZ update with Ctrl held (four regions and both stamps) on a
// simulated interface, without trace or message records, and the process's peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstring>

#include "device/device_table.h"
#include "flash/page_controls.h"
#include "flash/update.h"
#include "platform/host/stand_in.h"
#include "platform/sim/sim.h"

namespace {

void FullKmzUpdate(benchmark::State& state) {
    sim::Reset();
    host::Reset();
    sim::world().tracing = false;
    host::SetRecording(false);
    host::SetCtrlHeld(true);
    host::Control status, progress;
    status.id = IDC_STATUS;
    progress.id = IDC_PROGRESS;
    HWND page = host::CreateWindowRecord({status, progress});
    const int d = sim::AddDevice(2, 300, 0);
    if (CountDevices() != 1) {
        state.SkipWithError("the interface was not found");
        return;
    }
    sim::FillOldFirmware(d);
    // Every run is the same, so a stamp that only a complete run writes shows that they all ran through.
    std::memset(&sim::device(d).flash[0x1FFFFC], 0x00, 4);
    for (auto _ : state) {
        RunUpdate(page, static_cast<std::uint32_t>(d));
    }
    if (std::memcmp(&sim::device(d).flash[0x1FFFFC], "\x54\x01\x00\x00", 4) != 0)
        state.SkipWithError("the update did not run through");
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_kb"] = static_cast<double>(usage.ru_maxrss);
}
BENCHMARK(FullKmzUpdate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
