// The Linux stand-in's windows, as small records a test can inspect: each window has controls by
// id with their text, visibility, class and the messages they received, and a user slot.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

namespace host {

struct Message {
    UINT msg;
    WPARAM wparam;
    LPARAM lparam;
    std::string text;  // the text of a WM_SETTEXT
};

struct Control {
    int id = 0;
    std::string cls;
    std::string text;
    bool visible = true;
    int position = 0;  // a progress bar's position
    std::vector<Message> messages;
};

struct Window {
    std::vector<Control> controls;
    LONG_PTR user = 0;  // DWL_USER
};

// A ShowWindow call on a control of a window.
struct ShowCall {
    HWND window;
    int id;
    int command;  // SW_SHOW or SW_HIDE
};

// Forgets every window, the Ctrl state, the sheets and message boxes, and turns recording back on.
void Reset();
// A window with the given controls (ids and classes); gives its handle.
HWND CreateWindowRecord(const std::vector<Control>& controls);
Window* WindowOf(HWND hwnd);
Control* ControlOf(HWND hwnd, int id);
// Texts set on one control with WM_SETTEXT, in order.
std::vector<std::string> TextsOf(HWND hwnd, int id);
// Positions sent to one control with PBM_SETPOS, in order.
std::vector<int> PositionsOf(HWND hwnd, int id);
// Every ShowWindow call on a control since the last Reset, in order.
const std::vector<ShowCall>& ShowCalls();

// What GetKeyState(VK_CONTROL) reports.
void SetCtrlHeld(bool held);
// Whether control messages are kept at all (a benchmark turns them off).
void SetRecording(bool on);

}  // namespace host
