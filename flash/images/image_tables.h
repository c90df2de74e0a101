// The firmware images the tool carries, as constant tables of little-endian 32-bit words,
// and the MultiBoot header written ahead of the fallback copy on the 8-sector models.
#pragma once

#include <cstdint>

constexpr std::uint32_t ZQ_MAIN_IMAGE_WORDS = 85406;
constexpr std::uint32_t ZQ_FALLBACK_IMAGE_WORDS = 85398;
constexpr std::uint32_t PELLORO_MAIN_IMAGE_WORDS = 116050;
constexpr std::uint32_t KMZ_MAIN_IMAGE_WORDS = 116050;
constexpr std::uint32_t KMZ_FIREWIRE_IMAGE_WORDS = 116050;
constexpr std::uint32_t KMZ_DSP_IMAGE_WORDS = 53828;
constexpr std::uint32_t MULTIBOOT_HEADER_WORDS = 17;

// The FPGA configuration sync word: flash bytes 0xAA 0x99 0x55 0x66.
constexpr std::uint32_t SYNC_WORD = 0x665599AAu;

extern "C" {
extern const std::uint32_t ZqMainImage[ZQ_MAIN_IMAGE_WORDS];
extern const std::uint32_t ZqFallbackImage[ZQ_FALLBACK_IMAGE_WORDS];
extern const std::uint32_t PelloroMainImage[PELLORO_MAIN_IMAGE_WORDS];
extern const std::uint32_t KmzMainImage[KMZ_MAIN_IMAGE_WORDS];
extern const std::uint32_t KmzFireWireImage[KMZ_FIREWIRE_IMAGE_WORDS];
extern const std::uint32_t KmzDspImage[KMZ_DSP_IMAGE_WORDS];
}

extern const std::uint32_t MultiBootHeader[MULTIBOOT_HEADER_WORDS];
