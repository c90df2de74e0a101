// What the engine tests share: a simulated world with a page window, the request trace in runs,
// and the flash bytes each image must leave, taken from the image tables themselves.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "device/device_table.h"
#include "flash/images/image_tables.h"
#include "flash/page_controls.h"
#include "flash/region_passes.h"
#include "flash/update.h"
#include "platform/host/stand_in.h"
#include "platform/sim/sim.h"
#include "tests/process_state.h"

namespace engine_test {

class EngineWorld : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProcessState();
        page = NewPage();
    }
    void TearDown() override { EXPECT_EQ(sim::world().open_handles, 0) << "a handle was left open"; }

    static HWND NewPage() {
        host::Control status, progress;
        status.id = IDC_STATUS;
        status.cls = "Static";
        progress.id = IDC_PROGRESS;
        progress.cls = "msctls_progress32";
        return host::CreateWindowRecord({status, progress});
    }
    // Adds an interface and enumerates again, as the page does before an update; gives its index.
    int Add(int model) {
        int d = sim::AddDevice(model, 100, static_cast<std::uint32_t>(sim::world().devices.size()));
        EXPECT_EQ(CountDevices(), static_cast<int>(sim::world().devices.size()));
        return d;
    }
    const char* Path(int d) const { return DeviceTable.path[d]; }
    std::vector<std::string> Texts() const { return host::TextsOf(page, IDC_STATUS); }
    std::vector<int> Positions() const { return host::PositionsOf(page, IDC_PROGRESS); }

    HWND page = nullptr;
};

inline std::uint32_t NumberOf(const sim::Event& e) {
    if (e.input.size() < 4) return 0xFFFFFFFFu;
    return e.input[0] | (e.input[1] << 8) | (e.input[2] << 16) | (static_cast<std::uint32_t>(e.input[3]) << 24);
}

inline char LetterOf(std::uint32_t code) {
    switch (code) {
        case sim::kIoctlEraseSector: return 'E';
        case sim::kIoctlWritePage: return 'W';
        case sim::kIoctlReadPage: return 'R';
        case sim::kIoctlDeviceInfo: return 'I';
    }
    return '?';
}

// The requests of a device as runs: "E8-15" is the erase of sectors 8 to 15 in ascending order,
// "W2048" one write of page 2048. Only consecutive ascending numbers of one kind join a run.
inline std::vector<std::string> Runs(const std::vector<sim::Event>& requests) {
    std::vector<std::string> out;
    char letter = 0;
    std::uint32_t first = 0, last = 0;
    auto flush = [&] {
        if (letter == 0) return;
        out.push_back(std::string(1, letter) + std::to_string(first) +
                      (last != first ? "-" + std::to_string(last) : std::string()));
    };
    for (const sim::Event& e : requests) {
        const char l = LetterOf(e.code);
        const std::uint32_t n = NumberOf(e);
        if (l == letter && n == last + 1) {
            last = n;
            continue;
        }
        flush();
        letter = l;
        first = last = n;
    }
    flush();
    return out;
}

// The words an image puts into flash, straight from the tables: the fallback of the 8-sector
// models is the MultiBoot header followed by the main image.
inline std::vector<std::uint32_t> ImageWords(int model, int kind) {
    auto words = [](const std::uint32_t* table, std::uint32_t n) { return std::vector<std::uint32_t>(table, table + n); };
    if (model == MODEL_ZQ) return kind == IMAGE_FALLBACK ? words(ZqFallbackImage, ZQ_FALLBACK_IMAGE_WORDS)
                                                         : words(ZqMainImage, ZQ_MAIN_IMAGE_WORDS);
    if (kind == IMAGE_DSP) return words(KmzDspImage, KMZ_DSP_IMAGE_WORDS);
    if (kind == IMAGE_FIREWIRE) return words(KmzFireWireImage, KMZ_FIREWIRE_IMAGE_WORDS);
    std::vector<std::uint32_t> main = model == MODEL_PELLORO ? words(PelloroMainImage, PELLORO_MAIN_IMAGE_WORDS)
                                                             : words(KmzMainImage, KMZ_MAIN_IMAGE_WORDS);
    if (kind == IMAGE_MAIN) return main;
    std::vector<std::uint32_t> fallback(MultiBootHeader, MultiBootHeader + MULTIBOOT_HEADER_WORDS);
    fallback.insert(fallback.end(), main.begin(), main.end());
    return fallback;
}

// Flash byte b of an image's walk, counted from its region's first byte: 0xFF past the image.
inline std::vector<std::uint8_t> ImageBytes(int model, int kind) {
    std::vector<std::uint32_t> words = ImageWords(model, kind);
    std::vector<std::uint8_t> bytes(words.size() * 4);
    for (std::size_t i = 0; i < words.size(); ++i)
        for (int k = 0; k < 4; ++k) bytes[4 * i + k] = static_cast<std::uint8_t>(words[i] >> (8 * k));
    return bytes;
}

}  // namespace engine_test
