// The fallback tests and the stamp read fed arbitrary page contents and faulty replies: no
// result rests on bytes that a reply did not fill.
#include <cstdint>
#include <cstring>
#include <vector>

#include "device/device_table.h"
#include "flash/stamps.h"
#include "tests/fuzz/fuzz_faults.h"

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    static const bool ready = [] {
        sim::Reset();
        sim::world().tracing = false;
        sim::AddDevice(2, 1, 0);
        return CountDevices() == 1;
    }();
    Check(ready, "the interface is not found");
    sim::Device& dev = sim::device(0);
    dev.faults.clear();
    dev.requests = 0;
    const char* path = DeviceTable.path[0];
    const int op = in.ConsumeIntegralInRange(0, 2);

    // Page 0 for the fallback tests, the stamp's page for the stamp read (any address of the chip).
    const std::uint32_t address = op == 2 ? in.ConsumeIntegral<std::uint32_t>() % sim::kFlashSize : 0;
    const std::uint32_t number = (address & ~3u) >> 8;
    std::uint8_t* page = &dev.flash[number * 256];
    std::vector<std::uint8_t> content = in.ConsumeBytes<std::uint8_t>(256);
    content.resize(256, in.ConsumeBool() ? 0xFF : 0x00);
    std::memcpy(page, content.data(), 256);
    fuzz::Fault fault{};
    const bool faulty = in.ConsumeBool();
    if (faulty) {
        fault = fuzz::TakeFault(in);
        dev.faults.push_back({fault.kind, 1, fault.arg});
    }
    std::uint8_t seen[256];
    const std::uint32_t filled = fuzz::Served(page, faulty ? &fault : nullptr, seen);
    // Bytes no reply filled count as 0x00: never as erased, never as a sync byte.
    std::memset(seen + filled, 0x00, 256 - filled);
    const bool answered = !(faulty && fault.kind == sim::FaultKind::FailRequest);

    if (op == 0) {
        bool blank = filled == 256;
        for (int b = 0; b < 256; ++b) blank = blank && seen[b] == 0xFF;
        Check(IsFallbackBlank(path) == (answered && blank ? 1 : 0), "IsFallbackBlank");
    } else if (op == 1) {
        // The bytes after the MultiBoot header other than 0xFF, whole words at a time until four are
        // counted, must be the sync word's bytes in their positions.
        static const std::uint8_t sync[4] = {0xAA, 0x99, 0x55, 0x66};
        int matches = 0, mismatches = 0;
        for (int j = 17; j < 64 && matches + mismatches < 4; ++j)
            for (int k = 0; k < 4; ++k)
                if (seen[4 * j + k] != 0xFF) ++(seen[4 * j + k] == sync[k] ? matches : mismatches);
        Check(IsFallbackCorrupt(path) == (answered && mismatches > 0 ? 1 : 0), "IsFallbackCorrupt");
    } else {
        const std::uint8_t* d = seen + ((address & ~3u) & 0xFF);
        const std::uint32_t value = d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<std::uint32_t>(d[3]) << 24);
        Check(ReadVersionStamp(path, address) == (answered ? value : 0u), "ReadVersionStamp");
    }
    std::memset(page, 0xFF, 256);
    Check(sim::world().open_handles == 0, "a handle stayed open");
    return 0;
}
