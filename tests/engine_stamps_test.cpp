// Version stamps and the two tests of flash page 0 against a simulated interface: the scan rule
// case by case, the exact stamp requests, address alignment, and unreachable or failing interfaces.
#include <utility>

#include "flash/stamps.h"
#include "tests/engine_fixture.h"

namespace {

using engine_test::EngineWorld;
using engine_test::ImageBytes;
using engine_test::NumberOf;

// Each test works on one simulated interface added in SetUp; Page0 points at the first byte of
// that interface's flash, so rows can shape page 0 directly before the calls under test read it.
class Stamps : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        d = Add(2);
    }
    std::uint8_t* Page0() { return sim::device(d).flash.data(); }
    int d = 0;
};

TEST_F(Stamps, FallbackScan) {
    // Page 0 starts all 0xFF; `bytes` are put from `at`, then 0x00 from `zeros_from` on (if below 256).
    struct Row {
        const char* label;
        std::vector<std::pair<int, std::vector<std::uint8_t>>> bytes;
        int zeros_from;
        int corrupt, blank;
    } rows[] = {
        {"all 0xFF", {}, 256, 0, 1},
        {"sync two bytes off the grid, then 0x00", {{86, {0xAA, 0x99, 0x55, 0x66}}}, 90, 1, 0},
        {"0x00 from byte 68", {}, 68, 1, 0},
        {"only a header byte programmed", {{0, {0x00}}}, 256, 0, 0},
        {"one wrong byte at 100: scanned to the end", {{100, {0x00}}}, 256, 1, 0},
        {"three sync bytes at 100", {{100, {0xAA, 0x99, 0x55}}}, 256, 0, 0},
        {"sync bytes spread over words 17 and 18", {{68, {0xAA, 0x99}}, {74, {0x55, 0x66}}}, 256, 0, 0},
        {"word 17 with one wrong byte", {{68, {0xAA, 0x99, 0x00, 0x66}}}, 256, 1, 0},
        {"sync in word 21, 0x00 after it is never examined", {{84, {0xAA, 0x99, 0x55, 0x66}}}, 88, 0, 0},
        {"sync one byte late", {{85, {0xAA, 0x99, 0x55, 0x66}}}, 256, 1, 0},
        {"the word that reaches four counts whole", {{68, {0xAA}}, {72, {0xAA, 0x99, 0x55, 0x00}}}, 256, 1, 0},
    };
    // Page 0 is refilled for every row, so bytes left by an earlier row never reach a later one.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        std::memset(Page0(), 0xFF, 256);
        for (const auto& [at, bytes] : row.bytes) std::memcpy(Page0() + at, bytes.data(), bytes.size());
        if (row.zeros_from < 256) std::memset(Page0() + row.zeros_from, 0x00, 256 - row.zeros_from);
        // The trace is cleared here, so the requests counted below are only those of the two
        // calls.
        sim::ClearTrace();
        EXPECT_EQ(IsFallbackCorrupt(Path(d)), row.corrupt);
        EXPECT_EQ(IsFallbackBlank(Path(d)), row.blank);
        const auto requests = sim::RequestsOf(d);
        // Each call sends exactly one read of page 0. The input holds page number 0 in four bytes,
        // and the reply length is 260, which is the 4-byte number plus one 256-byte page.
        ASSERT_EQ(requests.size(), 2u);
        for (const sim::Event& e : requests) {
            EXPECT_EQ(e.code, sim::kIoctlReadPage);
            EXPECT_EQ(e.input, (std::vector<std::uint8_t>{0, 0, 0, 0}));
            EXPECT_EQ(e.out_len, 260u);
        }
    }
}

// Page 0 holds real image bytes, so no row may read blank. Only the image with no header counts as
// corrupt.
TEST_F(Stamps, IntactFallbackOfEachModel) {
    struct Row {
        const char* label;
        int model;
        int corrupt;
    } rows[] = {
        {"Pelloro: header and main image", 1, 0},
        {"KMZ: header and main image", 2, 0},
        {"ZQ: its own fallback has no header", 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const std::vector<std::uint8_t> image = ImageBytes(row.model, IMAGE_FALLBACK);
        std::memcpy(Page0(), image.data(), 256);
        EXPECT_EQ(IsFallbackCorrupt(Path(d)), row.corrupt);
        EXPECT_EQ(IsFallbackBlank(Path(d)), 0);
    }
}

// Stamps are stored low byte first. For example, 138 = 0x8A gives 8A 00 00 00, and 340 = 0x154
// gives 54 01 00 00.
TEST_F(Stamps, StampWriteRequests) {
    struct Row {
        const char* label;
        std::uint32_t address, value;
        std::vector<std::uint8_t> number, stamp;
    } rows[] = {
        {"DSP", 0x17FFFC, 138, {0xFF, 0x17, 0x00, 0x00}, {0x8A, 0x00, 0x00, 0x00}},
        {"FireWire", 0x1FFFFC, 340, {0xFF, 0x1F, 0x00, 0x00}, {0x54, 0x01, 0x00, 0x00}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        sim::ClearTrace();
        WriteVersionStamp(Path(d), row.address, row.value);
        const auto requests = sim::RequestsOf(d);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].code, sim::kIoctlWritePage);
        EXPECT_EQ(requests[0].out_len, 4u);
        // The expected write is a whole page: the page number, 252 erased bytes, then the stamp at
        // offset 252. For example, 0x17FFFC / 256 = 0x17FF = 6143, written as FF 17 00 00.
        std::vector<std::uint8_t> want = row.number;
        want.resize(4 + 252, 0xFF);
        want.insert(want.end(), row.stamp.begin(), row.stamp.end());
        EXPECT_EQ(requests[0].input, want);
        // Reading the stamp back shows the write landed in the simulated flash.
        EXPECT_EQ(ReadVersionStamp(Path(d), row.address), row.value);
    }
}

// An address is aligned down to its 4-byte word. 0x17FFFD to 0x17FFFF all become 0x17FFFC, which
// is page 6143, offset 252. 0x102 (258) becomes 256, which is page 1, offset 0.
TEST_F(Stamps, AddressesAlignDownToTheirWord) {
    struct Row {
        const char* label;
        std::uint32_t address;
        std::uint32_t page, offset;
    } rows[] = {
        {"0x17FFFC", 0x17FFFC, 6143, 252}, {"0x17FFFD", 0x17FFFD, 6143, 252}, {"0x17FFFE", 0x17FFFE, 6143, 252},
        {"0x17FFFF", 0x17FFFF, 6143, 252}, {"0x102", 0x102, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // The whole flash is erased so that the first read gives 0xFFFFFFFF and no earlier row's
        // stamp remains.
        std::fill(sim::device(d).flash.begin(), sim::device(d).flash.end(), 0xFF);
        EXPECT_EQ(ReadVersionStamp(Path(d), row.address), 0xFFFFFFFFu);  // erased
        sim::ClearTrace();
        WriteVersionStamp(Path(d), row.address, 0x11223344);
        const auto writes = sim::RequestsOf(d);
        ASSERT_EQ(writes.size(), 1u);
        const std::vector<std::uint8_t>& in = writes[0].input;
        EXPECT_EQ(NumberOf(writes[0]), row.page);
        EXPECT_EQ(std::vector<std::uint8_t>(in.begin() + 4 + row.offset, in.begin() + 8 + row.offset),
                  (std::vector<std::uint8_t>{0x44, 0x33, 0x22, 0x11}));
        const std::uint32_t aligned = row.page * 256 + row.offset;
        // Every address inside the aligned word reads back the same stamp.
        for (std::uint32_t a = aligned; a < aligned + 4; ++a) EXPECT_EQ(ReadVersionStamp(Path(d), a), 0x11223344u);
        // The last read request went to the same page as the write.
        EXPECT_EQ(NumberOf(sim::RequestsOf(d).back()), row.page);
    }
}

// Each of the four calls only fails to open the interface. No request is sent, and the answers are
// 0 even though page 0 is blank.
TEST_F(Stamps, UnreachableInterfaceSendsNothingAndGivesZero) {
    std::memset(Page0(), 0xFF, 256);  // blank, yet it cannot be told
    sim::device(d).unplugged = true;
    sim::ClearTrace();
    EXPECT_EQ(IsFallbackBlank(Path(d)), 0);
    EXPECT_EQ(IsFallbackCorrupt(Path(d)), 0);
    EXPECT_EQ(ReadVersionStamp(Path(d), 0x17FFFC), 0u);
    WriteVersionStamp(Path(d), 0x17FFFC, 138);
    EXPECT_EQ(sim::world().trace.size(), 4u);
    for (const sim::Event& e : sim::world().trace) EXPECT_EQ(e.kind, sim::Event::OpenFailed);
}

// A reply gives nothing that the read did not fill: a failed read answers as an unreachable
// interface does, and the unfilled part of a short reply reads 0x00.
TEST_F(Stamps, FailedAndShortReads) {
    struct Row {
        const char* label;
        sim::FaultKind fault;
        std::uint32_t arg;
        int corrupt, blank;
        // For the 4+254 row: the stamp at 0x1FFFFC sits at offsets 252 to 255. The reply fills
        // offsets up to 253 with 0xFF and leaves 254 and 255 as 0x00, which reads as 0x0000FFFF.
        std::uint32_t stamp;
    } rows[] = {
        {"failed read", sim::FaultKind::FailRequest, 0, 0, 0, 0},
        {"reply of 128 data bytes", sim::FaultKind::ShortReply, 4 + 128, 1, 0, 0},
        {"reply that stops inside the stamp", sim::FaultKind::ShortReply, 4 + 254, 1, 0, 0x0000FFFF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // The flash is blank with its stamps erased, so a full reply would read blank and
        // 0xFFFFFFFF. Any difference comes from the fault alone.
        std::fill(sim::device(d).flash.begin(), sim::device(d).flash.end(), 0xFF);  // blank, stamps erased
        sim::Device& dev = sim::device(d);
        // The faults are numbered from the interface's current request count, so the next three
        // requests each get one. That means one fault for the single read made by each of the
        // three calls.
        for (long n = 1; n <= 3; ++n) dev.faults.push_back({row.fault, dev.requests + n, row.arg});
        EXPECT_EQ(IsFallbackCorrupt(Path(d)), row.corrupt);
        EXPECT_EQ(IsFallbackBlank(Path(d)), row.blank);
        EXPECT_EQ(ReadVersionStamp(Path(d), 0x1FFFFC), row.stamp);
        // Faults left unused are dropped before the next row adds its own.
        dev.faults.clear();
    }
}

}  // namespace
