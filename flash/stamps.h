// Version stamps in flash and the tests of flash page 0, the start of the fallback image.
#pragma once

#include <cstdint>

constexpr std::uint32_t DSP_STAMP_ADDRESS = 0x17FFFC;
constexpr std::uint32_t FIREWIRE_STAMP_ADDRESS = 0x1FFFFC;

// 1 when all 256 bytes of flash page 0 read 0xFF.
int IsFallbackBlank(const char* path);
// 1 when the bytes after the MultiBoot header in flash page 0 do not start with the sync word.
int IsFallbackCorrupt(const char* path);
void WriteVersionStamp(const char* path, std::uint32_t address, std::uint32_t value);
std::uint32_t ReadVersionStamp(const char* path, std::uint32_t address);
