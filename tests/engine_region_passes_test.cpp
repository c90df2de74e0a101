// The four region passes against a simulated interface: which sectors and pages each one touches
// and in what order, what it writes, what it counts, and where it leaves the progress bar.
#include <functional>

#include "flash/images/image_store.h"
#include "tests/engine_fixture.h"

namespace {

using engine_test::EngineWorld;
using engine_test::ImageBytes;
using engine_test::Runs;

class RegionPasses : public EngineWorld {};

std::string RunOf(char letter, std::uint32_t first, std::uint32_t count) {
    std::string s = std::string(1, letter) + std::to_string(first);
    return count > 1 ? s + "-" + std::to_string(first + count - 1) : s;
}

TEST_F(RegionPasses, FiguresPerRegion) {
    struct Row {
        const char* label;
        int model;
        ImageKind kind;
        std::uint32_t first_sector, sectors;
        std::uint32_t blank_first, blank_pages;
        std::uint32_t length;
        std::uint32_t first_page, pages;
        std::uint32_t words_in_last_page;
    } rows[] = {
        {"ZQ fallback", 0, IMAGE_FALLBACK, 0, 6, 0, 1536, 85406, 0, 1335, 31},
        {"ZQ main", 0, IMAGE_MAIN, 6, 6, 1536, 1536, 85406, 1536, 1335, 31},
        {"Pelloro fallback", 1, IMAGE_FALLBACK, 0, 8, 0, 2048, 116067, 0, 1814, 36},
        {"Pelloro main", 1, IMAGE_MAIN, 8, 8, 2048, 2048, 116050, 2048, 1814, 19},
        {"KMZ fallback", 2, IMAGE_FALLBACK, 0, 8, 0, 2048, 116066, 0, 1814, 35},
        {"KMZ main", 2, IMAGE_MAIN, 8, 8, 2048, 2048, 116049, 2048, 1814, 18},
        {"KMZ DSP", 2, IMAGE_DSP, 16, 8, 4096, 2048, 53828, 4096, 842, 5},
        {"KMZ FireWire", 2, IMAGE_FIREWIRE, 24, 8, 6144, 2048, 116049, 6144, 1814, 18},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        sim::Reset();
        const int d = Add(row.model);
        sim::FillOldFirmware(d);
        const char* path = Path(d);
        ASSERT_EQ(ImageLength(d, row.kind), row.length);

        EraseRegion(page, path, row.kind, d);
        EXPECT_EQ(Runs(sim::RequestsOf(d)), (std::vector<std::string>{RunOf('E', row.first_sector, row.sectors)}));

        sim::ClearTrace();
        EXPECT_EQ(BlankCheckRegion(page, path, row.kind, d), 0);
        EXPECT_EQ(Runs(sim::RequestsOf(d)), (std::vector<std::string>{RunOf('R', row.blank_first, row.blank_pages)}));

        sim::ClearTrace();
        ProgramRegion(page, path, row.kind, d);
        const auto writes = sim::RequestsOf(d);
        EXPECT_EQ(Runs(writes), (std::vector<std::string>{RunOf('W', row.first_page + 1, row.pages - 1),
                                                          RunOf('W', row.first_page, 1)}));
        ASSERT_EQ(writes.size(), row.pages);
        // The walk's last page: its words from the tables, 0xFF written after the last one.
        const std::vector<std::uint8_t> image = ImageBytes(row.model, row.kind);
        const std::vector<std::uint8_t>& last = writes[writes.size() - 2].input;
        ASSERT_EQ(last.size(), 260u);
        const std::size_t base = static_cast<std::size_t>(row.pages - 1) * 256;
        for (std::size_t b = 0; b < 256; ++b) {
            const std::uint8_t want = b < 4 * row.words_in_last_page && base + b < image.size() ? image[base + b] : 0xFF;
            ASSERT_EQ(last[4 + b], want) << "data byte " << b << " of the last page";
        }
        const std::vector<std::uint8_t>& first = writes.back().input;
        EXPECT_TRUE(std::equal(first.begin() + 4, first.end(), image.begin())) << "the first page holds words 0 to 63";

        sim::ClearTrace();
        EXPECT_EQ(VerifyRegion(page, path, row.kind, d), 0);
        EXPECT_EQ(Runs(sim::RequestsOf(d)), (std::vector<std::string>{RunOf('R', row.first_page, row.pages)}));

        // The whole region: the image, then erased bytes to its end.
        const std::vector<std::uint8_t>& flash = sim::device(d).flash;
        const std::size_t start = static_cast<std::size_t>(row.first_sector) * 65536;
        for (std::size_t b = 0; b < row.sectors * 65536u; ++b) {
            const std::uint8_t want = b < image.size() ? image[b] : 0xFF;
            ASSERT_EQ(flash[start + b], want) << "region byte " << b;
        }
    }
}

TEST_F(RegionPasses, ProgressOfTheFourPassesOfKmzMain) {
    const int d = Add(2);
    sim::FillOldFirmware(d);
    EraseRegion(page, Path(d), IMAGE_MAIN, d);
    EXPECT_EQ(BlankCheckRegion(page, Path(d), IMAGE_MAIN, d), 0);
    ProgramRegion(page, Path(d), IMAGE_MAIN, d);
    EXPECT_EQ(VerifyRegion(page, Path(d), IMAGE_MAIN, d), 0);

    // The first reset of the process sends nothing; each later pass starts from 0.
    std::vector<int> want = {14, 28, 42, 57, 71, 85, 100};
    for (int pass = 0; pass < 3; ++pass) {
        const int end = pass == 0 ? 99 : 100;  // the blank check ends at 99
        for (int p = 0; p <= end; ++p) want.push_back(p);
    }
    EXPECT_EQ(Positions(), want);
    EXPECT_EQ(LastProgress, 100);
}

// The program and verify positions divide by the image length. On the Solvane ZQ main region
// (85406 words) a divisor one larger would show 29, 58 and 87 one page later, which the counts of
// messages cannot tell; so the bar is read at the moment a request of the pass completes.
TEST_F(RegionPasses, ProgramAndVerifyPositionsOfZqMainFollowTheImageLength) {
    struct Row {
        const char* label;
        bool verify;
        std::uint32_t page;  // pages of the walk done, counted from 1
        int position;
    } rows[] = {
        {"program, page 386", false, 386, 28}, {"program, page 387", false, 387, 29},
        {"program, page 774", false, 774, 58}, {"program, page 1161", false, 1161, 87},
        {"verify, page 386", true, 386, 28},   {"verify, page 387", true, 387, 29},
        {"verify, page 1161", true, 1161, 87},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ResetProcessState();
        page = NewPage();
        const int d = Add(0);
        ASSERT_EQ(ImageLength(d, IMAGE_MAIN), 85406u);
        // The program pass has taken the step of page n when its n-th write is done (the loop does
        // not write the first page); the verify pass when its (n + 1)-th read is done.
        sim::Device& dev = sim::device(d);
        dev.faults.push_back({sim::FaultKind::PowerCut, dev.requests + row.page + (row.verify ? 1 : 0)});
        int shown = -1;
        sim::world().on_power_cut = [&](int) { shown = host::ControlOf(page, IDC_PROGRESS)->position; };
        if (row.verify) VerifyRegion(page, Path(d), IMAGE_MAIN, d);
        else ProgramRegion(page, Path(d), IMAGE_MAIN, d);
        EXPECT_EQ(shown, row.position);
    }
}

TEST_F(RegionPasses, EraseOfASixSectorRegion) {
    const int d = Add(0);
    LastProgress = 7;
    EraseRegion(page, Path(d), IMAGE_MAIN, d);
    EXPECT_EQ(Positions(), (std::vector<int>{0, 20, 40, 60, 80, 100}));
}

TEST_F(RegionPasses, SetProgressSendsOnlyChangesAcrossPages) {
    HWND other = NewPage();
    SetProgress(page, 0);  // equal to the start value
    SetProgress(page, 5);
    SetProgress(page, 5);
    SetProgress(other, 5);  // the last value sent, though to another page
    SetProgress(other, 6);
    SetProgress(page, 6);
    EXPECT_EQ(Positions(), (std::vector<int>{5}));
    EXPECT_EQ(host::PositionsOf(other, IDC_PROGRESS), (std::vector<int>{6}));
    EXPECT_EQ(LastProgress, 6);
}

TEST_F(RegionPasses, UnreachableInterfaceFailsTheCheckingPasses) {
    struct Row {
        const char* label;
        int model;
        std::int32_t blank_count, verify_count;  // every byte the pass would have checked
    } rows[] = {
        {"ZQ main", 0, 1536 * 256, 1335 * 256},
        {"KMZ main", 2, 2048 * 256, 1814 * 256},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        sim::Reset();
        host::Reset();
        page = NewPage();
        const int d = Add(row.model);
        sim::device(d).unplugged = true;
        // Each pass, run alone after another bar was moved, still resets this one to 0.
        LastProgress = 42;
        EraseRegion(page, Path(d), IMAGE_MAIN, d);
        LastProgress = 42;
        EXPECT_EQ(BlankCheckRegion(page, Path(d), IMAGE_MAIN, d), row.blank_count);
        LastProgress = 42;
        ProgramRegion(page, Path(d), IMAGE_MAIN, d);
        LastProgress = 42;
        EXPECT_EQ(VerifyRegion(page, Path(d), IMAGE_MAIN, d), row.verify_count);
        EXPECT_EQ(Positions(), (std::vector<int>{0, 0, 0, 0}));
        for (const sim::Event& e : sim::world().trace) EXPECT_EQ(e.kind, sim::Event::OpenFailed);
        EXPECT_EQ(sim::world().trace.size(), 4u);
    }
}

// What a check counts when the flash or the reply is not what the image wants. The region is KMZ
// main; a verify row runs on a programmed region, a blank-check row on an erased one.
TEST_F(RegionPasses, CountsOfBlankCheckAndVerify) {
    constexpr std::uint32_t kLastPage = 2048 + 1813;
    struct Row {
        const char* label;
        bool verify;
        std::function<void(sim::Device&, long next)> spoil;  // next: the pass's first request number
        std::int32_t count;
    } rows[] = {
        {"blank: one byte in the region's last page", false,
         [](sim::Device& dev, long) { dev.flash[4096 * 256 - 1] = 0x7F; }, 1},
        {"blank: a page of 0x00", false,
         [](sim::Device& dev, long) { std::memset(&dev.flash[3000 * 256], 0x00, 256); }, 256},
        {"blank: a failed read", false,
         [](sim::Device& dev, long next) { dev.faults.push_back({sim::FaultKind::FailRequest, next + 10}); }, 256},
        {"blank: a reply of 100 data bytes", false,
         [](sim::Device& dev, long next) { dev.faults.push_back({sim::FaultKind::ShortReply, next + 10, 104}); },
         156},
        {"verify: a byte after the last word", true,
         [](sim::Device& dev, long) { dev.flash[kLastPage * 256 + 72] = 0x00; }, 1},
        {"verify: one word all wrong", true,
         [](sim::Device& dev, long) {
             for (int k = 0; k < 4; ++k) dev.flash[2048 * 256 + 400 + k] ^= 0xFF;
         },
         4},
        {"verify: a flipped bit", true,
         [](sim::Device& dev, long next) { dev.faults.push_back({sim::FaultKind::FlipReadBit, next + 4, 1000}); }, 1},
        {"verify: a failed read", true,
         [](sim::Device& dev, long next) { dev.faults.push_back({sim::FaultKind::FailRequest, next}); }, 256},
        {"verify: a reply of 100 data bytes", true,
         [](sim::Device& dev, long next) { dev.faults.push_back({sim::FaultKind::ShortReply, next + 7, 104}); },
         156},
        {"verify: a reply that stops inside the last page's padding", true,
         [](sim::Device& dev, long next) { dev.faults.push_back({sim::FaultKind::ShortReply, next + 1813, 4 + 72}); },
         184},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        sim::Reset();
        const int d = Add(2);
        if (row.verify) {
            EraseRegion(page, Path(d), IMAGE_MAIN, d);
            ProgramRegion(page, Path(d), IMAGE_MAIN, d);
        }
        sim::Device& dev = sim::device(d);
        row.spoil(dev, dev.requests + 1);
        sim::ClearTrace();
        const std::int32_t count = row.verify ? VerifyRegion(page, Path(d), IMAGE_MAIN, d)
                                              : BlankCheckRegion(page, Path(d), IMAGE_MAIN, d);
        EXPECT_EQ(count, row.count);
        // No pass stops early, whatever it found.
        EXPECT_EQ(sim::RequestsOf(d).size(), row.verify ? 1814u : 2048u);
    }
}

TEST_F(RegionPasses, ProgramCarriesOnPastAFailedWrite) {
    const int d = Add(1);
    EraseRegion(page, Path(d), IMAGE_MAIN, d);
    sim::Device& dev = sim::device(d);
    dev.faults.push_back({sim::FaultKind::FailRequest, dev.requests + 3});  // page 2051 is lost
    sim::ClearTrace();
    ProgramRegion(page, Path(d), IMAGE_MAIN, d);
    EXPECT_EQ(sim::RequestsOf(d).size(), 1814u);
    EXPECT_TRUE(sim::RequestsOf(d).back().ok);

    // The verify finds exactly the programmed bytes of the lost page.
    const std::vector<std::uint8_t> image = ImageBytes(1, IMAGE_MAIN);
    std::int32_t lost = 0;
    for (std::size_t b = 3 * 256; b < 4 * 256; ++b) lost += image[b] != 0xFF;
    ASSERT_GT(lost, 0);
    EXPECT_EQ(VerifyRegion(page, Path(d), IMAGE_MAIN, d), lost);
}

}  // namespace
