// The stand-in's property sheet and message box: PropertySheetA builds pages from the program's
// dialog template and plays the user's actions a test hands it; both record what they were given.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/host/dialog_template.h"
#include "platform/win32.h"

namespace host {

enum class SheetAction {
    SelectPage,           // select the tab `page`, creating its page the first time
    PressUpdate,          // the current page's "Update" button (id 1), Ctrl not held
    PressUpdateWithCtrl,  // ... with Ctrl held while the page handles it
    CloseOk,
    CloseCancel,
    CloseBox,
    Run,                  // calls `run` while the sheet is open (an interface unplugged, a fault armed)
};

struct SheetStep {
    SheetAction action;
    int page = 0;
    std::function<void()> run = nullptr;
};

// What one PropertySheetA call was given and did.
struct SheetRecord {
    PROPSHEETHEADERA header{};           // dwSize bytes as given, the rest zero
    std::vector<PROPSHEETPAGEA> pages;   // each record as given (its dwSize bytes), the sheet's copies
    std::vector<HWND> windows;           // page windows by page; nullptr for a page never created
    std::vector<std::string> titles;     // the tab titles
    std::string caption;
    // "create k", "select k", "update k", "update k ctrl", "close ok", "close cancel", "close box".
    std::vector<std::string> events;
    INT_PTR result = 0;
};

struct MessageBoxRecord {
    HWND owner;
    std::string text;
    std::string caption;
    UINT style;
    bool while_sheet_open;
};

// The actions of the next sheet, in order; when they run out the user closes it with the close box.
void SetSheetScript(std::vector<SheetStep> steps);
const std::vector<SheetRecord>& Sheets();
const std::vector<MessageBoxRecord>& MessageBoxes();
// A window with the template's controls (ids as signed 16-bit numbers, predefined classes by name),
// as the sheet creates a page.
HWND CreateDialogWindow(const DialogTemplate& dialog);
// Forgets the sheets, the script and the message boxes (host::Reset does this too).
void ResetSheets();

}  // namespace host
