// Where each region lies in an interface's serial flash: pages, sectors and regions by model.
#pragma once

#include <cstdint>

constexpr std::uint32_t FLASH_PAGE_SIZE = 256;
constexpr std::uint32_t FLASH_SECTOR_SIZE = 65536;
constexpr std::uint32_t WORDS_PER_PAGE = FLASH_PAGE_SIZE / 4;
constexpr std::uint32_t WORDS_PER_SECTOR = FLASH_SECTOR_SIZE / 4;
constexpr std::uint32_t PAGES_PER_SECTOR = FLASH_SECTOR_SIZE / FLASH_PAGE_SIZE;

// Which region and image a pass works on.
typedef std::int32_t ImageKind;
enum : ImageKind { IMAGE_MAIN = 0, IMAGE_FALLBACK = 1, IMAGE_DSP = 2, IMAGE_FIREWIRE = 3 };

// Position of a kind's region counted from flash address 0: fallback 0, main 1, DSP 2, FireWire 3.
std::uint32_t RegionSlot(ImageKind kind);
// 6 for the Solvane ZQ, 8 for the Pelloro and the Solvane KMZ (read from DeviceTable at each call).
std::uint32_t SectorsPerRegion(std::uint32_t device_index);
// The flash word index of the first word of the kind's region.
std::uint32_t RegionStartWord(std::uint32_t device_index, ImageKind kind);
