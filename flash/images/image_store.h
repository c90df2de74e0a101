// The images the tool carries, read by model and kind, and the versions they hold.
// ImageByte is defined here so that the passes, which call it for every byte they write or compare, inline it.
#pragma once

#include <cstdint>

#include "device/device_table.h"
#include "flash/geometry.h"
#include "flash/images/image_tables.h"

struct ToolVersionTable {
    std::uint32_t main[MODEL_COUNT];  // by DeviceModel
    std::uint32_t firewire;           // Solvane KMZ
    std::uint32_t dsp;                // Solvane KMZ
};
constexpr ToolVersionTable ToolVersions = {{115, 184, 351}, 340, 138};

// The last image word index that the program and verify passes take (they walk 0 to it inclusive).
std::uint32_t ImageLength(std::uint32_t device_index, ImageKind kind);

// Bits 8k to 8k + 7 of the word.
inline std::uint8_t WordByte(std::uint32_t k, std::uint32_t word) {
    return static_cast<std::uint8_t>(word >> (8 * k));
}

// Byte k (0 = least significant) of image word i of the model's image of that kind; 0xFF past its end.
inline std::uint8_t ImageByte(std::uint32_t device_index, ImageKind kind, std::uint32_t k, std::uint32_t i) {
    const std::uint32_t* table;
    std::uint32_t words;
    switch (DeviceTable.model[device_index]) {
    case MODEL_ZQ:
        switch (kind) {
        case IMAGE_MAIN: table = ZqMainImage; words = ZQ_MAIN_IMAGE_WORDS; break;
        case IMAGE_FALLBACK: table = ZqFallbackImage; words = ZQ_FALLBACK_IMAGE_WORDS; break;
        default: return 0xFF;
        }
        break;
    case MODEL_PELLORO:
        switch (kind) {
        case IMAGE_MAIN: table = PelloroMainImage; words = PELLORO_MAIN_IMAGE_WORDS; break;
        case IMAGE_FALLBACK:
            // The fallback copy is the main image behind the MultiBoot header.
            if (i < MULTIBOOT_HEADER_WORDS) {
                table = MultiBootHeader;
                words = MULTIBOOT_HEADER_WORDS;
            } else {
                table = PelloroMainImage;
                words = PELLORO_MAIN_IMAGE_WORDS;
                i -= MULTIBOOT_HEADER_WORDS;
            }
            break;
        default: return 0xFF;
        }
        break;
    case MODEL_KMZ:
        switch (kind) {
        case IMAGE_MAIN: table = KmzMainImage; words = KMZ_MAIN_IMAGE_WORDS; break;
        case IMAGE_FALLBACK:
            if (i < MULTIBOOT_HEADER_WORDS) {
                table = MultiBootHeader;
                words = MULTIBOOT_HEADER_WORDS;
            } else {
                table = KmzMainImage;
                words = KMZ_MAIN_IMAGE_WORDS;
                i -= MULTIBOOT_HEADER_WORDS;
            }
            break;
        case IMAGE_DSP: table = KmzDspImage; words = KMZ_DSP_IMAGE_WORDS; break;
        case IMAGE_FIREWIRE: table = KmzFireWireImage; words = KMZ_FIREWIRE_IMAGE_WORDS; break;
        default: return 0xFF;
        }
        break;
    default: return 0xFF;
    }
    if (i >= words) return 0xFF;
    return WordByte(k, table[i]);
}
