// The update sequence on simulated interfaces: the fallback decision, the roads of whole updates
// as status texts and request runs, the failure roads, and the flash an update leaves behind.
#include <functional>

#include "flash/stamps.h"
#include "tests/engine_fixture.h"

namespace {

using engine_test::EngineWorld;
using engine_test::ImageBytes;
using engine_test::NumberOf;
using engine_test::Runs;
using Strings = std::vector<std::string>;

const Strings kMainTexts = {"Erasing..", "Blank check..", "Programming..", "Verify..", "Verify ok"};
const Strings kFallbackTexts = {"Erasing fallback..", "Blank check fallback..", "Programming fallback..",
                                "Verify fallback..", "Verify ok"};
const Strings kDspTexts = {"Erasing dsp firmware..", "Blank check dsp firmware..", "Programming dsp firmware..",
                           "Verify dsp firmware..", "Verify ok"};
const Strings kFireWireTexts = {"Erasing firewire..", "Blank check firewire..", "Programming firewire..",
                                "Verify firewire..", "Verify ok"};
const char kBlankFailed[] = "Blank check failed, please try again";

Strings Join(std::initializer_list<Strings> parts) {
    Strings out;
    for (const Strings& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// The first n texts of a region's five, then one more.
Strings Cut(const Strings& texts, std::size_t n, const std::string& last) {
    Strings out(texts.begin(), texts.begin() + n);
    out.push_back(last);
    return out;
}

// The request runs of each region when it runs through.
const Strings kZqMainRuns = {"E6-11", "R1536-3071", "W1537-2870", "W1536", "R1536-2870"};
const Strings kFallbackRuns = {"E0-7", "R0-2047", "W1-1813", "W0", "R0-1813"};
const Strings kMainRuns = {"E8-15", "R2048-4095", "W2049-3861", "W2048", "R2048-3861"};
const Strings kDspRuns = {"E16-23", "R4096-6143", "W4097-4937", "W4096", "R4096-4937"};
const Strings kFireWireRuns = {"E24-31", "R6144-8191", "W6145-7957", "W6144", "R6144-7957"};

class Update : public EngineWorld {
protected:
    // A fresh interface of the model with older firmware, prepared, then one update of it.
    int Start(int model, bool ctrl, const std::function<void(sim::Device&)>& prepare = nullptr) {
        ResetProcessState();
        page = NewPage();
        const int d = Add(model);
        sim::FillOldFirmware(d);
        if (prepare) prepare(sim::device(d));
        host::SetCtrlHeld(ctrl);
        RunUpdate(page, static_cast<std::uint32_t>(d));
        return d;
    }
    // The 1-based number of the request that a clean update sends as the n-th request of this
    // kind to this page or sector: the place where a fault makes the same update fail.
    long RequestNumber(int model, bool ctrl, std::uint32_t code, std::uint32_t number, int occurrence) {
        const int d = Start(model, ctrl);
        const auto requests = sim::RequestsOf(d);
        for (std::size_t n = 0; n < requests.size(); ++n)
            if (requests[n].code == code && NumberOf(requests[n]) == number && --occurrence == 0)
                return static_cast<long>(n) + 1;
        ADD_FAILURE() << "no such request";
        return -1;
    }
};

// Page 0 of an intact Pelloro or KMZ fallback with one sync byte spoilt.
void SpoilFallback(sim::Device& dev) { dev.flash[dev.model == 1 ? 88 : 84] = 0x00; }
void EraseFallbackPage(sim::Device& dev) { std::memset(dev.flash.data(), 0xFF, 256); }

TEST_F(Update, FallbackDecision) {
    // The interface loses power right after the first erase, so each row stops there.
    struct Row {
        const char* label;
        int model;
        bool ctrl;
        void (*prepare)(sim::Device&);
        int page0_reads;  // reads of page 0 before the first erase
        std::uint32_t first_sector;
        const char* first_text;
        bool ctrl_turns = false;  // from the first open of the interface on, Ctrl is the other way
    } rows[] = {
        {"ZQ, page 0 blank", 0, false, EraseFallbackPage, 1, 0, "Erasing fallback.."},
        {"Pelloro, page 0 blank", 1, false, EraseFallbackPage, 1, 0, "Erasing fallback.."},
        {"KMZ, page 0 blank, Ctrl", 2, true, EraseFallbackPage, 1, 0, "Erasing fallback.."},
        {"ZQ, intact, Ctrl", 0, true, nullptr, 1, 0, "Erasing fallback.."},
        {"Pelloro, intact, Ctrl", 1, true, nullptr, 1, 0, "Erasing fallback.."},
        {"ZQ, intact (which tests corrupt)", 0, false, nullptr, 2, 6, "Erasing.."},
        {"Pelloro, intact", 1, false, nullptr, 2, 8, "Erasing.."},
        {"KMZ, intact", 2, false, nullptr, 2, 8, "Erasing.."},
        {"Pelloro, corrupt", 1, false, SpoilFallback, 2, 0, "Erasing fallback.."},
        {"KMZ, corrupt", 2, false, SpoilFallback, 2, 0, "Erasing fallback.."},
        // Ctrl counts as it was when the update started: pressing or releasing it once the
        // interface is being opened changes nothing.
        {"ZQ, intact, Ctrl pressed after the start", 0, false, nullptr, 2, 6, "Erasing..", true},
        {"Pelloro, intact, Ctrl released after the start", 1, true, nullptr, 1, 0, "Erasing fallback..", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const int d = Start(row.model, row.ctrl, [&](sim::Device& dev) {
            if (row.prepare) row.prepare(dev);
            dev.faults.push_back({sim::FaultKind::PowerCut, row.page0_reads + 1});
            if (row.ctrl_turns) sim::world().on_open = [&](int) { host::SetCtrlHeld(!row.ctrl); };
        });
        const auto requests = sim::RequestsOf(d);
        ASSERT_GT(requests.size(), static_cast<std::size_t>(row.page0_reads));
        for (int n = 0; n < row.page0_reads; ++n) EXPECT_EQ(Runs({requests[n]}), Strings{"R0"});
        EXPECT_EQ(requests[row.page0_reads].code, sim::kIoctlEraseSector);
        EXPECT_EQ(NumberOf(requests[row.page0_reads]), row.first_sector);
        ASSERT_FALSE(Texts().empty());
        EXPECT_EQ(Texts()[0], row.first_text);
    }
}

TEST_F(Update, Roads) {
    struct Row {
        const char* label;
        int model;
        bool ctrl;
        void (*prepare)(sim::Device&);
        long fail_at;  // a request that fails, or 0
        Strings texts;
        Strings runs;
        int verified;
        int bar;  // where the progress bar stays
    } rows[] = {
        {"ZQ, intact fallback", 0, false, nullptr, 0, kMainTexts, Join({{"R0", "R0"}, kZqMainRuns}), 1, 100},
        {"Pelloro, corrupt fallback", 1, false, SpoilFallback, 0, Join({kFallbackTexts, kMainTexts}),
         Join({{"R0", "R0"}, kFallbackRuns, kMainRuns}), 1, 100},
        {"KMZ, intact fallback: both stamps, each after its region", 2, false, nullptr, 0,
         Join({kMainTexts, kDspTexts, kFireWireTexts}),
         Join({{"R0", "R0"}, kMainRuns, kDspRuns, {"W6143"}, kFireWireRuns, {"W8191"}}), 1, 100},
        // The erase of sector 8 fails, so the main region keeps old firmware and fails its blank
        // check: one read of page 0, fallback 8 + 2048 + 1814 + 1814 requests, then that erase.
        {"KMZ, Ctrl, main fails its blank check: no stamps", 2, true, nullptr, 1 + 8 + 2048 + 1814 + 1814 + 1,
         Join({kFallbackTexts, Cut(kMainTexts, 2, kBlankFailed)}),
         Join({{"R0"}, kFallbackRuns, {"E8-15", "R2048-4095"}}), 1, 99},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const int d = Start(row.model, row.ctrl, [&](sim::Device& dev) {
            if (row.prepare) row.prepare(dev);
            if (row.fail_at) dev.faults.push_back({sim::FaultKind::FailRequest, row.fail_at});
        });
        EXPECT_EQ(Texts(), row.texts);
        EXPECT_EQ(Runs(sim::RequestsOf(d)), row.runs);
        EXPECT_EQ(UpdateVerified, row.verified);
        EXPECT_EQ(host::ControlOf(page, IDC_PROGRESS)->position, row.bar);
    }
}

// A region that fails ends the update; a stamp is written only right after its own region verified.
TEST_F(Update, FailureRoads) {
    struct Row {
        const char* label;
        int model;
        bool ctrl;
        std::vector<std::pair<std::uint32_t, int>> flipped_reads;  // (page, occurrence) read with a bit flipped
        Strings texts;
        Strings runs;
        int verified;
        std::uint32_t dsp_stamp, firewire_stamp;  // after the update; the older firmware had 130 and 330
    } rows[] = {
        {"main verify, one error: plural", 2, false, {{2048, 2}}, Cut(kMainTexts, 4, "Verify failed, 1 errors"),
         Join({{"R0", "R0"}, kMainRuns}), 0, 130, 330},
        {"fallback verify: the main region gets nothing, the fallback is erased again", 1, true, {{0, 3}, {1813, 2}},
         Cut(kFallbackTexts, 4, "Verify fallback, 2 errors"), Join({{"R0"}, kFallbackRuns, {"E0-7"}}), 0, 0, 0},
        {"DSP verify: no DSP stamp, no FireWire region", 2, false, {{4500, 2}},
         Join({kMainTexts, Cut(kDspTexts, 4, "Verify dsp firmware, 1 errors")}),
         Join({{"R0", "R0"}, kMainRuns, kDspRuns}), 1, 0xFFFFFFFF, 330},
        {"FireWire verify: DSP stamp, no FireWire stamp", 2, false, {{6144, 2}, {7957, 2}},
         Join({kMainTexts, kDspTexts, Cut(kFireWireTexts, 4, "Verify firewire, 2 errors")}),
         Join({{"R0", "R0"}, kMainRuns, kDspRuns, {"W6143"}, kFireWireRuns}), 1, 138, 0xFFFFFFFF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        std::vector<long> at;
        for (const auto& [number, occurrence] : row.flipped_reads)
            at.push_back(RequestNumber(row.model, row.ctrl, sim::kIoctlReadPage, number, occurrence));
        const int d = Start(row.model, row.ctrl, [&](sim::Device& dev) {
            for (long n : at) dev.faults.push_back({sim::FaultKind::FlipReadBit, n, 77});
        });
        EXPECT_EQ(Texts(), row.texts);
        EXPECT_EQ(Runs(sim::RequestsOf(d)), row.runs);
        EXPECT_EQ(UpdateVerified, row.verified);
        // A failed region's stamp stays erased; a region not reached keeps the older stamp.
        if (row.model == 2) {
            EXPECT_EQ(ReadVersionStamp(Path(d), DSP_STAMP_ADDRESS), row.dsp_stamp);
            EXPECT_EQ(ReadVersionStamp(Path(d), FIREWIRE_STAMP_ADDRESS), row.firewire_stamp);
        }
    }
}

// A fallback region that failed is left reading blank, so the next update writes it again even
// without Ctrl, also when its page 0 had kept or received intact-looking content.
TEST_F(Update, FailedFallbackIsRewrittenByTheNextUpdate) {
    struct Row {
        const char* label;
        int model;
        sim::FaultKind kind;
        std::uint32_t code, number;  // the request that the fault hits (first occurrence)
    } rows[] = {
        {"erase of sector 0 fails: page 0 keeps the older fallback", 1, sim::FaultKind::FailRequest,
         sim::kIoctlEraseSector, 0},
        {"one page write ignored after page 0 was written", 2, sim::FaultKind::WriteIgnored, sim::kIoctlWritePage, 5},
        {"Solvane ZQ, a page write only partly done", 0, sim::FaultKind::PartialWrite, sim::kIoctlWritePage, 700},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const long n = RequestNumber(row.model, true, row.code, row.number, 1);
        const int d = Start(row.model, true, [&](sim::Device& dev) { dev.faults.push_back({row.kind, n, 10}); });
        ASSERT_NE(Texts().back(), "Verify ok");
        for (int b = 0; b < 256; ++b) ASSERT_EQ(sim::device(d).flash[b], 0xFF) << "page 0 byte " << b;

        sim::device(d).faults.clear();
        host::SetCtrlHeld(false);
        host::Reset();
        page = NewPage();
        RunUpdate(page, static_cast<std::uint32_t>(d));
        EXPECT_EQ(Texts().front(), "Erasing fallback..");
        EXPECT_EQ(Texts().back(), "Verify ok");
        const std::vector<std::uint8_t> image = ImageBytes(row.model, IMAGE_FALLBACK);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), sim::device(d).flash.begin()));
    }
}

TEST_F(Update, InterfaceGoneAfterTheEnumeration) {
    struct Row {
        const char* label;
        bool ctrl;
        const char* erase_text;
        const char* blank_text;
    } rows[] = {
        {"Ctrl not held", false, "Erasing..", "Blank check.."},
        {"Ctrl held", true, "Erasing fallback..", "Blank check fallback.."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        Start(2, row.ctrl, [](sim::Device& dev) { dev.unplugged = true; });
        EXPECT_EQ(Texts(), (Strings{row.erase_text, row.blank_text, kBlankFailed}));
        EXPECT_TRUE(sim::RequestsOf(0).empty());
        for (const sim::Event& e : sim::world().trace) EXPECT_EQ(e.kind, sim::Event::OpenFailed);
        EXPECT_EQ(UpdateVerified, 0);
    }
}

TEST_F(Update, VerifiedStaysSetThroughLaterUpdates) {
    Start(0, false);
    ASSERT_EQ(UpdateVerified, 1);
    sim::device(0).unplugged = true;
    RunUpdate(page, 0);
    EXPECT_EQ(Texts().back(), kBlankFailed);
    EXPECT_EQ(UpdateVerified, 1);
}

// After an update with Ctrl held the whole flash is the tool's images in their regions, erased
// bytes everywhere else, and on the KMZ the two stamps.
TEST_F(Update, FlashAfterAFullUpdate) {
    for (int model = 0; model < 3; ++model) {
        SCOPED_TRACE(model);
        const int d = Start(model, true);
        std::vector<std::uint8_t> want(sim::kFlashSize, 0xFF);
        const std::size_t region = (model == 0 ? 6u : 8u) * 65536u;
        const int kinds = model == 2 ? 4 : 2;
        const std::size_t slot[] = {1, 0, 2, 3};  // by kind
        for (int kind = 0; kind < kinds; ++kind) {
            const std::vector<std::uint8_t> image = ImageBytes(model, kind);
            ASSERT_LE(image.size(), region);
            std::copy(image.begin(), image.end(), want.begin() + static_cast<long>(slot[kind] * region));
        }
        if (model == 2) {
            const std::uint8_t dsp[] = {0x8A, 0x00, 0x00, 0x00}, firewire[] = {0x54, 0x01, 0x00, 0x00};
            std::copy(dsp, dsp + 4, want.begin() + 0x17FFFC);
            std::copy(firewire, firewire + 4, want.begin() + 0x1FFFFC);
        }
        const std::vector<std::uint8_t>& flash = sim::device(d).flash;
        const auto mismatch = std::mismatch(flash.begin(), flash.end(), want.begin());
        EXPECT_EQ(mismatch.first, flash.end()) << "first difference at byte 0x" << std::hex
                                               << (mismatch.first - flash.begin());
        EXPECT_EQ(Texts().back(), "Verify ok");
    }
}

}  // namespace
