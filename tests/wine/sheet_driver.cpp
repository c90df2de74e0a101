// Runs the sim program's WinMain under Wine while a second thread uses its sheet as a person would,
// and checks what the sheet, the pages and the closing notice show, or what an update left in flash.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "flash/images/image_tables.h"
#include "platform/sim/sim.h"

namespace {

// Both captions and the notice text must equal, byte for byte, what WinMain passes to
// PropertySheetA and MessageBoxA, because windows are found by exact caption and the notice text
// is compared whole. The four control identifiers repeat IDC_CURRENT_REVISION, IDC_STATUS,
// IDC_DSP_VERSION and IDC_FIREWIRE_REVISION from resource.h.
constexpr char kSheetCaption[] = "Dorvik USB Flash Update Tool";
constexpr char kNoticeCaption[] = "Solvane Flash Update Tool";
constexpr char kNoticeText[] = "Power off the Solvane\nfor the update to become active.";
constexpr int kStatusId = 1002;
constexpr int kCurrentRevisionId = 1001;
constexpr int kDspVersionId = 1003;
constexpr int kFireWireRevisionId = 1004;
// kStepTimeoutMs bounds each poll and each sent message. The update click gets its own longer
// bound, because that click returns only after the whole update has run.
constexpr DWORD kStepTimeoutMs = 60000;
constexpr DWORD kUpdateTimeoutMs = 100000;

// Update and UpdateWithCtrl differ only in whether Ctrl is shown as held during the click.
// CheckPage reads the page and cancels without updating.
enum class Mode { Update, UpdateWithCtrl, CheckPage };

// main sets g_mode before the driver thread starts, and that thread only reads it. g_gui_thread is
// the thread that runs WinMain, and its input state is what SetCtrlHeld joins.
Mode g_mode = Mode::Update;
DWORD g_gui_thread = 0;

// ExitProcess ends the whole process, including the GUI thread still blocked in the sheet, so a
// failure never waits for a window to close. Exit code 3 keeps failures apart from the usage error
// (2) and a flash mismatch (1).
[[noreturn]] void Abort(const std::string& what) {
    std::fprintf(stderr, "sheet_driver: %s\n", what.c_str());
    std::fflush(stderr);
    ExitProcess(3);
}

void Expect(bool ok, const std::string& what) {
    if (!ok) Abort(what);
}

// Each newline becomes the two characters \n, so a multi-line notice text prints on one line of
// the failure message.
std::string Escaped(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

// Polls every 100 ms for a dialog-class window ("#32770") with exactly this caption, and gives up
// after 600 tries. The property sheet and the message box both have that class, so one helper
// finds either.
HWND WaitForWindow(const char* caption) {
    for (DWORD waited = 0; waited < kStepTimeoutMs; waited += 100) {
        if (HWND w = FindWindowA("#32770", caption)) return w;
        Sleep(100);
    }
    Abort(std::string("no window captioned \"") + caption + "\" appeared");
}

// The GUI thread may be busy; a message that does not come back in time fails the test, never hangs it.
LRESULT Send(HWND w, UINT msg, WPARAM wp, LPARAM lp, DWORD timeout_ms = kStepTimeoutMs) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(w, msg, wp, lp, SMTO_NORMAL, timeout_ms, &result)) {
        char what[64];
        std::snprintf(what, sizeof what, "message 0x%04X got no answer in time", msg);
        Abort(what);
    }
    return static_cast<LRESULT>(result);
}

// At most 511 characters plus the terminator are read. The zeroed buffer yields an empty string if
// the window gives back no text.
std::string TextOf(HWND w) {
    char buffer[512] = {};
    Send(w, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

std::string ControlText(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    Expect(control != nullptr, "the page has no control " + std::to_string(id));
    return TextOf(control);
}

// Titles come back in tab order, so comparing the whole vector checks both which pages exist and
// their order. A title longer than 63 characters would be cut to fit its buffer.
std::vector<std::string> TabTitles(HWND sheet) {
    HWND tabs = reinterpret_cast<HWND>(Send(sheet, PSM_GETTABCONTROL, 0, 0));
    Expect(tabs != nullptr, "the sheet has no tab control");
    std::vector<std::string> titles;
    const int count = static_cast<int>(Send(tabs, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[64] = {};
        TCITEMA item = {};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        Send(tabs, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
        titles.push_back(text);
    }
    return titles;
}

// Selects the Solvane KMZ page (the default world's third interface, device number 2) and gives its window.
HWND SelectKmzPage(HWND sheet) {
    const std::vector<std::string> titles = TabTitles(sheet);
    // Each title carries the device number plus one, so tab index 2 is device number 2.
    const std::vector<std::string> expected = {"Solvane ZQ(1)", "Pelloro (2)", "Solvane KMZ(3)"};
    std::string shown;
    for (const std::string& t : titles) shown += "[" + t + "]";
    Expect(titles == expected, "tabs " + shown + ", expected [Solvane ZQ(1)][Pelloro (2)][Solvane KMZ(3)]");
    // With no page handle, PSM_SETCURSEL selects by the index alone.
    Send(sheet, PSM_SETCURSEL, 2, 0);
    HWND page = reinterpret_cast<HWND>(Send(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    Expect(page != nullptr, "the sheet shows no page after selecting Solvane KMZ(3)");
    return page;
}

// GetKeyState answers from the key state of the thread that reads it; sharing the GUI thread's
// input state lets this thread set Ctrl there before the button is pressed.
void SetCtrlHeld(bool held) {
    Expect(AttachThreadInput(GetCurrentThreadId(), g_gui_thread, TRUE), "cannot share the GUI thread's input");
    BYTE keys[256] = {};
    Expect(GetKeyboardState(keys), "cannot read the keyboard state");
    // 0x80 is the key-down bit, so GetKeyState then gives a negative value, which the check below
    // relies on. Both the generic and the left Ctrl entries are set, so a read of either one shows
    // Ctrl as held.
    const BYTE state = held ? 0x80 : 0x00;
    keys[VK_CONTROL] = state;
    keys[VK_LCONTROL] = state;
    Expect(SetKeyboardState(keys), "cannot set the keyboard state");
    Expect((GetKeyState(VK_CONTROL) < 0) == held, "the shared key state does not show Ctrl as set");
    // The attachment is removed only on release, so the shared input state lasts from setting Ctrl
    // through the click.
    if (!held) AttachThreadInput(GetCurrentThreadId(), g_gui_thread, FALSE);
}

// Static children with empty text are skipped, and the last non-empty one is taken as the notice
// text.
std::string NoticeText(HWND box) {
    std::string text;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        char cls[32] = {};
        GetClassNameA(child, cls, sizeof cls);
        if (lstrcmpiA(cls, "Static") == 0) {
            std::string t = TextOf(child);
            if (!t.empty()) text = t;
        }
    }
    return text;
}

void RunUpdate(HWND sheet, HWND page) {
    HWND button = GetDlgItem(page, IDOK);
    Expect(button != nullptr && TextOf(button) == "Update", "the page has no \"Update\" button");
    if (g_mode == Mode::UpdateWithCtrl) SetCtrlHeld(true);
    // The click returns once the page has handled it, that is when the whole update has run.
    Send(button, BM_CLICK, 0, 0, kUpdateTimeoutMs);
    if (g_mode == Mode::UpdateWithCtrl) SetCtrlHeld(false);
    // Ctrl has already been released, so a failure here still leaves the key state clear.
    const std::string status = ControlText(page, kStatusId);
    Expect(status == "Verify ok", "status after the update: \"" + status + "\", expected \"Verify ok\"");

    // The OK press is posted rather than sent, so this thread goes straight on to wait for the
    // notice. Closing the sheet lets WinMain go on to MessageBoxA on the GUI thread.
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    HWND box = WaitForWindow(kNoticeCaption);
    // The notice must have no owner, which matches the null parent that WinMain gives MessageBoxA.
    Expect(GetWindow(box, GW_OWNER) == nullptr, "the notice has an owner window");
    const std::string text = NoticeText(box);
    Expect(text == kNoticeText, "notice text \"" + Escaped(text) + "\"");
    // Closing the notice lets WinMain return, so main can join this thread.
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

// These expected values are what the default world's device number 2 shows at page start.
void CheckPage(HWND sheet, HWND page) {
    const struct { int id; const char* label; const char* text; } rows[] = {
        {kCurrentRevisionId, "current revision", "351"},
        {kDspVersionId, "DSP version", "138"},
        {kFireWireRevisionId, "FireWire revision", "340"},
        {kStatusId, "status", "Up-to-date"},
    };
    for (const auto& row : rows) {
        const std::string shown = ControlText(page, row.id);
        Expect(shown == row.text, std::string(row.label) + " shows \"" + shown + "\", expected \"" + row.text + "\"");
    }
    // Cancel closes the sheet without an update, so no notice is awaited.
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
}

// Runs on the second thread while the GUI thread is inside WinMain, and it first waits until the
// sheet exists.
DWORD WINAPI Drive(LPVOID) {
    HWND sheet = WaitForWindow(kSheetCaption);
    HWND page = SelectKmzPage(sheet);
    if (g_mode == Mode::CheckPage) CheckPage(sheet, page);
    else RunUpdate(sheet, page);
    return 0;
}

// Reads a whole flash file as the simulator keeps it.
std::vector<std::uint8_t> ReadFlashFile(const std::string& name) {
    std::vector<std::uint8_t> bytes;
    // A file that cannot be opened gives an empty vector and a short file gives fewer bytes, so
    // the caller's size check catches both cases.
    if (std::FILE* f = std::fopen(name.c_str(), "rb")) {
        bytes.resize(sim::kFlashSize);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
    }
    return bytes;
}

// Writes each word little-endian, so 0x11223344 at offset 0 becomes the bytes 44 33 22 11. The
// region must already hold at + 4 * count bytes, because nothing here grows it.
void PutWords(std::vector<std::uint8_t>& region, std::uint32_t at, const std::uint32_t* words, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i)
        for (std::uint32_t k = 0; k < 4; ++k) region[at + 4 * i + k] = static_cast<std::uint8_t>(words[i] >> (8 * k));
}

// Compares the Solvane KMZ's flash file with what a complete update writes: every region erased,
// its image from the region's start, and the DSP and FireWire stamps in their regions' last words.
// Without Ctrl the intact fallback region keeps the older firmware it had.
int CheckFlash(bool fallback_rewritten) {
    sim::World& world = sim::world();
    int kmz = -1;
    // Only the model-2 interface may have a flash file. If any other interface has one, the update
    // touched the wrong interface.
    for (std::size_t d = 0; d < world.devices.size(); ++d) {
        const sim::Device& dev = world.devices[d];
        if (dev.model == 2) {
            kmz = static_cast<int>(d);
        } else if (std::FILE* f = std::fopen(dev.flash_file.c_str(), "rb")) {
            std::fclose(f);
            Abort("an interface that was not updated has a flash file: " + dev.flash_file);
        }
    }
    Expect(kmz >= 0 && !world.devices[kmz].flash_file.empty(), "no Solvane KMZ with a flash file (FLASHSIM_FLASH_DIR?)");
    const std::vector<std::uint8_t> flash = ReadFlashFile(world.devices[kmz].flash_file);
    Expect(flash.size() == sim::kFlashSize, "flash file " + world.devices[kmz].flash_file + " is not 2 MB");

    // Each region is eight sectors long, and region n starts at n * region_size from the start of
    // flash.
    const std::uint32_t region_size = 8 * sim::kSectorSize;
    sim::FillOldFirmware(kmz);  // in memory only: the content the fallback had before the update
    // These stamp values are the DSP version and FireWire revision that CheckPage expects after an
    // update.
    const std::uint32_t stamp_dsp = 138, stamp_firewire = 340;
    struct Region { const char* name; std::vector<std::uint8_t> bytes; };
    std::vector<Region> regions(4);
    // Every expected region starts erased (0xFF), so any byte past an image or before a stamp must
    // stay erased.
    for (Region& r : regions) r.bytes.assign(region_size, 0xFF);
    regions[0].name = "fallback";
    // With Ctrl held, the fallback holds the multiboot header with the main image right after it.
    // Without Ctrl, the fallback must equal the old firmware that was just rebuilt in memory.
    if (fallback_rewritten) {
        PutWords(regions[0].bytes, 0, MultiBootHeader, MULTIBOOT_HEADER_WORDS);
        PutWords(regions[0].bytes, 4 * MULTIBOOT_HEADER_WORDS, KmzMainImage, KMZ_MAIN_IMAGE_WORDS);
    } else {
        std::memcpy(regions[0].bytes.data(), world.devices[kmz].flash.data(), region_size);
    }
    regions[1].name = "main";
    PutWords(regions[1].bytes, 0, KmzMainImage, KMZ_MAIN_IMAGE_WORDS);
    regions[2].name = "DSP";
    PutWords(regions[2].bytes, 0, KmzDspImage, KMZ_DSP_IMAGE_WORDS);
    PutWords(regions[2].bytes, region_size - 4, &stamp_dsp, 1);
    regions[3].name = "FireWire";
    PutWords(regions[3].bytes, 0, KmzFireWireImage, KMZ_FIREWIRE_IMAGE_WORDS);
    PutWords(regions[3].bytes, region_size - 4, &stamp_firewire, 1);

    int failures = 0;
    // Each region reports only its first differing byte, so failures counts regions, from 0 to 4.
    for (std::uint32_t slot = 0; slot < 4; ++slot) {
        const std::uint8_t* actual = flash.data() + slot * region_size;
        const std::vector<std::uint8_t>& expected = regions[slot].bytes;
        for (std::uint32_t b = 0; b < region_size; ++b) {
            if (actual[b] != expected[b]) {
                std::fprintf(stderr, "sheet_driver: %s region differs first at flash byte 0x%06X: 0x%02X, expected 0x%02X\n",
                             regions[slot].name, slot * region_size + b, actual[b], expected[b]);
                ++failures;
                break;
            }
        }
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    // The check-flash modes read the simulator's files without starting WinMain. They return 1 on
    // any mismatch.
    if (mode == "check-flash" || mode == "check-flash-ctrl") return CheckFlash(mode == "check-flash-ctrl");
    if (mode == "update") g_mode = Mode::Update;
    else if (mode == "update-ctrl") g_mode = Mode::UpdateWithCtrl;
    else if (mode == "check-page") g_mode = Mode::CheckPage;
    else {
        std::fprintf(stderr, "usage: sheet_driver update|update-ctrl|check-page|check-flash|check-flash-ctrl\n");
        return 2;
    }
    // WinMain runs on this thread, so this thread is the GUI thread whose input state the driver
    // shares.
    g_gui_thread = GetCurrentThreadId();
    HANDLE driver = CreateThread(nullptr, 0, Drive, nullptr, 0, nullptr);
    Expect(driver != nullptr, "cannot start the driver thread");
    // WinMain returns only after the sheet, and the notice if one is shown, have closed.
    const int result = WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWNORMAL);
    // A driver thread still running here means a step never finished, and that fails the run
    // instead of hanging it.
    Expect(WaitForSingleObject(driver, kStepTimeoutMs) == WAIT_OBJECT_0, "the driver thread did not finish");
    CloseHandle(driver);
    Expect(result == 0, "WinMain gave " + std::to_string(result));
    std::printf("sheet_driver: %s passed\n", mode.c_str());
    return 0;
}
