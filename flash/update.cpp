// The update of one region with its status texts, and the update sequence of one interface:
// the fallback decision, the regions in flash order, and the version stamps of the Solvane KMZ.
#include "flash/update.h"

#include <cstdio>

#include "device/device_table.h"
#include "flash/images/image_store.h"
#include "flash/page_controls.h"
#include "flash/region_passes.h"
#include "flash/stamps.h"

int UpdateVerified = 0;

namespace {

constexpr int STATUS_BUFFER_SIZE = 256;

// Status texts by ImageKind: main, fallback, DSP, FireWire.
const char* const EraseText[4] = {"Erasing..", "Erasing fallback..", "Erasing dsp firmware..", "Erasing firewire.."};
const char* const BlankCheckText[4] = {"Blank check..", "Blank check fallback..", "Blank check dsp firmware..",
                                       "Blank check firewire.."};
const char* const ProgramText[4] = {"Programming..", "Programming fallback..", "Programming dsp firmware..",
                                    "Programming firewire.."};
const char* const VerifyText[4] = {"Verify..", "Verify fallback..", "Verify dsp firmware..", "Verify firewire.."};
const char* const VerifyFailedFormat[4] = {"Verify failed, %d errors", "Verify fallback, %d errors",
                                           "Verify dsp firmware, %d errors", "Verify firewire, %d errors"};
const char BLANK_CHECK_FAILED_TEXT[] = "Blank check failed, please try again";
const char VERIFY_OK_TEXT[] = "Verify ok";

void ShowStatus(HWND page, char (&status)[STATUS_BUFFER_SIZE]) {
    SendDlgItemMessageA(page, IDC_STATUS, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(status));
}

void SetStatus(HWND page, char (&status)[STATUS_BUFFER_SIZE], const char* text) {
    std::snprintf(status, sizeof status, "%s", text);
    ShowStatus(page, status);
}

}  // namespace

std::int32_t UpdateRegion(HWND page, std::uint32_t device_index, ImageKind kind) {
    const char* path = DeviceTable.path[device_index];
    char status[STATUS_BUFFER_SIZE];

    SetStatus(page, status, EraseText[kind]);
    EraseRegion(page, path, kind, device_index);

    SetStatus(page, status, BlankCheckText[kind]);
    std::int32_t r = BlankCheckRegion(page, path, kind, device_index);
    if (r != 0) {
        // The region stays erased and unprogrammed; the user starts the next attempt.
        SetStatus(page, status, BLANK_CHECK_FAILED_TEXT);
        return r;
    }

    SetStatus(page, status, ProgramText[kind]);
    ProgramRegion(page, path, kind, device_index);

    SetStatus(page, status, VerifyText[kind]);
    r = VerifyRegion(page, path, kind, device_index);
    if (r == 0) {
        SetStatus(page, status, VERIFY_OK_TEXT);
        UpdateVerified = 1;
    } else {
        std::snprintf(status, sizeof status, VerifyFailedFormat[kind], r);
        ShowStatus(page, status);
    }
    return r;
}

void RunUpdate(HWND page, std::uint32_t device_index) {
    // Ctrl counts as it is when the update starts, before the interface is touched.
    const int ctrl_held = GetKeyState(VK_CONTROL) < 0;
    const char* path = DeviceTable.path[device_index];
    const DeviceModel model = DeviceTable.model[device_index];

    int rewrite_fallback = 0;
    if (IsFallbackBlank(path)) {
        rewrite_fallback = 1;
    } else if (ctrl_held) {
        rewrite_fallback = 1;
    } else {
        // The Solvane ZQ's fallback has no MultiBoot header, so the test says nothing about it.
        const int corrupt = IsFallbackCorrupt(path);
        rewrite_fallback = corrupt && (model == MODEL_PELLORO || model == MODEL_KMZ);
    }

    std::int32_t r = 0;
    if (rewrite_fallback) {
        r = UpdateRegion(page, device_index, IMAGE_FALLBACK);
        if (r == 0) {
            r = UpdateRegion(page, device_index, IMAGE_MAIN);
        } else {
            // The next update rewrites the fallback only when page 0 reads blank or corrupt. A failed
            // fallback can still hold an intact-looking page 0 (its first erase failed, or the first
            // page was written and another page was not), so it is erased again: the region then reads
            // as an unfinished fallback, whatever the next update's Ctrl state.
            EraseRegion(page, path, IMAGE_FALLBACK, device_index);
        }
    } else {
        r = UpdateRegion(page, device_index, IMAGE_MAIN);
    }
    if (model != MODEL_KMZ) return;

    // A stamp claims the firmware of its region: it is written only onto a region that has just
    // been erased and verified, never onto old or unprogrammed content.
    if (r != 0) return;
    if (UpdateRegion(page, device_index, IMAGE_DSP) != 0) return;
    WriteVersionStamp(path, DSP_STAMP_ADDRESS, ToolVersions.dsp);
    if (UpdateRegion(page, device_index, IMAGE_FIREWIRE) != 0) return;
    WriteVersionStamp(path, FIREWIRE_STAMP_ADDRESS, ToolVersions.firewire);
}
