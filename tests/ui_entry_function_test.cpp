// The entry function through the stand-in's sheet: when the program ends at once, the sheet header
// and page records it fills, the page titles, when pages start, and the closing notice.
#include <algorithm>
#include <cstddef>

#include "tests/ui_fixture.h"

namespace {

using host::SheetAction;
using host::SheetStep;
using uitest::DeviceOperations;
using uitest::InterfaceTest;

// An arbitrary handle value passed to WinMain, checked later against each page record's hInstance.
HINSTANCE const kInstance = reinterpret_cast<HINSTANCE>(0x400000);

class EntryFunction : public InterfaceTest {
protected:
    // Loads the sheet's script, then runs WinMain with an empty command line and show command 1;
    // the result is WinMain's return value.
    int Run(std::vector<SheetStep> script = {}) {
        host::SetSheetScript(std::move(script));
        char command_line[] = "";
        return WinMain(kInstance, nullptr, command_line, 1);
    }
};

// With only a foreign interface there is one enumeration and no pages, no sheet and no message
// box.
TEST_F(EntryFunction, EndsAtOnceWhenNothingIsFound) {
    sim::AddForeign("\\\\?\\usb#vid_1234&pid_0001#1#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\global");
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(sim::world().sets_made, 1);
    EXPECT_EQ(PageCount, 0u);
    EXPECT_TRUE(host::Sheets().empty());
    EXPECT_TRUE(host::MessageBoxes().empty());
}

// The first enumeration finds the device and the second, failing its allocation, finds none, so
// the program ends without a sheet or any device request.
TEST_F(EntryFunction, EndsWhenTheSecondEnumerationFindsNothing) {
    sim::AddDevice(1, 184, 0);
    sim::world().plan.alloc_fail_at = 2;  // the second enumeration's first detail block
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(sim::world().sets_made, 2);
    EXPECT_EQ(PageCount, 0u);
    EXPECT_TRUE(host::Sheets().empty());
    EXPECT_TRUE(host::MessageBoxes().empty());
    EXPECT_TRUE(sim::world().trace.empty());
}

// One interface to add: its model, the number given to AddDevice, and whether its first request
// fails.
struct Interface {
    int model;
    std::uint32_t number;
    bool no_answer = false;  // the device-number query fails
};

struct SheetCase {
    const char* label;
    std::vector<Interface> interfaces;
    long alloc_fail_at;  // -1: none
    std::vector<std::string> titles;
};

// Titles show the device number plus one: number 3 gives "(4)", and 0x7FFFFFFF plus one wraps to
// -2147483648. A failed query gives "(0)", and model 1's title has a space before the parenthesis.
// Of five interfaces only the first four get pages, and failing allocation 4 drops the second
// interface in the second enumeration.
const SheetCase kSheetCases[] = {
    {"one Pelloro numbered 0", {{1, 0}}, -1, {"Pelloro (1)"}},
    {"a Solvane ZQ without answer", {{0, 7, true}}, -1, {"Solvane ZQ(0)"}},
    {"the widest number wraps in 32 bits", {{2, 0x7FFFFFFFu}}, -1, {"Solvane KMZ(-2147483648)"}},
    {"two of one model", {{1, 3}, {1, 4}}, -1, {"Pelloro (4)", "Pelloro (5)"}},
    {"one of two gone by the second enumeration", {{0, 0}, {2, 1}}, 4, {"Solvane ZQ(1)"}},
    {"four", {{2, 0}, {0, 1}, {1, 2}, {2, 3}}, -1, {"Solvane KMZ(1)", "Solvane ZQ(2)", "Pelloro (3)", "Solvane KMZ(4)"}},
    {"five give four, the first found",
     {{0, 10}, {1, 11}, {2, 12}, {0, 13}, {1, 14}},
     -1,
     {"Solvane ZQ(11)", "Pelloro (12)", "Solvane KMZ(13)", "Solvane ZQ(14)"}},
};

// Device operations of a page start by model.
const std::size_t kStartOperations[3] = {1, 2, 4};

TEST_F(EntryFunction, FillsTheSheetHeaderAndOnePageRecordPerInterface) {
    for (const SheetCase& c : kSheetCases) {
        SCOPED_TRACE(c.label);
        // SetUp is repeated by hand because every case runs in this one test.
        SetUp();
        for (const Interface& i : c.interfaces) {
            const int dev = sim::AddDevice(i.model, 100, i.number);
            if (i.no_answer) sim::device(dev).faults.push_back({sim::FaultKind::FailRequest, 1});
        }
        sim::world().plan.alloc_fail_at = c.alloc_fail_at;

        // The script closes with Cancel right after the sheet opens.
        EXPECT_EQ(Run({{SheetAction::CloseCancel}}), 0);
        const std::size_t n = c.titles.size();
        EXPECT_EQ(PageCount, n);
        ASSERT_EQ(host::Sheets().size(), 1u);
        const host::SheetRecord& s = host::Sheets()[0];

        // The header, in its 64-bit layout here (52 bytes in the 32-bit program).
        EXPECT_EQ(s.header.dwSize, 96u);
        // The flags 0x88 are PSH_PROPSHEETPAGE (0x8) and PSH_NOAPPLYNOW (0x80), so ppsp points at
        // an array of page records and the sheet has no Apply button.
        EXPECT_EQ(s.header.dwFlags, static_cast<DWORD>(PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW));
        EXPECT_EQ(s.header.dwFlags, 0x88u);
        EXPECT_EQ(s.header.hwndParent, nullptr);
        EXPECT_EQ(s.header.hInstance, nullptr);
        EXPECT_EQ(s.header.hIcon, nullptr);
        EXPECT_EQ(s.caption, "Dorvik USB Flash Update Tool");
        EXPECT_EQ(s.header.nPages, n);
        EXPECT_EQ(s.header.nStartPage, 0u);
        EXPECT_NE(s.header.ppsp, nullptr);
        EXPECT_EQ(s.header.pfnCallback, nullptr);
        EXPECT_EQ(s.header.hbmWatermark, nullptr);
        EXPECT_EQ(s.header.hplWatermark, nullptr);
        EXPECT_EQ(s.header.hbmHeader, nullptr);

        ASSERT_EQ(s.pages.size(), n);
        EXPECT_EQ(s.titles, c.titles);
        for (std::size_t i = 0; i < n; ++i) {
            SCOPED_TRACE(testing::Message() << "page " << i);
            const PROPSHEETPAGEA& p = s.pages[i];
            EXPECT_EQ(p.dwSize, 96u);
            EXPECT_EQ(p.dwFlags, static_cast<DWORD>(PSP_USETITLE));
            EXPECT_EQ(p.hInstance, kInstance);
            EXPECT_EQ(p.pszTemplate, MAKEINTRESOURCEA(IDD_DEVICE_PAGE));
            EXPECT_EQ(p.hIcon, nullptr);
            EXPECT_EQ(p.pfnDlgProc, &DevicePageProc);
            // Each page's lParam is its own index, which the page takes as its device index.
            EXPECT_EQ(p.lParam, static_cast<LPARAM>(i));
            EXPECT_EQ(p.pfnCallback, nullptr);
            EXPECT_EQ(p.pcRefParent, nullptr);
            EXPECT_EQ(p.pszHeaderTitle, nullptr);
            EXPECT_EQ(p.pszHeaderSubTitle, nullptr);
            EXPECT_EQ(p.hActCtx, nullptr);
        }

        // Only the first page starts when the sheet opens; the close only closes.
        EXPECT_EQ(s.events, (std::vector<std::string>{"create 0", "close cancel"}));
        // Pages after the first have no window until they are selected.
        for (std::size_t i = 1; i < n; ++i) EXPECT_EQ(s.windows[i], nullptr);
        EXPECT_TRUE(host::MessageBoxes().empty());
        // A device-number query for each page, then the first page's start.
        for (std::size_t i = 0; i < n; ++i) {
            const std::vector<std::string> ops = DeviceOperations(static_cast<int>(i));
            ASSERT_FALSE(ops.empty());
            EXPECT_EQ(ops[0], "info");
            // Device 0 additionally shows its start operations, whose count depends on its model.
            EXPECT_EQ(ops.size(), i == 0 ? 1u + kStartOperations[c.interfaces[0].model] : 1u);
        }
        EXPECT_EQ(sim::world().open_handles, 0);
    }
}

// A page is created only on its first selection; selecting pages 0 and 1 again creates nothing
// new.
TEST_F(EntryFunction, PagesStartWhenFirstSelected) {
    sim::AddDevice(0, 101, 0);
    sim::AddDevice(1, 184, 1);
    sim::AddDevice(0, 115, 2);
    EXPECT_EQ(Run({{SheetAction::SelectPage, 1},
                   {SheetAction::SelectPage, 0},
                   {SheetAction::SelectPage, 1},
                   {SheetAction::SelectPage, 2},
                   {SheetAction::CloseOk}}),
              0);
    const host::SheetRecord& s = host::Sheets().at(0);
    EXPECT_EQ(s.events, (std::vector<std::string>{"create 0", "select 1", "create 1", "select 0", "select 1",
                                                  "select 2", "create 2", "close ok"}));
    const char* revisions[] = {"101", "184", "115"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(GetWindowLongPtrA(s.windows[i], DWLP_USER), i);
        EXPECT_EQ(host::TextsOf(s.windows[i], IDC_CURRENT_REVISION), std::vector<std::string>{revisions[i]});
    }
    // Device 1 is queried once while the sheet is built, then asks for information and reads page
    // 0 when its page starts.
    EXPECT_EQ(DeviceOperations(1), (std::vector<std::string>{"info", "info", "page 0"}));
    EXPECT_TRUE(host::MessageBoxes().empty());
}

// Request number (1-based, since the device was added) of the first request with this code and
// first input word; 0 when none.
long RequestNumber(int dev, std::uint32_t code, std::uint32_t word) {
    // Every request of the device since it was added, in order, so index i is request number i +
    // 1.
    const std::vector<sim::Event> requests = sim::RequestsOf(dev);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        std::uint32_t w = 0;
        if (requests[i].input.size() >= 4) std::memcpy(&w, requests[i].input.data(), 4);
        if (requests[i].code == code && w == word) return static_cast<long>(i) + 1;
    }
    return 0;
}

TEST_F(EntryFunction, NoticeAfterARegionVerifiedWhicheverWayTheSheetCloses) {
    // A Solvane KMZ whose main region verifies and whose DSP region then fails its blank check:
    // the first DSP sector keeps its old content because its erase fails.
    long dsp_erase = 0;
    {
        // A clean run first finds the number of the request that erases sector 16, and each later
        // run fails that request by its number.
        sim::FillOldFirmware(sim::AddDevice(2, 300, 0));
        Run({{SheetAction::PressUpdate}, {SheetAction::CloseOk}});
        // If the clean run never erased sector 16 there is nothing to fail, so the test stops
        // here.
        dsp_erase = RequestNumber(0, sim::kIoctlEraseSector, 16);
        ASSERT_GT(dsp_erase, 0);
    }
    const SheetAction closes[] = {SheetAction::CloseOk, SheetAction::CloseCancel, SheetAction::CloseBox};
    for (SheetAction close : closes) {
        SCOPED_TRACE(static_cast<int>(close));
        SetUp();
        const int dev = sim::AddDevice(2, 300, 0);
        sim::FillOldFirmware(dev);
        sim::device(dev).faults.push_back({sim::FaultKind::FailRequest, dsp_erase});
        EXPECT_EQ(Run({{SheetAction::PressUpdate}, {close}}), 0);

        const std::vector<std::string> texts = host::TextsOf(host::Sheets().at(0).windows[0], IDC_STATUS);
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Verify ok"), texts.end());
        EXPECT_EQ(texts.back(), "Blank check failed, please try again");
        // There is one notice, owned by no window and shown after the sheet has closed, for every
        // way of closing.
        ASSERT_EQ(host::MessageBoxes().size(), 1u);
        const host::MessageBoxRecord& box = host::MessageBoxes()[0];
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_EQ(box.text, "Power off the Solvane\nfor the update to become active.");
        EXPECT_EQ(box.caption, "Solvane Flash Update Tool");
        EXPECT_EQ(box.style, static_cast<UINT>(MB_ICONINFORMATION));
        // MB_ICONINFORMATION is 0x40, with no button flag, so the box has only the default OK
        // button.
        EXPECT_EQ(box.style, 0x40u);
        EXPECT_FALSE(box.while_sheet_open);
    }
}

TEST_F(EntryFunction, NoNoticeWhenNoRegionVerified) {
    // B is unplugged while the sheet is open: the sheet keeps both pages and titles, and B's page
    // runs on its stale entry, where every region fails, with Ctrl and without.
    sim::AddDevice(0, 100, 0);
    const int b = sim::AddDevice(0, 100, 1);
    EXPECT_EQ(Run({{SheetAction::Run, 0, [b] { sim::device(b).unplugged = true; }},
                   {SheetAction::SelectPage, 1},
                   {SheetAction::PressUpdate},
                   {SheetAction::PressUpdateWithCtrl},
                   {SheetAction::CloseOk}}),
              0);
    const host::SheetRecord& s = host::Sheets().at(0);
    EXPECT_EQ(s.header.nPages, 2u);
    EXPECT_EQ(s.titles, (std::vector<std::string>{"Solvane ZQ(1)", "Solvane ZQ(2)"}));
    EXPECT_EQ(host::TextsOf(s.windows[1], IDC_STATUS).back(), "Blank check failed, please try again");
    // Neither update verified a region, so no notice follows the sheet's close.
    EXPECT_EQ(UpdateVerified, 0);
    EXPECT_TRUE(host::MessageBoxes().empty());
}

TEST_F(EntryFunction, CtrlHeldOnUpdateRewritesTheFallbackFirst) {
    sim::FillOldFirmware(sim::AddDevice(1, 100, 0));
    EXPECT_EQ(Run({{SheetAction::PressUpdateWithCtrl}, {SheetAction::CloseBox}}), 0);
    const std::vector<std::string> texts = host::TextsOf(host::Sheets().at(0).windows[0], IDC_STATUS);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[1], "Erasing fallback..");  // after the status the page set when it started
    EXPECT_EQ(texts.back(), "Verify ok");
    // GetKeyState is negative while the key is down, so a value at or above 0 shows that the
    // script let Ctrl go.
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);  // released after the click
    EXPECT_EQ(host::MessageBoxes().size(), 1u);
}

// A's update re-enumerates without A, so B moves to entry 0 and C to entry 1. Page 1, first
// selected afterwards, keeps the title built for B yet shows C's revision 103, and B, device 1,
// gets no erase.
TEST_F(EntryFunction, APageFirstSelectedAfterAnUpdateReadsTheEntryItsIndexNamesThen) {
    const int a = sim::AddDevice(0, 101, 0);
    sim::AddDevice(0, 102, 1);
    sim::AddDevice(0, 103, 2);
    Run({{SheetAction::Run, 0, [a] { sim::device(a).unplugged = true; }},
         {SheetAction::PressUpdate},  // A's page: B now stands at entry 0, so nothing is updated
         {SheetAction::SelectPage, 1},
         {SheetAction::CloseOk}});
    const host::SheetRecord& s = host::Sheets().at(0);
    EXPECT_EQ(s.titles[1], "Solvane ZQ(2)");  // made for B at start
    EXPECT_EQ(host::ControlOf(s.windows[1], IDC_CURRENT_REVISION)->text, "103");  // C, at entry 1 now
    EXPECT_EQ(uitest::RequestsWithCode(1, sim::kIoctlEraseSector), 0);
    EXPECT_TRUE(host::MessageBoxes().empty());
}

}  // namespace
