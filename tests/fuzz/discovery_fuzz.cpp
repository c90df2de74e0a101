// Discovery fed arbitrary interface lists and paths through the simulated SetupAPI: the table
// never overflows, the count is the number of entries written, and every entry obeys the rules.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device/device_table.h"
#include "platform/sim/sim.h"

namespace {

const char* const kPrefix[3] = {"\\\\?\\usb#vid_0424&pid_5d21#", "\\\\?\\usb#vid_0424&pid_5d23#",
                                "\\\\?\\usb#vid_0424&pid_5d24#"};

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "discovery: %s\n", what);
        std::abort();
    }
}

// A path built to reach the rules' corners: a model's prefix (sometimes with one character
// changed), arbitrary middle parts, sometimes the reference string, sometimes past 255 characters.
std::string MakePath(FuzzedDataProvider& in) {
    std::string path;
    switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0: path = in.ConsumeRandomLengthString(300); break;
        case 1: path = kPrefix[in.ConsumeIntegralInRange(0, 2)]; break;
        case 2: {
            path = kPrefix[in.ConsumeIntegralInRange(0, 2)];
            path[in.ConsumeIntegralInRange<std::size_t>(0, path.size() - 1)] = in.ConsumeIntegral<char>();
            break;
        }
        default: path = std::string(kPrefix[in.ConsumeIntegralInRange(0, 2)]).substr(0, in.ConsumeIntegralInRange(0, 26)); break;
    }
    path += in.ConsumeRandomLengthString(64);
    if (in.ConsumeBool()) path += "svusbmidi1";
    path += in.ConsumeRandomLengthString(64);
    if (in.ConsumeIntegralInRange(0, 7) == 0) path += std::string(in.ConsumeIntegralInRange(180, 300), 'x');
    return path;
}

// The model whose rules accept the path as the tool sees it (up to its first NUL), or -1.
int AcceptedModel(const std::string& listed) {
    const std::string path = listed.c_str();
    if (path.size() >= DEVICE_PATH_SIZE || path.find("svusbmidi1") == std::string::npos) return -1;
    for (int m = 0; m < 3; ++m)
        if (path.compare(0, 26, kPrefix[m]) == 0) return m;
    return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    sim::Reset();
    sim::world().tracing = false;
    sim::EnumPlan& plan = sim::world().plan;
    plan.no_set = in.ConsumeIntegralInRange(0, 31) == 0;
    plan.null_set = in.ConsumeIntegralInRange(0, 31) == 0;
    plan.detail_fail_at_member = in.ConsumeIntegralInRange(-1, 10);
    plan.no_size_at_member = in.ConsumeIntegralInRange(-1, 10);
    plan.tiny_size_at_member = in.ConsumeIntegralInRange(-1, 10);
    plan.alloc_fail_at = in.ConsumeIntegralInRange(-1, 10);
    const int count = in.ConsumeIntegralInRange(0, 12);
    for (int i = 0; i < count; ++i) {
        const std::string path = MakePath(in);
        if (in.ConsumeBool()) {
            // An interface with a device behind it, which may be unplugged; discovery reads no flash.
            sim::Device dev;
            dev.model = in.ConsumeIntegralInRange(0, 2);
            dev.unplugged = in.ConsumeIntegralInRange(0, 3) == 0;
            sim::world().devices.push_back(dev);
            sim::world().interfaces.push_back({path, static_cast<int>(sim::world().devices.size()) - 1});
        } else {
            sim::AddForeign(path);
        }
    }

    // What the platform lists and where the enumeration must end: the first member without a
    // usable size, a block or a detail, or the fourth entry.
    struct Entry {
        std::string path;
        int model;
    };
    std::vector<Entry> want;
    const bool listed = !plan.no_set && !plan.null_set;
    long member = 0;
    for (const sim::Interface& itf : sim::world().interfaces) {
        if (!listed || want.size() == MAX_DEVICES) break;
        if (itf.device >= 0 && sim::device(itf.device).unplugged) continue;
        if (member == plan.no_size_at_member || member == plan.tiny_size_at_member || member + 1 == plan.alloc_fail_at ||
            member == plan.detail_fail_at_member)
            break;
        const int model = AcceptedModel(itf.path);
        if (model >= 0) want.push_back({itf.path.c_str(), model});
        ++member;
    }

    // Every byte of the table marked, so a write past an entry or into an unwritten one shows.
    std::memset(&DeviceTable, 0xA5, sizeof DeviceTable);
    DeviceTableEntries before = DeviceTable;
    const int found = CountDevices();
    Check(found >= 0 && found <= MAX_DEVICES, "count out of range");
    Check(found == static_cast<int>(want.size()), "count differs from the interfaces the rules accept");
    for (int e = 0; e < found; ++e) {
        const char* path = DeviceTable.path[e];
        const std::size_t n = strnlen(path, DEVICE_PATH_SIZE);
        Check(n < DEVICE_PATH_SIZE, "an entry has no NUL within its slot");
        Check(want[e].path == path, "an entry is not the interface listed in its place");
        Check(DeviceTable.model[e] == want[e].model, "an entry has the wrong model");
        Check(ComparePathPrefix(path, kPrefix[want[e].model], 26) == 0 && std::strstr(path, "svusbmidi1") != nullptr,
              "an entry breaks the acceptance rules");
        // Only the path and its NUL are written.
        Check(std::memcmp(path + n + 1, before.path[e] + n + 1, DEVICE_PATH_SIZE - n - 1) == 0,
              "bytes after an entry's NUL were written");
    }
    for (int e = found; e < MAX_DEVICES; ++e)
        Check(std::memcmp(DeviceTable.path[e], before.path[e], DEVICE_PATH_SIZE) == 0 &&
                  DeviceTable.model[e] == before.model[e],
              "an entry past the count was written");
    const sim::World& w = sim::world();
    Check(w.sets_made == w.sets_destroyed, "a device information set was not destroyed");
    Check(w.allocs - (plan.alloc_fail_at >= 1 && plan.alloc_fail_at <= w.allocs ? 1 : 0) == w.frees,
          "a detail block was not freed");
    return 0;
}
