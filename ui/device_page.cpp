// The device page's dialog procedure: page start (versions, revision, stamps, status) and the
// "Update" command. The page's only state is its device index in the window's user slot.
#include "ui/device_page.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "device/device_table.h"
#include "device/driver_requests.h"
#include "flash/images/image_store.h"
#include "flash/stamps.h"
#include "flash/update.h"
#include "ui/resources/resource.h"

namespace {

constexpr int TEXT_BUFFER_SIZE = 256;
constexpr std::uint32_t NO_VALUE = 0xFFFFFFFFu;

const char UP_TO_DATE_TEXT[] = "Up-to-date";
const char NOT_UPDATED_TEXT[] = "Not updated";
const char FALLBACK_CORRUPT_TEXT[] = "Fallback corrupt, please reprogram";

// The controls only the Solvane KMZ page shows, in the order they are shown or hidden.
const int KmzOnlyControls[4] = {IDC_FIREWIRE_REVISION, IDC_DSP_VERSION, IDC_FIREWIRE_LABEL, IDC_DSP_LABEL};

// The interface path each page found at its index when it started (one page per index). An update
// enumerates again, and the index may then name another interface, which must not be updated from
// this page; the page's own interface, even on a stale entry, is.
char PageInterfacePath[MAX_DEVICES][DEVICE_PATH_SIZE];

void SetControlText(HWND page, int id, char (&text)[TEXT_BUFFER_SIZE]) {
    SendDlgItemMessageA(page, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

// Versions compare as unsigned numbers; all ones (no answer, or an erased stamp) is never current.
int IsBehind(std::uint32_t value, std::uint32_t version) { return value < version || value == NO_VALUE; }

const char* PageStatus(const char* path, DeviceModel model, std::uint32_t revision, std::uint32_t dsp_stamp,
                       std::uint32_t firewire_stamp) {
    if (model != MODEL_ZQ && IsFallbackCorrupt(path)) return FALLBACK_CORRUPT_TEXT;
    if (IsBehind(revision, ToolVersions.main[model])) return NOT_UPDATED_TEXT;
    if (model == MODEL_KMZ &&
        (IsBehind(dsp_stamp, ToolVersions.dsp) || IsBehind(firewire_stamp, ToolVersions.firewire)))
        return NOT_UPDATED_TEXT;
    return UP_TO_DATE_TEXT;
}

void StartPage(HWND page, const PROPSHEETPAGEA* entry) {
    const LPARAM index = entry->lParam;
    SetWindowLongPtrA(page, DWLP_USER, index);
    const char* path = DeviceTable.path[index];
    const DeviceModel model = DeviceTable.model[index];
    std::memcpy(PageInterfacePath[index], path, DEVICE_PATH_SIZE);

    // Every text below fits: the longest is 34 characters, a signed 32-bit decimal 11.
    char text[TEXT_BUFFER_SIZE];
    if (model == MODEL_KMZ)
        wsprintfA(text, "USB %d, Firewire %d, DSP %d", static_cast<int>(ToolVersions.main[model]),
                  static_cast<int>(ToolVersions.firewire), static_cast<int>(ToolVersions.dsp));
    else
        wsprintfA(text, "%d", static_cast<int>(ToolVersions.main[model]));
    SetControlText(page, IDC_NEW_REVISION, text);

    std::uint32_t dsp_stamp = 0;
    std::uint32_t firewire_stamp = 0;
    if (model == MODEL_KMZ) {
        dsp_stamp = ReadVersionStamp(path, DSP_STAMP_ADDRESS);
        firewire_stamp = ReadVersionStamp(path, FIREWIRE_STAMP_ADDRESS);
        for (int id : KmzOnlyControls) ShowWindow(GetDlgItem(page, id), SW_SHOW);
        wsprintfA(text, "%d", static_cast<int>(firewire_stamp));
        SetControlText(page, IDC_FIREWIRE_REVISION, text);
        wsprintfA(text, "%d", static_cast<int>(dsp_stamp));
        SetControlText(page, IDC_DSP_VERSION, text);
    } else {
        for (int id : KmzOnlyControls) ShowWindow(GetDlgItem(page, id), SW_HIDE);
    }

    const std::int32_t revision = ReadFirmwareRevision(path);
    if (revision == -1)
        std::snprintf(text, sizeof text, "n.a.");
    else
        std::snprintf(text, sizeof text, "%d", revision);
    SetControlText(page, IDC_CURRENT_REVISION, text);

    std::snprintf(text, sizeof text, "%s",
                  PageStatus(path, model, static_cast<std::uint32_t>(revision), dsp_stamp, firewire_stamp));
    SetControlText(page, IDC_STATUS, text);
}

void UpdateCommand(HWND page, LONG_PTR index) {
    if (!AnyDevicePresent()) return;
    if (std::strncmp(DeviceTable.path[index], PageInterfacePath[index], DEVICE_PATH_SIZE) != 0) return;
    RunUpdate(page, static_cast<std::uint32_t>(index));
}

}  // namespace

INT_PTR CALLBACK DevicePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    const LONG_PTR index = GetWindowLongPtrA(page, DWLP_USER);
    switch (message) {
        case WM_INITDIALOG:
            StartPage(page, reinterpret_cast<const PROPSHEETPAGEA*>(lParam));
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) UpdateCommand(page, index);
            return FALSE;
    }
    return FALSE;
}
