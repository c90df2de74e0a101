// Fills a simulated flash with an older complete set of firmware, laid out as the tool lays out
// its own: fallback (with the MultiBoot header on the 8-sector models), main, DSP and FireWire.
#include <algorithm>
#include <cstring>

#include "flash/images/image_tables.h"
#include "platform/sim/sim.h"

namespace sim {

namespace {

// Writes an older bitstream-like image at `offset`: `blank` bytes 0xFF, the sync bytes, then
// pseudo-random content of `words` words in all. The last word is never all ones.
void PutImage(std::vector<std::uint8_t>& flash, std::uint32_t offset, std::uint32_t blank,
              const std::uint8_t* sync, std::uint32_t sync_len, std::uint32_t words, std::uint32_t seed) {
    const std::uint32_t bytes = words * 4;
    std::uint32_t x = seed | 1u;
    for (std::uint32_t b = 0; b < bytes; ++b) {
        std::uint8_t v;
        if (b < blank) {
            v = 0xFF;
        } else if (b < blank + sync_len) {
            v = sync[b - blank];
        } else {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            v = static_cast<std::uint8_t>(x >> 11);
        }
        flash[offset + b] = v;
    }
    flash[offset + bytes - 1] = 0x5A;
}

void PutWord(std::vector<std::uint8_t>& flash, std::uint32_t offset, std::uint32_t value) {
    for (int k = 0; k < 4; ++k) flash[offset + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

}  // namespace

void FillOldFirmware(int device_index) {
    Device& dev = device(device_index);
    std::vector<std::uint8_t>& flash = dev.flash;
    std::fill(flash.begin(), flash.end(), 0xFF);
    static const std::uint8_t kSync16[] = {0xAA, 0x99};
    static const std::uint8_t kSync32[] = {0xAA, 0x99, 0x55, 0x66};
    static const std::uint8_t kAisMagic[] = {0x54, 0x49, 0x50, 0x41};
    const std::uint32_t seed = 0x9E3779B9u * static_cast<std::uint32_t>(dev.model + 1);
    if (dev.model == 0) {
        const std::uint32_t region = 6 * kSectorSize;
        PutImage(flash, 0, 36, kSync16, 2, 80000, seed ^ 0x1111);
        PutImage(flash, region, 74, kSync16, 2, 80000, seed ^ 0x2222);
        return;
    }
    const std::uint32_t region = 8 * kSectorSize;
    const std::uint32_t blank = dev.model == 1 ? 20 : 16;
    for (std::uint32_t w = 0; w < MULTIBOOT_HEADER_WORDS; ++w) PutWord(flash, 4 * w, MultiBootHeader[w]);
    PutImage(flash, 4 * MULTIBOOT_HEADER_WORDS, blank, kSync32, 4, 110000, seed ^ 0x3333);
    PutImage(flash, region, blank, kSync32, 4, 110000, seed ^ 0x3333);
    if (dev.model == 2) {
        PutImage(flash, 2 * region, 0, kAisMagic, 4, 50000, seed ^ 0x4444);
        PutImage(flash, 3 * region, 16, kSync32, 4, 110000, seed ^ 0x5555);
        PutWord(flash, 3 * region - 4, 130);  // DSP stamp
        PutWord(flash, 4 * region - 4, 330);  // FireWire stamp
    }
}

}  // namespace sim
