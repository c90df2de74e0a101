// What the embedded images must hold for the engine: their erased prefixes and sync words, the DSP
// script's frame, their last words, that they differ, and what the fallback scan finds in page 0.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "device/device_table.h"
#include "flash/images/image_store.h"

namespace {

struct Image {
    const char* name;
    const std::uint32_t* words;
    std::uint32_t count;
};
const Image kImages[] = {
    {"ZqMainImage", ZqMainImage, ZQ_MAIN_IMAGE_WORDS},
    {"ZqFallbackImage", ZqFallbackImage, ZQ_FALLBACK_IMAGE_WORDS},
    {"PelloroMainImage", PelloroMainImage, PELLORO_MAIN_IMAGE_WORDS},
    {"KmzMainImage", KmzMainImage, KMZ_MAIN_IMAGE_WORDS},
    {"KmzFireWireImage", KmzFireWireImage, KMZ_FIREWIRE_IMAGE_WORDS},
    {"KmzDspImage", KmzDspImage, KMZ_DSP_IMAGE_WORDS},
};

// Flash byte b of an image: byte b % 4 of word b / 4.
std::uint8_t FlashByte(const std::uint32_t* words, std::uint32_t b) { return WordByte(b % 4, words[b / 4]); }

TEST(ImageContent, ErasedPrefixThenSync) {
    const std::uint8_t sync16[] = {0xAA, 0x99};
    const std::uint8_t sync32[] = {0xAA, 0x99, 0x55, 0x66};
    struct Row {
        const char* label;
        const std::uint32_t* words;
        std::uint32_t erased;
        const std::uint8_t* sync;
        std::uint32_t sync_length;
    };
    const Row rows[] = {
        {"ZQ main: 16-bit sync at bytes 74 and 75", ZqMainImage, 74, sync16, 2},
        {"ZQ fallback: 16-bit sync at bytes 36 and 37", ZqFallbackImage, 36, sync16, 2},
        {"Pelloro main: sync word at word 5", PelloroMainImage, 20, sync32, 4},
        {"KMZ main: sync word at word 4", KmzMainImage, 16, sync32, 4},
        {"KMZ FireWire: sync word at word 4", KmzFireWireImage, 16, sync32, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        for (std::uint32_t b = 0; b < row.erased; ++b) ASSERT_EQ(FlashByte(row.words, b), 0xFF) << "byte " << b;
        for (std::uint32_t s = 0; s < row.sync_length; ++s)
            EXPECT_EQ(FlashByte(row.words, row.erased + s), row.sync[s]) << "byte " << row.erased + s;
        // Configuration packets follow at once, not more padding.
        EXPECT_NE(FlashByte(row.words, row.erased + row.sync_length), 0xFF);
    }
}

TEST(ImageContent, DspScriptFrame) {
    const std::uint8_t magic[] = {0x54, 0x49, 0x50, 0x41};
    for (std::uint32_t b = 0; b < 4; ++b) EXPECT_EQ(FlashByte(KmzDspImage, b), magic[b]) << b;
    EXPECT_EQ(KmzDspImage[KMZ_DSP_IMAGE_WORDS - 2], 0x58535906u);  // jump and close
    EXPECT_NE(KmzDspImage[KMZ_DSP_IMAGE_WORDS - 1], 0u);            // the entry address
}

// A last word of all ones would be indistinguishable from the erased words after it, and the
// images must not be copies of one another.
TEST(ImageContent, LastWordsAndDistinctImages) {
    for (const Image& image : kImages) {
        SCOPED_TRACE(image.name);
        EXPECT_NE(image.words[image.count - 1], 0xFFFFFFFFu);
    }
    for (const Image& a : kImages) {
        for (const Image& b : kImages) {
            if (&a >= &b) continue;
            SCOPED_TRACE(::testing::Message() << a.name << " and " << b.name);
            const std::uint32_t common = a.count < b.count ? a.count : b.count;
            EXPECT_NE(0, std::memcmp(a.words, b.words, common * sizeof(std::uint32_t)));
        }
    }
}

// Page 0 as an update writes it: from byte 68 on, the first bytes other than 0xFF of an intact
// Pelloro or KMZ fallback are the sync word on the word grid, so the integrity scan passes it;
// the ZQ fallback's first such byte is not its position's sync byte, so the scan rejects it.
TEST(ImageContent, FallbackPageZeroUnderTheIntegrityScan) {
    struct Row {
        const char* label;
        DeviceModel model;
        std::uint32_t first_counted;  // first byte from 68 on that is not 0xFF
        bool sync_there;
    };
    const Row rows[] = {
        {"Pelloro: sync word at word 22", MODEL_PELLORO, 88, true},
        {"KMZ: sync word at word 21", MODEL_KMZ, 84, true},
        {"ZQ: configuration packets", MODEL_ZQ, 68, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        std::memset(&DeviceTable, 0, sizeof DeviceTable);
        DeviceTable.model[0] = row.model;
        std::uint8_t page[256];
        for (std::uint32_t b = 0; b < sizeof page; ++b) page[b] = ImageByte(0, IMAGE_FALLBACK, b % 4, b / 4);
        std::uint32_t first = 68;
        while (first < sizeof page && page[first] == 0xFF) ++first;
        ASSERT_EQ(first, row.first_counted);
        if (row.sync_there) {
            EXPECT_EQ(first % 4, 0u);
            for (std::uint32_t k = 0; k < 4; ++k) EXPECT_EQ(page[first + k], WordByte(k, SYNC_WORD)) << k;
        } else {
            EXPECT_NE(page[first], WordByte(first % 4, SYNC_WORD));
        }
    }
}

}  // namespace
