// PropertySheetA and MessageBoxA of the stand-in. The sheet validates and copies its header and
// page records as the platform does, creates a page when it is first selected (the start page when
// the sheet opens), sends it WM_INITDIALOG with the sheet's copy of its record and the sheet's
// notifications, and plays the test's script of user actions until the sheet is closed.
#include "platform/host/property_sheet.h"

#include <cstddef>
#include <cstring>

#include "platform/host/resource_file.h"
#include "platform/host/stand_in.h"

namespace host {

namespace {

constexpr std::uint16_t kDialogType = 5;  // RT_DIALOG
constexpr DWORD kHeaderFirstSize = offsetof(PROPSHEETHEADERA, pfnCallback) + sizeof(PFNPROPSHEETCALLBACK);
constexpr DWORD kPageFirstSize = offsetof(PROPSHEETPAGEA, pcRefParent) + sizeof(UINT*);
constexpr UINT kMaxPages = 100;

std::vector<SheetStep> g_script;
std::vector<SheetRecord> g_sheets;
std::vector<MessageBoxRecord> g_boxes;
bool g_sheet_open = false;

void Notify(HWND sheet, const SheetRecord& r, std::size_t page, UINT code) {
    if (r.windows[page] == nullptr) return;
    PSHNOTIFY n{};
    n.hdr.hwndFrom = sheet;
    n.hdr.idFrom = 0;
    n.hdr.code = code;
    r.pages[page].pfnDlgProc(r.windows[page], WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

// Creates the page from its template and starts it; false when the template cannot be found.
bool CreatePage(SheetRecord& r, std::size_t page) {
    const PROPSHEETPAGEA& p = r.pages[page];
    if ((p.dwFlags & PSP_DLGINDIRECT) || !IS_INTRESOURCE(p.pszTemplate)) return false;
    const ResourceEntry* res =
        FindProgramResource(kDialogType, static_cast<std::uint16_t>(reinterpret_cast<ULONG_PTR>(p.pszTemplate)));
    if (res == nullptr) return false;
    const DialogTemplate dialog = ParseDialogTemplate(res->data);
    if (!dialog.ok || p.pfnDlgProc == nullptr) return false;
    r.windows[page] = CreateDialogWindow(dialog);
    if (!(p.dwFlags & PSP_USETITLE)) r.titles[page] = dialog.caption.name;
    r.events.push_back("create " + std::to_string(page));
    p.pfnDlgProc(r.windows[page], WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&r.pages[page]));
    return true;
}

}  // namespace

void SetSheetScript(std::vector<SheetStep> steps) { g_script = std::move(steps); }
const std::vector<SheetRecord>& Sheets() { return g_sheets; }
const std::vector<MessageBoxRecord>& MessageBoxes() { return g_boxes; }

HWND CreateDialogWindow(const DialogTemplate& dialog) {
    std::vector<Control> controls;
    for (const DialogItem& item : dialog.items) {
        Control c;
        c.id = static_cast<std::int16_t>(item.id);
        c.cls = item.cls.kind == TemplateName::Number ? PredefinedClassName(item.cls.number) : item.cls.name;
        c.text = item.text.kind == TemplateName::Name ? item.text.name : "";
        c.visible = (item.style & WS_VISIBLE) != 0;
        controls.push_back(c);
    }
    return CreateWindowRecord(controls);
}

void ResetSheets() {
    g_script.clear();
    g_sheets.clear();
    g_boxes.clear();
    g_sheet_open = false;
}

}  // namespace host

extern "C" {

INT_PTR WINAPI PropertySheetA(LPCPROPSHEETHEADERA header) {
    using namespace host;
    g_sheets.emplace_back();
    SheetRecord& r = g_sheets.back();
    std::vector<SheetStep> script = std::move(g_script);
    g_script.clear();
    r.result = -1;

    if (header == nullptr || header->dwSize < kHeaderFirstSize || header->dwSize > sizeof(PROPSHEETHEADERA)) return -1;
    std::memcpy(&r.header, header, header->dwSize);
    // Only arrays of page records are served; page handles are not.
    if (!(r.header.dwFlags & PSH_PROPSHEETPAGE) || r.header.ppsp == nullptr) return -1;
    if (r.header.nPages == 0 || r.header.nPages > kMaxPages) return -1;

    // Each record is as long as its own dwSize says, and the next one follows it.
    const unsigned char* at = reinterpret_cast<const unsigned char*>(r.header.ppsp);
    for (UINT i = 0; i < r.header.nPages; ++i) {
        const PROPSHEETPAGEA* given = reinterpret_cast<const PROPSHEETPAGEA*>(at);
        if (given->dwSize < kPageFirstSize || given->dwSize > sizeof(PROPSHEETPAGEA)) return -1;
        PROPSHEETPAGEA copy{};
        std::memcpy(&copy, given, given->dwSize);
        r.pages.push_back(copy);
        r.titles.push_back((copy.dwFlags & PSP_USETITLE) && copy.pszTitle != nullptr ? copy.pszTitle : "");
        at += given->dwSize;
    }
    r.windows.assign(r.pages.size(), nullptr);
    if (r.header.pszCaption != nullptr && !IS_INTRESOURCE(r.header.pszCaption)) r.caption = r.header.pszCaption;

    HWND sheet = CreateWindowRecord({});
    std::size_t current = r.header.nStartPage < r.header.nPages ? r.header.nStartPage : 0;
    if (!CreatePage(r, current)) return -1;
    g_sheet_open = true;
    Notify(sheet, r, current, PSN_SETACTIVE);

    SheetAction closed = SheetAction::CloseBox;
    for (const SheetStep& step : script) {
        bool done = false;
        switch (step.action) {
            case SheetAction::SelectPage: {
                if (step.page < 0 || static_cast<std::size_t>(step.page) >= r.pages.size()) break;
                Notify(sheet, r, current, PSN_KILLACTIVE);
                current = static_cast<std::size_t>(step.page);
                r.events.push_back("select " + std::to_string(current));
                if (r.windows[current] == nullptr && !CreatePage(r, current)) break;
                Notify(sheet, r, current, PSN_SETACTIVE);
                break;
            }
            case SheetAction::PressUpdate:
            case SheetAction::PressUpdateWithCtrl: {
                const bool ctrl = step.action == SheetAction::PressUpdateWithCtrl;
                HWND page = r.windows[current];
                if (page == nullptr) break;
                r.events.push_back("update " + std::to_string(current) + (ctrl ? " ctrl" : ""));
                SetCtrlHeld(ctrl);
                r.pages[current].pfnDlgProc(page, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                                            reinterpret_cast<LPARAM>(GetDlgItem(page, IDOK)));
                SetCtrlHeld(false);
                break;
            }
            case SheetAction::Run:
                if (step.run) step.run();
                break;
            case SheetAction::CloseOk:
            case SheetAction::CloseCancel:
            case SheetAction::CloseBox:
                closed = step.action;
                done = true;
                break;
        }
        if (done) break;
    }

    // OK leaves the current page and applies every created page; Cancel and the close box ask the
    // current page and reset every created page.
    if (closed == SheetAction::CloseOk) {
        Notify(sheet, r, current, PSN_KILLACTIVE);
        for (std::size_t i = 0; i < r.pages.size(); ++i) Notify(sheet, r, i, PSN_APPLY);
    } else {
        Notify(sheet, r, current, PSN_QUERYCANCEL);
        for (std::size_t i = 0; i < r.pages.size(); ++i) Notify(sheet, r, i, PSN_RESET);
    }
    r.events.push_back(closed == SheetAction::CloseOk ? "close ok" : closed == SheetAction::CloseCancel ? "close cancel" : "close box");
    g_sheet_open = false;
    // A sheet closed with OK reports success; Cancel and the close box report 0.
    r.result = closed == SheetAction::CloseOk ? 1 : 0;
    return r.result;
}

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    host::g_boxes.push_back({hWnd, lpText != nullptr ? lpText : "", lpCaption != nullptr ? lpCaption : "", uType,
                             host::g_sheet_open});
    return IDOK;
}

}  // extern "C"
