// The Spartan-6 MultiBoot header at the start of the fallback region of the 8-sector models:
// IPROG to the main region at 0x080000, falling back to the copy behind the header at 0x000044.
#include "flash/images/image_tables.h"

// Each word holds two 16-bit configuration words, high byte first in flash.
#define FLASH_BYTES(b0, b1, b2, b3) \
    (static_cast<std::uint32_t>(b0) | (static_cast<std::uint32_t>(b1) << 8) | \
     (static_cast<std::uint32_t>(b2) << 16) | (static_cast<std::uint32_t>(b3) << 24))

const std::uint32_t MultiBootHeader[MULTIBOOT_HEADER_WORDS] = {
    FLASH_BYTES(0xFF, 0xFF, 0xFF, 0xFF),  // dummy words
    FLASH_BYTES(0xFF, 0xFF, 0xFF, 0xFF),
    FLASH_BYTES(0xFF, 0xFF, 0xFF, 0xFF),
    FLASH_BYTES(0xFF, 0xFF, 0xFF, 0xFF),
    FLASH_BYTES(0xAA, 0x99, 0x55, 0x66),  // sync word
    FLASH_BYTES(0x31, 0xE1, 0xFF, 0xFF),  // CWDT: all ones
    FLASH_BYTES(0x32, 0x61, 0x00, 0x00),  // GENERAL1: MultiBoot start address 15..0
    FLASH_BYTES(0x32, 0x81, 0x03, 0x08),  // GENERAL2: SPI read 0x03, MultiBoot start address 23..16
    FLASH_BYTES(0x32, 0xA1, 0x00, 0x44),  // GENERAL3: fallback start address 15..0
    FLASH_BYTES(0x32, 0xC1, 0x03, 0x00),  // GENERAL4: SPI read 0x03, fallback start address 23..16
    FLASH_BYTES(0x32, 0xE1, 0x00, 0x00),  // GENERAL5
    FLASH_BYTES(0x30, 0xA1, 0x00, 0x00),  // CMD: NULL
    FLASH_BYTES(0x33, 0x01, 0x21, 0x00),  // MODE_REG
    FLASH_BYTES(0x32, 0x01, 0x00, 0x5F),  // HC_OPT_REG
    FLASH_BYTES(0x30, 0xA1, 0x00, 0x0E),  // CMD: IPROG
    FLASH_BYTES(0x20, 0x00, 0x20, 0x00),  // NOOPs
    FLASH_BYTES(0x20, 0x00, 0x20, 0x00),
};

#undef FLASH_BYTES
static_assert(MULTIBOOT_HEADER_WORDS == 17, "the header is 17 words");
