// The device page against simulated interfaces: what a page shows when it starts, for each model,
// and what its "Update" command does, including after the interfaces were enumerated anew.
#include "tests/ui_fixture.h"

namespace {

using uitest::DeviceOperations;
using uitest::InterfaceTest;

// Written into a stamp field, it means the flash word is left untouched; such an erased word shows
// as "-1", as the erased-stamp cases expect.
constexpr std::int64_t kErased = -1;  // leave the stamp's flash word erased

// One start scenario: how the device is set up, then the text each control must end with and the
// device operations the page start makes.
struct StartCase {
    const char* label;
    int model;
    std::uint32_t revision;  // DeviceInfo word 2
    bool no_answer;          // the device-information request fails
    bool unplugged;          // the interface can no longer be opened
    bool corrupt;            // the fallback's first page is not followed by the sync word
    // These are the values for the flash words at 0x17FFFC and 0x1FFFFC; they are 64-bit so that
    // kErased can stand beside any 32-bit value.
    std::int64_t dsp, firewire;
    const char* new_text;
    const char* current;
    const char* dsp_text;
    const char* firewire_text;
    const char* status;
    std::vector<std::string> ops;
};

const std::vector<std::string> kZqOps = {"info"};
const std::vector<std::string> kPelloroOps = {"info", "page 0"};
// Pages 6143 and 8191 begin at 0x17FF00 and 0x1FFF00, so they hold the two stamp words written at
// 0x17FFFC and 0x1FFFFC.
const std::vector<std::string> kKmzOps = {"page 6143", "page 8191", "info", "page 0"};

// A revision of 0x80000000 or 0xFFFFFFFE shows as a negative number yet counts as current, so the
// display is signed while the comparison treats it as no older than the new revision. Without an
// answer the current text is "n.a.", and a corrupt fallback overrides every other status except on
// model 0, whose start makes only the information request.
const StartCase kStartCases[] = {
    {"ZQ at its version", 0, 115, false, false, false, kErased, kErased, "115", "115", "0", "0", "Up-to-date", kZqOps},
    {"ZQ one behind", 0, 114, false, false, false, kErased, kErased, "115", "114", "0", "0", "Not updated", kZqOps},
    {"ZQ never runs the fallback test", 0, 115, false, false, true, kErased, kErased, "115", "115", "0", "0",
     "Up-to-date", kZqOps},
    {"ZQ without answer", 0, 115, true, false, false, kErased, kErased, "115", "n.a.", "0", "0", "Not updated", kZqOps},
    {"Pelloro at its version", 1, 184, false, false, false, kErased, kErased, "184", "184", "0", "0", "Up-to-date",
     kPelloroOps},
    {"Pelloro one behind", 1, 183, false, false, false, kErased, kErased, "184", "183", "0", "0", "Not updated",
     kPelloroOps},
    {"Pelloro corrupt though newer", 1, 200, false, false, true, kErased, kErased, "184", "200", "0", "0",
     "Fallback corrupt, please reprogram", kPelloroOps},
    {"Pelloro at 0x80000000 counts as current", 1, 0x80000000u, false, false, false, kErased, kErased, "184",
     "-2147483648", "0", "0", "Up-to-date", kPelloroOps},
    {"Pelloro without answer, corrupt", 1, 184, true, false, true, kErased, kErased, "184", "n.a.", "0", "0",
     "Fallback corrupt, please reprogram", kPelloroOps},
    {"KMZ at its versions", 2, 351, false, false, false, 138, 340, "USB 351, Firewire 340, DSP 138", "351", "138",
     "340", "Up-to-date", kKmzOps},
    {"KMZ above its versions", 2, 352, false, false, false, 139, 341, "USB 351, Firewire 340, DSP 138", "352", "139",
     "341", "Up-to-date", kKmzOps},
    {"KMZ at 0xFFFFFFFE counts as current", 2, 0xFFFFFFFEu, false, false, false, 138, 340,
     "USB 351, Firewire 340, DSP 138", "-2", "138", "340", "Up-to-date", kKmzOps},
    {"KMZ revision behind", 2, 350, false, false, false, 138, 340, "USB 351, Firewire 340, DSP 138", "350", "138",
     "340", "Not updated", kKmzOps},
    {"KMZ DSP stamp behind", 2, 351, false, false, false, 137, 340, "USB 351, Firewire 340, DSP 138", "351", "137",
     "340", "Not updated", kKmzOps},
    {"KMZ FireWire stamp behind", 2, 351, false, false, false, 138, 339, "USB 351, Firewire 340, DSP 138", "351",
     "138", "339", "Not updated", kKmzOps},
    {"KMZ DSP stamp erased", 2, 351, false, false, false, kErased, 340, "USB 351, Firewire 340, DSP 138", "351", "-1",
     "340", "Not updated", kKmzOps},
    {"KMZ FireWire stamp erased", 2, 351, false, false, false, 138, kErased, "USB 351, Firewire 340, DSP 138", "351",
     "138", "-1", "Not updated", kKmzOps},
    {"KMZ corrupt though current", 2, 351, false, false, true, 138, 340, "USB 351, Firewire 340, DSP 138", "351",
     "138", "340", "Fallback corrupt, please reprogram", kKmzOps},
    {"KMZ without answer", 2, 351, true, false, false, 138, 340, "USB 351, Firewire 340, DSP 138", "n.a.", "138",
     "340", "Not updated", kKmzOps},
    {"KMZ without answer, corrupt", 2, 351, true, false, true, 138, 340, "USB 351, Firewire 340, DSP 138", "n.a.",
     "138", "340", "Fallback corrupt, please reprogram", kKmzOps},
    {"KMZ that cannot be opened", 2, 351, false, true, false, 138, 340, "USB 351, Firewire 340, DSP 138", "n.a.", "0",
     "0", "Not updated", {"open failed", "open failed", "open failed", "open failed"}},
};

class DevicePage : public InterfaceTest {};

TEST_F(DevicePage, StartShowsVersionsRevisionStampsAndStatus) {
    for (const StartCase& c : kStartCases) {
        SCOPED_TRACE(c.label);
        // All cases run in one test, so the fixture's SetUp is repeated by hand to give each case
        // a fresh world.
        SetUp();
        const int dev = sim::AddDevice(c.model, c.revision, 0);
        if (c.dsp != kErased) uitest::PutFlashWord(dev, 0x17FFFC, static_cast<std::uint32_t>(c.dsp));
        if (c.firewire != kErased) uitest::PutFlashWord(dev, 0x1FFFFC, static_cast<std::uint32_t>(c.firewire));
        if (c.corrupt) uitest::CorruptFallback(dev);
        ASSERT_EQ(CountDevices(), 1);
        // The fault is keyed by request number. The information request is the third request for
        // model 2, after its two stamp page reads, and the first for the other models.
        if (c.no_answer) sim::device(dev).faults.push_back({sim::FaultKind::FailRequest, c.model == 2 ? 3 : 1});
        if (c.unplugged) sim::device(dev).unplugged = true;
        // Clears the requests made while counting devices, so that only the page start's
        // operations are compared.
        sim::ClearTrace();

        INT_PTR result = 0;
        HWND page = StartPage(0, &result);
        // WM_INITDIALOG returns TRUE, and the page keeps its device index, 0 here, in DWLP_USER.
        EXPECT_EQ(result, TRUE);
        EXPECT_EQ(GetWindowLongPtrA(page, DWLP_USER), 0);

        // Each text is set once.
        EXPECT_EQ(host::TextsOf(page, IDC_NEW_REVISION), std::vector<std::string>{c.new_text});
        EXPECT_EQ(host::TextsOf(page, IDC_CURRENT_REVISION), std::vector<std::string>{c.current});
        EXPECT_EQ(host::TextsOf(page, IDC_STATUS), std::vector<std::string>{c.status});
        EXPECT_EQ(host::ControlOf(page, IDC_DSP_VERSION)->text, c.dsp_text);
        EXPECT_EQ(host::ControlOf(page, IDC_FIREWIRE_REVISION)->text, c.firewire_text);
        EXPECT_TRUE(host::PositionsOf(page, IDC_PROGRESS).empty());

        // The four DSP and FireWire controls, shown or hidden in this order.
        const bool kmz = c.model == 2;
        const int command = kmz ? SW_SHOW : SW_HIDE;
        const int order[] = {IDC_FIREWIRE_REVISION, IDC_DSP_VERSION, IDC_FIREWIRE_LABEL, IDC_DSP_LABEL};
        // Exactly four show calls are made whatever the model; only model 2 shows the controls.
        ASSERT_EQ(host::ShowCalls().size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(host::ShowCalls()[i].id, order[i]);
            EXPECT_EQ(host::ShowCalls()[i].command, command);
            EXPECT_EQ(host::ControlOf(page, order[i])->visible, kmz);
        }
        // The other models hide the labels but keep the template's texts.
        if (!kmz) {
            EXPECT_EQ(host::ControlOf(page, IDC_DSP_LABEL)->text, "DSP Firmware Version:");
            EXPECT_EQ(host::ControlOf(page, IDC_FIREWIRE_LABEL)->text, "Firewire Revision:");
        }

        // Operations are as listed in the case table. For the interface that cannot be opened,
        // each of the four opens fails and nothing is read, so the stamp texts keep the template's
        // "0".
        EXPECT_EQ(DeviceOperations(), c.ops);
        // Every handle the start opened has been closed again.
        EXPECT_EQ(sim::world().open_handles, 0);
    }
}

// With three interfaces, the page for index 2 reads only the third device: one information request
// in the whole trace.
TEST_F(DevicePage, StartReadsTheEntryAtItsIndex) {
    sim::AddDevice(0, 100, 0);
    sim::AddDevice(1, 100, 0);
    const int third = sim::AddDevice(0, 115, 0);
    ASSERT_EQ(CountDevices(), 3);
    sim::ClearTrace();

    HWND page = StartPage(2);
    EXPECT_EQ(GetWindowLongPtrA(page, DWLP_USER), 2);
    EXPECT_EQ(host::ControlOf(page, IDC_CURRENT_REVISION)->text, "115");
    EXPECT_EQ(DeviceOperations(third), std::vector<std::string>{"info"});
    EXPECT_EQ(DeviceOperations().size(), 1u);
}

// The Update command's roads, on a Solvane ZQ page whose interface takes an update cleanly.
class UpdateCommand : public InterfaceTest {
protected:
    // The device is at revision 100 with its flash filled by FillOldFirmware, and the update run
    // in these tests ends in "Verify ok".
    void SetUp() override {
        InterfaceTest::SetUp();
        dev = sim::AddDevice(0, 100, 0);
        sim::FillOldFirmware(dev);
        ASSERT_EQ(CountDevices(), 1);
    }
    int dev = 0;
};

// The update starts on control id IDOK whatever notification code sits in the high word:
// BN_CLICKED, 1 and 0xFFFF all start it.
TEST_F(UpdateCommand, IdOneStartsTheUpdateWhateverTheNotification) {
    const WPARAM codes[] = {MAKEWPARAM(IDOK, BN_CLICKED), MAKEWPARAM(IDOK, 1), MAKEWPARAM(IDOK, 0xFFFF)};
    for (WPARAM w : codes) {
        SCOPED_TRACE(testing::Message() << "wParam 0x" << std::hex << w);
        // UpdateVerified is process-wide, so it is cleared before each pass to show that this pass
        // sets it.
        UpdateVerified = 0;
        HWND p = StartPage(0);
        sim::ClearTrace();
        // sets_made counts enumerations; one more than before shows that the command enumerates
        // the interfaces again before it erases anything.
        const long sets = sim::world().sets_made;
        EXPECT_EQ(DevicePageProc(p, WM_COMMAND, w, 0), FALSE);
        EXPECT_EQ(sim::world().sets_made, sets + 1);  // enumerated again first
        // The update erases six sectors on this model.
        EXPECT_EQ(uitest::RequestsWithCode(dev, sim::kIoctlEraseSector), 6);
        ASSERT_FALSE(host::TextsOf(p, IDC_STATUS).empty());
        EXPECT_EQ(host::TextsOf(p, IDC_STATUS).back(), "Verify ok");
        EXPECT_EQ(UpdateVerified, 1);
    }
}

// Other control ids, and messages other than WM_COMMAND, return FALSE and cause no enumeration, no
// request and no new status text.
TEST_F(UpdateCommand, OtherIdsAndMessagesDoNothing) {
    HWND p = StartPage(0);
    const auto before = host::TextsOf(p, IDC_STATUS);
    sim::ClearTrace();
    const long sets = sim::world().sets_made;
    struct Row {
        UINT message;
        WPARAM wparam;
    } rows[] = {{WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED)},
                {WM_COMMAND, MAKEWPARAM(IDC_STATUS, 0)},
                {WM_COMMAND, MAKEWPARAM(0, 1)},
                {WM_NOTIFY, 0},
                {WM_SETTEXT, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "message 0x" << std::hex << r.message << " wParam 0x" << r.wparam);
        EXPECT_EQ(DevicePageProc(p, r.message, r.wparam, 0), FALSE);
    }
    EXPECT_EQ(sim::world().sets_made, sets);
    EXPECT_TRUE(sim::world().trace.empty());
    EXPECT_EQ(host::TextsOf(p, IDC_STATUS), before);
}

// With the only interface unplugged, the command still enumerates but sends nothing, leaves status
// and progress untouched and shows no message box.
TEST_F(UpdateCommand, NoInterfaceLeftOnlyEnumerates) {
    HWND p = StartPage(0);
    const auto texts = host::TextsOf(p, IDC_STATUS);
    sim::device(dev).unplugged = true;
    sim::ClearTrace();
    const long sets = sim::world().sets_made;

    EXPECT_EQ(DevicePageProc(p, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0), FALSE);
    EXPECT_EQ(sim::world().sets_made, sets + 1);
    EXPECT_TRUE(sim::world().trace.empty());
    EXPECT_EQ(host::TextsOf(p, IDC_STATUS), texts);
    EXPECT_TRUE(host::PositionsOf(p, IDC_PROGRESS).empty());
    EXPECT_TRUE(host::MessageBoxes().empty());
}

// Two interfaces, A at entry 0 and B at entry 1, each with its page started.
class TwoInterfaces : public InterfaceTest {
protected:
    // Both devices are model 0 at revision 100, numbered 0 and 1. page_a starts at index 0 and
    // page_b at index 1, and the trace is cleared after both starts.
    void SetUp() override {
        InterfaceTest::SetUp();
        a = sim::AddDevice(0, 100, 0);
        b = sim::AddDevice(0, 100, 1);
        sim::FillOldFirmware(a);
        sim::FillOldFirmware(b);
        ASSERT_EQ(CountDevices(), 2);
        page_a = StartPage(0);
        page_b = StartPage(1);
        sim::ClearTrace();
    }
    // Sends the Update command as a click on the button would.
    void Update(HWND page) { DevicePageProc(page, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }
    int a = 0, b = 0;
    HWND page_a = nullptr, page_b = nullptr;
};

TEST_F(TwoInterfaces, AUnpluggedItsPageDoesNotUpdateB) {
    sim::device(a).unplugged = true;
    const auto texts = host::TextsOf(page_a, IDC_STATUS);
    Update(page_a);
    // B now stands at entry 0, where A's page looks: nothing is sent to any interface.
    EXPECT_EQ(std::string(DeviceTable.path[0]), sim::world().interfaces[1].path);
    EXPECT_TRUE(sim::world().trace.empty());
    EXPECT_EQ(host::TextsOf(page_a, IDC_STATUS), texts);
    // UpdateVerified stays 0, so no region was verified.
    EXPECT_EQ(UpdateVerified, 0);

    // B's own page still finds B at its index (the entry left from the start) and updates it.
    Update(page_b);
    // B receives six erases, as a single interface does.
    EXPECT_EQ(uitest::RequestsWithCode(b, sim::kIoctlEraseSector), 6);
    EXPECT_EQ(host::TextsOf(page_b, IDC_STATUS).back(), "Verify ok");
}

// Entry 1 still names B's path, now unplugged, so B's page opens it and every open fails; A
// receives no request, and the status ends at the blank check failure.
TEST_F(TwoInterfaces, BUnpluggedItsPageRunsOnTheStaleEntryAndFails) {
    sim::device(b).unplugged = true;
    Update(page_b);
    EXPECT_EQ(std::string(DeviceTable.path[1]), sim::world().interfaces[1].path);
    EXPECT_TRUE(sim::RequestsOf(a).empty());
    EXPECT_FALSE(DeviceOperations(b).empty());
    for (const std::string& op : DeviceOperations(b)) EXPECT_EQ(op, "open failed");
    EXPECT_EQ(host::TextsOf(page_b, IDC_STATUS).back(), "Blank check failed, please try again");
    EXPECT_EQ(UpdateVerified, 0);

    // A's page is untouched by that and still updates A.
    Update(page_a);
    EXPECT_EQ(host::TextsOf(page_a, IDC_STATUS).back(), "Verify ok");
}

}  // namespace
