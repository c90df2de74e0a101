// The geometry and image lookups by model and kind: region sizes and starts, the walk lengths, the
// bytes at both ends of every walk, the fallback copy behind the MultiBoot header, re-read models.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "device/device_table.h"
#include "flash/geometry.h"
#include "flash/images/image_store.h"

namespace {

constexpr std::uint32_t kErased = 0xFFFFFFFFu;

// Each test puts its model at an index through At before a lookup, because the lookups take the
// model from DeviceTable by index, not as an argument.
class ImageLookup : public ::testing::Test {
protected:
    // Every index holds a model other than the one under test, so a lookup that reads the wrong
    // entry shows.
    void SetUp() override {
        std::memset(&DeviceTable, 0, sizeof DeviceTable);
        for (int d = 0; d < MAX_DEVICES; ++d) DeviceTable.model[d] = MODEL_KMZ;
    }
    // Fills every index with a model other than the one under test (KMZ, or ZQ when the model
    // under test is ZQ), then puts the model at index and returns index so the call can feed a
    // lookup directly. For example, At(3, MODEL_PELLORO) leaves ZQ, with its 6 sectors, everywhere
    // else, so a lookup reading the wrong index gets other geometry.
    static std::uint32_t At(std::uint32_t index, DeviceModel model) {
        for (int d = 0; d < MAX_DEVICES; ++d) DeviceTable.model[d] = (model == MODEL_ZQ) ? MODEL_KMZ : MODEL_ZQ;
        DeviceTable.model[index] = model;
        return index;
    }
    // The four bytes ImageByte gives for word i, assembled least significant first.
    static std::uint32_t ImageWord(std::uint32_t index, ImageKind kind, std::uint32_t i) {
        std::uint32_t word = 0;
        // Byte k lands at bit 8k. The bytes AA 99 55 66 for k = 0 to 3 give 0x665599AA, the value
        // that WordByteTakesLeastSignificantFirst ties to SYNC_WORD.
        for (std::uint32_t k = 0; k < 4; ++k) word |= std::uint32_t{ImageByte(index, kind, k, i)} << (8 * k);
        return word;
    }
};

// The start word is the start page times 64, since a 256-byte page holds 64 words, and the start
// byte is that times 4. For ZQ main, 1536 pages is 98304 words, which is 393216 bytes or 6 *
// 65536.
TEST_F(ImageLookup, SectorsAndRegionStarts) {
    struct Row {
        const char* label;
        DeviceModel model;
        ImageKind kind;
        std::uint32_t sectors;
        std::uint32_t start_page;
        std::uint32_t start_byte;
    };
    const Row rows[] = {
        {"ZQ fallback", MODEL_ZQ, IMAGE_FALLBACK, 6, 0, 0},
        {"ZQ main", MODEL_ZQ, IMAGE_MAIN, 6, 1536, 6 * 65536},
        {"Pelloro fallback", MODEL_PELLORO, IMAGE_FALLBACK, 8, 0, 0},
        {"Pelloro main", MODEL_PELLORO, IMAGE_MAIN, 8, 2048, 0x080000},
        {"KMZ fallback", MODEL_KMZ, IMAGE_FALLBACK, 8, 0, 0},
        {"KMZ main", MODEL_KMZ, IMAGE_MAIN, 8, 2048, 0x080000},
        {"KMZ DSP", MODEL_KMZ, IMAGE_DSP, 8, 4096, 0x100000},
        {"KMZ FireWire", MODEL_KMZ, IMAGE_FIREWIRE, 8, 6144, 0x180000},
    };
    for (const Row& row : rows) {
        // Every index is tried, so a lookup fixed to one index, or ignoring its index, fails for
        // some row.
        for (std::uint32_t index = 0; index < MAX_DEVICES; ++index) {
            SCOPED_TRACE(::testing::Message() << row.label << " at index " << index);
            At(index, row.model);
            EXPECT_EQ(SectorsPerRegion(index), row.sectors);
            const std::uint32_t start = RegionStartWord(index, row.kind);
            EXPECT_EQ(start, row.start_page * 64);
            EXPECT_EQ(start * 4, row.start_byte);
        }
    }
    // Together with the rows above, slot times sectors times 65536 gives each start byte. For KMZ
    // FireWire, 3 * 8 * 65536 = 0x180000, and for ZQ main, 1 * 6 * 65536.
    EXPECT_EQ(RegionSlot(IMAGE_FALLBACK), 0u);
    EXPECT_EQ(RegionSlot(IMAGE_MAIN), 1u);
    EXPECT_EQ(RegionSlot(IMAGE_DSP), 2u);
    EXPECT_EQ(RegionSlot(IMAGE_FIREWIRE), 3u);
}

// ImageLength is the index of the last word the walk reads, so the walk covers length + 1 words.
// The page count is length / 64 + 1: 85406 gives 1334 + 1 = 1335, and 53828 gives 841 + 1 = 842.
TEST_F(ImageLookup, WalkLengthsFitTheirRegions) {
    struct Row {
        const char* label;
        DeviceModel model;
        ImageKind kind;
        std::uint32_t length;
        std::uint32_t pages;
    };
    const Row rows[] = {
        {"ZQ main", MODEL_ZQ, IMAGE_MAIN, 85406, 1335},
        {"ZQ fallback shares the main constant", MODEL_ZQ, IMAGE_FALLBACK, 85406, 1335},
        {"Pelloro main", MODEL_PELLORO, IMAGE_MAIN, 116050, 1814},
        {"Pelloro fallback", MODEL_PELLORO, IMAGE_FALLBACK, 116067, 1814},
        {"KMZ main ends on its last word", MODEL_KMZ, IMAGE_MAIN, 116049, 1814},
        {"KMZ fallback ends on its last word", MODEL_KMZ, IMAGE_FALLBACK, 116066, 1814},
        {"KMZ DSP", MODEL_KMZ, IMAGE_DSP, 53828, 842},
        {"KMZ FireWire ends on its last word", MODEL_KMZ, IMAGE_FIREWIRE, 116049, 1814},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const std::uint32_t index = At(2, row.model);
        EXPECT_EQ(ImageLength(index, row.kind), row.length);
        const std::uint32_t pages = (ImageLength(index, row.kind) + 64) / 64;
        EXPECT_EQ(pages, row.pages);
        // The walk's pages must fit inside the model's region, so that no walk reads into the next
        // region.
        EXPECT_LE(pages, SectorsPerRegion(index) * PAGES_PER_SECTOR);
    }
}

TEST_F(ImageLookup, WordByteTakesLeastSignificantFirst) {
    const std::uint8_t sync[] = {0xAA, 0x99, 0x55, 0x66};
    const std::uint8_t mixed[] = {0x78, 0x56, 0x34, 0x12};
    for (std::uint32_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        // The bytes come out least significant first, so 0x12345678 yields 78 56 34 12 for k = 0
        // to 3.
        EXPECT_EQ(WordByte(k, SYNC_WORD), sync[k]);
        EXPECT_EQ(WordByte(k, 0x12345678u), mixed[k]);
    }
}

// Both ends of each walk, and the words where the fallback copy and the sync word lie.
TEST_F(ImageLookup, WalkEnds) {
    struct Row {
        const char* label;
        DeviceModel model;
        ImageKind kind;
        std::uint32_t i;
        std::uint32_t word;  // as ImageByte must give it, least significant byte first
    };
    // The fallback of an 8-sector model is the 17-word MultiBoot header at words 0 to 16, followed
    // by the main image. Main word w is therefore fallback word w + 17: Pelloro sync 5 becomes 22,
    // KMZ sync 4 becomes 21, and the last main word 116049 becomes 116066. The ZQ fallback table
    // ends at word 85397 but is walked to 85406, so nine erased words are read.
    const std::vector<Row> rows = {
        {"ZQ main first word", MODEL_ZQ, IMAGE_MAIN, 0, ZqMainImage[0]},
        {"ZQ main last word", MODEL_ZQ, IMAGE_MAIN, 85405, ZqMainImage[85405]},
        {"ZQ main walk end past the image", MODEL_ZQ, IMAGE_MAIN, 85406, kErased},
        {"ZQ fallback first word", MODEL_ZQ, IMAGE_FALLBACK, 0, ZqFallbackImage[0]},
        {"ZQ fallback last word", MODEL_ZQ, IMAGE_FALLBACK, 85397, ZqFallbackImage[85397]},
        {"ZQ fallback first of nine erased words", MODEL_ZQ, IMAGE_FALLBACK, 85398, kErased},
        {"ZQ fallback walk end", MODEL_ZQ, IMAGE_FALLBACK, 85406, kErased},
        {"Pelloro main sync word", MODEL_PELLORO, IMAGE_MAIN, 5, SYNC_WORD},
        {"Pelloro main last word", MODEL_PELLORO, IMAGE_MAIN, 116049, PelloroMainImage[116049]},
        {"Pelloro main walk end past the image", MODEL_PELLORO, IMAGE_MAIN, 116050, kErased},
        {"Pelloro fallback header sync word", MODEL_PELLORO, IMAGE_FALLBACK, 4, SYNC_WORD},
        {"Pelloro fallback header GENERAL2", MODEL_PELLORO, IMAGE_FALLBACK, 7, 0x08038132u},
        {"Pelloro fallback last header word", MODEL_PELLORO, IMAGE_FALLBACK, 16, MultiBootHeader[16]},
        {"Pelloro fallback main image word 0", MODEL_PELLORO, IMAGE_FALLBACK, 17, kErased},
        {"Pelloro fallback main image sync word", MODEL_PELLORO, IMAGE_FALLBACK, 22, SYNC_WORD},
        {"Pelloro fallback main image last word", MODEL_PELLORO, IMAGE_FALLBACK, 116066, PelloroMainImage[116049]},
        {"Pelloro fallback walk end past the image", MODEL_PELLORO, IMAGE_FALLBACK, 116067, kErased},
        {"KMZ main sync word", MODEL_KMZ, IMAGE_MAIN, 4, SYNC_WORD},
        {"KMZ main walk end is its last word", MODEL_KMZ, IMAGE_MAIN, 116049, KmzMainImage[116049]},
        {"KMZ main past the image", MODEL_KMZ, IMAGE_MAIN, 116050, kErased},
        {"KMZ fallback main image word 0", MODEL_KMZ, IMAGE_FALLBACK, 17, KmzMainImage[0]},
        {"KMZ fallback main image sync word", MODEL_KMZ, IMAGE_FALLBACK, 21, SYNC_WORD},
        {"KMZ fallback walk end is the main image's last word", MODEL_KMZ, IMAGE_FALLBACK, 116066,
         KmzMainImage[116049]},
        {"KMZ fallback past the image", MODEL_KMZ, IMAGE_FALLBACK, 116067, kErased},
        {"KMZ DSP magic word", MODEL_KMZ, IMAGE_DSP, 0, 0x41504954u},
        {"KMZ DSP last word", MODEL_KMZ, IMAGE_DSP, 53827, KmzDspImage[53827]},
        {"KMZ DSP walk end past the image", MODEL_KMZ, IMAGE_DSP, 53828, kErased},
        {"KMZ FireWire sync word", MODEL_KMZ, IMAGE_FIREWIRE, 4, SYNC_WORD},
        {"KMZ FireWire walk end is its last word", MODEL_KMZ, IMAGE_FIREWIRE, 116049, KmzFireWireImage[116049]},
        {"KMZ FireWire past the image", MODEL_KMZ, IMAGE_FIREWIRE, 116050, kErased},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Index 3 is used here, while other tests use other indexes, so no index is singled out.
        const std::uint32_t index = At(3, row.model);
        EXPECT_EQ(ImageWord(index, row.kind, row.i), row.word);
    }
}

// Every walked word comes from the model's own table for the kind (images of one length, which
// share their ends, differ inside), and the words past the table read erased.
TEST_F(ImageLookup, WholeWalkReadsTheKindsTable) {
    struct Row {
        const char* label;
        DeviceModel model;
        ImageKind kind;
        std::uint32_t header_words;  // MultiBoot header ahead of the table
        const std::uint32_t* table;
        std::uint32_t words;
    };
    const Row rows[] = {
        {"ZQ main", MODEL_ZQ, IMAGE_MAIN, 0, ZqMainImage, ZQ_MAIN_IMAGE_WORDS},
        {"ZQ fallback", MODEL_ZQ, IMAGE_FALLBACK, 0, ZqFallbackImage, ZQ_FALLBACK_IMAGE_WORDS},
        {"Pelloro main", MODEL_PELLORO, IMAGE_MAIN, 0, PelloroMainImage, PELLORO_MAIN_IMAGE_WORDS},
        {"Pelloro fallback", MODEL_PELLORO, IMAGE_FALLBACK, 17, PelloroMainImage, PELLORO_MAIN_IMAGE_WORDS},
        {"KMZ main", MODEL_KMZ, IMAGE_MAIN, 0, KmzMainImage, KMZ_MAIN_IMAGE_WORDS},
        {"KMZ fallback", MODEL_KMZ, IMAGE_FALLBACK, 17, KmzMainImage, KMZ_MAIN_IMAGE_WORDS},
        {"KMZ DSP", MODEL_KMZ, IMAGE_DSP, 0, KmzDspImage, KMZ_DSP_IMAGE_WORDS},
        {"KMZ FireWire", MODEL_KMZ, IMAGE_FIREWIRE, 0, KmzFireWireImage, KMZ_FIREWIRE_IMAGE_WORDS},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const std::uint32_t index = At(1, row.model);
        // The loop runs up to and including last, because the walk reads the word at ImageLength
        // too.
        const std::uint32_t last = ImageLength(index, row.kind);
        for (std::uint32_t i = 0; i <= last; ++i) {
            std::uint32_t expected = kErased;
            // Words below header_words come from MultiBootHeader, and later words from the table
            // shifted back by header_words. For example, KMZ fallback word 17 expects
            // KmzMainImage[0], and anything past the table expects kErased.
            if (i < row.header_words) expected = MultiBootHeader[i];
            else if (i - row.header_words < row.words) expected = row.table[i - row.header_words];
            // ASSERT stops the row at the first wrong word, so a shifted table reports once
            // instead of once for each of about 116000 words.
            ASSERT_EQ(ImageWord(index, row.kind, i), expected) << "word " << i;
        }
    }
}

// Indexes far past every table read erased (the fallback's included, whose copy starts 17 words in),
// so no walk or stray index reads outside a table.
TEST_F(ImageLookup, IndexesFarPastAnImageReadErased) {
    struct Row {
        DeviceModel model;
        ImageKind kind;
    };
    const Row rows[] = {{MODEL_ZQ, IMAGE_MAIN},      {MODEL_ZQ, IMAGE_FALLBACK},  {MODEL_PELLORO, IMAGE_MAIN},
                        {MODEL_PELLORO, IMAGE_FALLBACK}, {MODEL_KMZ, IMAGE_MAIN}, {MODEL_KMZ, IMAGE_FALLBACK},
                        {MODEL_KMZ, IMAGE_DSP},      {MODEL_KMZ, IMAGE_FIREWIRE}};
    // 200000 lies past every walk end in these tables (at most 116067). The other values reach the
    // top of the 32-bit range.
    const std::uint32_t far[] = {200000, 0x7FFFFFFFu, 0xFFFFFFF0u, 0xFFFFFFFFu};
    for (const Row& row : rows) {
        for (std::uint32_t i : far) {
            SCOPED_TRACE(::testing::Message() << "model " << row.model << " kind " << row.kind << " word " << i);
            // ImageWord is built from four ImageByte calls, so each of its bytes must read 0xFF
            // for the word to equal kErased.
            EXPECT_EQ(ImageWord(At(0, row.model), row.kind, i), kErased);
        }
    }
}

// Flash bytes 0 to 67 of an 8-sector fallback are the header in table order; byte 68 is the main
// image's byte 0.
TEST_F(ImageLookup, FallbackCopyStartsBehindTheHeader) {
    // These 68 bytes are the 17 header words in flash order. Bytes 16 to 19 are word 4, AA 99 55
    // 66, which is SYNC_WORD. Bytes 28 to 31 are word 7, 32 81 03 08, which assembles to
    // 0x08038132 as in the WalkEnds GENERAL2 row.
    const std::uint8_t header[68] = {
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xAA, 0x99, 0x55, 0x66, 0x31, 0xE1, 0xFF, 0xFF, 0x32, 0x61, 0x00, 0x00, 0x32, 0x81, 0x03, 0x08,
        0x32, 0xA1, 0x00, 0x44, 0x32, 0xC1, 0x03, 0x00, 0x32, 0xE1, 0x00, 0x00, 0x30, 0xA1, 0x00, 0x00,
        0x33, 0x01, 0x21, 0x00, 0x32, 0x01, 0x00, 0x5F, 0x30, 0xA1, 0x00, 0x0E, 0x20, 0x00, 0x20, 0x00,
        0x20, 0x00, 0x20, 0x00};
    struct Row {
        const char* label;
        DeviceModel model;
        const std::uint32_t* main;
    };
    const Row rows[] = {{"Pelloro", MODEL_PELLORO, PelloroMainImage}, {"KMZ", MODEL_KMZ, KmzMainImage}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const std::uint32_t index = At(1, row.model);
        // 72 bytes cover the 68 header bytes plus the first word of the main image copy.
        std::uint8_t flash[72];
        for (std::uint32_t b = 0; b < sizeof flash; ++b) flash[b] = ImageByte(index, IMAGE_FALLBACK, b % 4, b / 4);
        EXPECT_EQ(0, std::memcmp(flash, header, sizeof header));
        // The copy's first word, byte by byte, so that a shifted copy shows even where it is all 0xFF.
        for (std::uint32_t k = 0; k < 4; ++k) EXPECT_EQ(flash[68 + k], WordByte(k, row.main[0])) << k;
        // Words 17 to 63 are the rest of page 0, so they must be main words 0 to 46.
        for (std::uint32_t i = 17; i < 64; ++i) ASSERT_EQ(ImageWord(index, IMAGE_FALLBACK, i), row.main[i - 17]) << i;
    }
}

// The model is read from DeviceTable at every call: after an enumeration puts another model at an
// index, the same index follows it, and other indexes keep theirs.
TEST_F(ImageLookup, LookupsFollowAChangedModel) {
    // SetUp left KMZ at every index, so index 0 becomes Pelloro and index 1 becomes ZQ without At
    // rewriting the others.
    DeviceTable.model[0] = MODEL_PELLORO;
    DeviceTable.model[1] = MODEL_ZQ;
    EXPECT_EQ(SectorsPerRegion(1), 6u);
    EXPECT_EQ(RegionStartWord(1, IMAGE_MAIN), 1536u * 64);
    EXPECT_EQ(ImageLength(1, IMAGE_MAIN), 85406u);
    EXPECT_EQ(ImageByte(1, IMAGE_MAIN, 2, 18), 0xAA);  // ZQ main sync at flash bytes 74 and 75
    EXPECT_EQ(ImageByte(1, IMAGE_MAIN, 3, 18), 0x99);

    // Only index 1 changes, from ZQ to KMZ. Its sector count, main start page 2048, length 116049
    // and sync word at 4 must all follow on the next calls.
    DeviceTable.model[1] = MODEL_KMZ;
    EXPECT_EQ(SectorsPerRegion(1), 8u);
    EXPECT_EQ(RegionStartWord(1, IMAGE_MAIN), 2048u * 64);
    EXPECT_EQ(ImageLength(1, IMAGE_MAIN), 116049u);
    EXPECT_EQ(ImageWord(1, IMAGE_MAIN, 4), SYNC_WORD);
    EXPECT_EQ(ImageWord(1, IMAGE_FALLBACK, 21), SYNC_WORD);

    // Index 0 is still Pelloro, so its fallback walk end stays at 116067 and its fallback sync
    // word stays at word 22, as in the Pelloro rows.
    EXPECT_EQ(ImageLength(0, IMAGE_FALLBACK), 116067u);
    EXPECT_EQ(ImageWord(0, IMAGE_FALLBACK, 22), SYNC_WORD);
}

}  // namespace
