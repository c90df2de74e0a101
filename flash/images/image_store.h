// The images the tool carries, read by model and kind, and the versions they hold.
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
// Byte k (0 = least significant) of image word i of the model's image of that kind; 0xFF past its end.
std::uint8_t ImageByte(std::uint32_t device_index, ImageKind kind, std::uint32_t k, std::uint32_t i);
// Bits 8k to 8k + 7 of the word.
std::uint8_t WordByte(std::uint32_t k, std::uint32_t word);
