// The stand-in's window records and the dialog-control and keyboard calls served from them.
#include <memory>

#include "platform/host/stand_in.h"

namespace host {

namespace {

std::vector<std::unique_ptr<Window>> g_windows;
bool g_ctrl_held = false;
bool g_recording = true;

}  // namespace

void Reset() {
    g_windows.clear();
    g_ctrl_held = false;
    g_recording = true;
}

HWND CreateWindowRecord(const std::vector<Control>& controls) {
    auto w = std::make_unique<Window>();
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

void SetCtrlHeld(bool held) { g_ctrl_held = held; }
void SetRecording(bool on) { g_recording = on; }

}  // namespace host

extern "C" {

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

SHORT WINAPI GetKeyState(int nVirtKey) {
    // High-order bit: held; low-order bit: toggled, which the tool ignores.
    if (nVirtKey == VK_CONTROL && host::g_ctrl_held) return static_cast<SHORT>(0x8001);
    return 0x0001;
}

}  // extern "C"
