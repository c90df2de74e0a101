// The verify pass over a region holding its image with arbitrary bytes changed and arbitrary
// reads failing, short or with a flipped bit: it gives 0 only for a region that holds its image.
#include <cstdint>
#include <cstring>
#include <vector>

#include "device/device_table.h"
#include "flash/images/image_tables.h"
#include "flash/region_passes.h"
#include "platform/host/stand_in.h"
#include "tests/fuzz/fuzz_faults.h"

using fuzz::Check;

namespace {

// Byte b of a region after its image is written, straight from the tables (0xFF past the image).
std::uint8_t ImageFlashByte(int model, int kind, std::uint32_t b) {
    const std::uint32_t i = b / 4;
    auto byte = [&](const std::uint32_t* table, std::uint32_t words, std::uint32_t w) -> std::uint8_t {
        return w < words ? static_cast<std::uint8_t>(table[w] >> (8 * (b % 4))) : 0xFF;
    };
    if (model == 0)
        return kind == 1 ? byte(ZqFallbackImage, ZQ_FALLBACK_IMAGE_WORDS, i) : byte(ZqMainImage, ZQ_MAIN_IMAGE_WORDS, i);
    if (kind == 2) return byte(KmzDspImage, KMZ_DSP_IMAGE_WORDS, i);
    if (kind == 3) return byte(KmzFireWireImage, KMZ_FIREWIRE_IMAGE_WORDS, i);
    const std::uint32_t* main = model == 1 ? PelloroMainImage : KmzMainImage;
    const std::uint32_t words = model == 1 ? PELLORO_MAIN_IMAGE_WORDS : KMZ_MAIN_IMAGE_WORDS;
    if (kind == 0) return byte(main, words, i);
    return i < MULTIBOOT_HEADER_WORDS ? byte(MultiBootHeader, MULTIBOOT_HEADER_WORDS, i)
                                      : byte(main, words, i - MULTIBOOT_HEADER_WORDS);
}

// Pages the verify reads: every page holding one of the walked words (the last walked word by
// model and kind).
std::uint32_t WalkedPages(int model, int kind) {
    static const std::uint32_t last[3][4] = {{85406, 85406, 0, 0}, {116050, 116067, 0, 0}, {116049, 116066, 53828, 116049}};
    return (last[model][kind] + 64) / 64;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    static HWND page = nullptr;
    static std::vector<std::uint8_t> images[3][4];
    if (page == nullptr) {
        sim::Reset();
        sim::world().tracing = false;
        for (int model = 0; model < 3; ++model) sim::AddDevice(model, 1, 0);
        Check(CountDevices() == 3, "the interfaces are not found");
        host::Control progress;
        progress.id = 1009;
        host::SetRecording(false);
        page = host::CreateWindowRecord({progress});
    }
    const int model = in.ConsumeIntegralInRange(0, 2);
    const int kind = in.ConsumeIntegralInRange(0, model == 2 ? 3 : 1);
    sim::Device& dev = sim::device(model);
    dev.faults.clear();
    dev.requests = 0;

    const std::uint32_t pages = WalkedPages(model, kind);
    std::vector<std::uint8_t>& expected = images[model][kind];
    if (expected.empty()) {
        expected.resize(pages * 256);
        for (std::uint32_t b = 0; b < expected.size(); ++b) expected[b] = ImageFlashByte(model, kind, b);
    }
    static const std::uint32_t slot[4] = {1, 0, 2, 3};
    std::uint8_t* region = &dev.flash[slot[kind] * (model == 0 ? 6u : 8u) * 65536u];
    std::memcpy(region, expected.data(), expected.size());
    const int changes = in.ConsumeIntegralInRange(0, 8);
    for (int c = 0; c < changes; ++c)
        region[in.ConsumeIntegralInRange<std::uint32_t>(0, pages * 256 - 1)] = in.ConsumeIntegral<std::uint8_t>();
    std::vector<fuzz::Fault> faults(pages, fuzz::Fault{sim::FaultKind::PowerCut, 0});  // PowerCut marks none
    const int faulty = in.ConsumeIntegralInRange(0, 3);
    for (int f = 0; f < faulty; ++f) {
        const std::uint32_t at = in.ConsumeIntegralInRange<std::uint32_t>(0, pages - 1);
        if (faults[at].kind != sim::FaultKind::PowerCut) continue;  // one fault per read
        faults[at] = fuzz::TakeFault(in);
        dev.faults.push_back({faults[at].kind, static_cast<long>(at) + 1, faults[at].arg});
    }

    // Counted the tool's way: a failed read adds its whole page, a short reply every data byte it
    // left unfilled; otherwise every byte that differs from the image.
    long want = 0;
    bool holds = true;
    for (std::uint32_t p = 0; p < pages; ++p) {
        const fuzz::Fault* f = faults[p].kind == sim::FaultKind::PowerCut ? nullptr : &faults[p];
        std::uint8_t seen[256];
        const std::uint32_t filled = fuzz::Served(region + 256 * p, f, seen);
        want += 256 - filled;
        for (std::uint32_t b = 0; b < filled; ++b) want += seen[b] != expected[256 * p + b];
        holds = holds && std::memcmp(region + 256 * p, &expected[256 * p], 256) == 0;
    }
    const std::int32_t count = VerifyRegion(page, DeviceTable.path[model], kind, static_cast<std::uint32_t>(model));
    Check(count == want, "VerifyRegion count");
    Check(count != 0 || holds, "VerifyRegion passed a region that does not hold its image");
    std::memset(region, 0xFF, expected.size());
    Check(sim::world().open_handles == 0, "a handle stayed open");
    return 0;
}
