// The stand-in's window records and the dialog-control, window and keyboard calls served from them.
#include <memory>

#include "platform/host/stand_in.h"
#include "platform/host/property_sheet.h"

namespace host {

namespace {

// Each Window is owned through a unique_ptr, so it stays at one address, which is its HWND, while
// the vector grows; Reset frees the windows, and after that the old handles match no record.
std::vector<std::unique_ptr<Window>> g_windows;
bool g_ctrl_held = false;
// When this is off, SendDlgItemMessageA keeps nothing and returns 0, and ShowWindow still sets
// visibility but logs no call.
bool g_recording = true;
std::vector<ShowCall> g_show_calls;

// A control's window handle is the address of its record, which stays put while its window lives.
Control* ControlOfHandle(HWND hwnd, HWND* window) {
    // Walks every control of every window; the first address that matches wins and also gives its
    // window.
    for (const auto& w : g_windows)
        for (Control& c : w->controls)
            if (reinterpret_cast<HWND>(&c) == hwnd) {
                *window = reinterpret_cast<HWND>(w.get());
                return &c;
            }
    return nullptr;
}

}  // namespace

void Reset() {
    g_windows.clear();
    g_ctrl_held = false;
    g_recording = true;
    g_show_calls.clear();
    ResetSheets();
}

HWND CreateWindowRecord(const std::vector<Control>& controls) {
    auto w = std::make_unique<Window>();
    // The controls are copied into the record, so later changes to the caller's vector do not
    // reach it.
    w->controls = controls;
    g_windows.push_back(std::move(w));
    return reinterpret_cast<HWND>(g_windows.back().get());
}

Window* WindowOf(HWND hwnd) {
    for (const auto& w : g_windows)
        if (reinterpret_cast<HWND>(w.get()) == hwnd) return w.get();
    return nullptr;
}

Control* ControlOf(HWND hwnd, int id) {
    Window* w = WindowOf(hwnd);
    if (w == nullptr) return nullptr;
    for (Control& c : w->controls)
        if (c.id == id) return &c;
    return nullptr;
}

std::vector<std::string> TextsOf(HWND hwnd, int id) {
    std::vector<std::string> out;
    if (Control* c = ControlOf(hwnd, id))
        for (const Message& m : c->messages)
            if (m.msg == WM_SETTEXT) out.push_back(m.text);
    return out;
}

std::vector<int> PositionsOf(HWND hwnd, int id) {
    std::vector<int> out;
    if (Control* c = ControlOf(hwnd, id))
        for (const Message& m : c->messages)
            if (m.msg == PBM_SETPOS) out.push_back(static_cast<int>(m.wparam));
    return out;
}

const std::vector<ShowCall>& ShowCalls() { return g_show_calls; }

void SetCtrlHeld(bool held) { g_ctrl_held = held; }
void SetRecording(bool on) { g_recording = on; }

}  // namespace host

extern "C" {

// An unknown window or id is ignored and gives 0. WM_SETTEXT stores the text (empty for a zero
// lParam), logs it and gives TRUE. PBM_SETPOS stores the position, logs it and gives the previous
// position. Any other message is only logged and gives 0.
LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (!host::g_recording) return 0;
    host::Control* c = host::ControlOf(hDlg, nIDDlgItem);
    if (c == nullptr) return 0;
    host::Message m{Msg, wParam, lParam, {}};
    if (Msg == WM_SETTEXT) {
        m.text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
        c->text = m.text;
    } else if (Msg == PBM_SETPOS) {
        int previous = c->position;
        c->position = static_cast<int>(wParam);
        c->messages.push_back(m);
        return previous;
    }
    c->messages.push_back(m);
    return Msg == WM_SETTEXT ? TRUE : 0;
}

// The handle is the control record's address, or null when the window has no control with that id,
// and ShowWindow then rejects the null.
HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
    return reinterpret_cast<HWND>(host::ControlOf(hDlg, nIDDlgItem));
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
    HWND window = nullptr;
    host::Control* c = host::ControlOfHandle(hWnd, &window);
    if (c == nullptr) return FALSE;
    const bool was_visible = c->visible;
    // Any command other than SW_HIDE shows the control.
    c->visible = nCmdShow != SW_HIDE;
    if (host::g_recording) host::g_show_calls.push_back({window, c->id, nCmdShow});
    // Gives the visibility from before the call.
    return was_visible ? TRUE : FALSE;
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex) {
    host::Window* w = host::WindowOf(hWnd);
    // Only the DWLP_USER slot is kept; reading any other index gives 0, and setting it is ignored
    // and gives 0.
    if (w == nullptr || nIndex != DWLP_USER) return 0;
    return w->user;
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    host::Window* w = host::WindowOf(hWnd);
    if (w == nullptr || nIndex != DWLP_USER) return 0;
    const LONG_PTR previous = w->user;
    w->user = dwNewLong;
    return previous;
}

SHORT WINAPI GetKeyState(int nVirtKey) {
    // High-order bit: held; low-order bit: toggled, which the tool ignores.
    if (nVirtKey == VK_CONTROL && host::g_ctrl_held) return static_cast<SHORT>(0x8001);
    // When Ctrl is not held, or for any other key, only the low bit is set, so a test of the sign
    // or of 0x8000 finds the key up.
    return 0x0001;
}

}  // extern "C"
