// WinMain, the page records and the sheet header: two enumerations, one titled page per interface,
// the modal sheet, then the notice that the interfaces must be powered off.
#include "ui/entry_function.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "device/device_table.h"
#include "device/driver_requests.h"
#include "flash/update.h"
#include "ui/device_page.h"
#include "ui/resources/resource.h"

std::uint32_t PageCount = 0;

namespace {

constexpr int PAGE_TITLE_SIZE = 32;
constexpr int CAPTION_SIZE = 256;

// The page record and sheet header forms the program fills: up to the activation context, and up
// to the header bitmap.
constexpr DWORD PAGE_RECORD_SIZE = offsetof(PROPSHEETPAGEA, hActCtx) + sizeof(HANDLE);
constexpr DWORD SHEET_HEADER_SIZE = offsetof(PROPSHEETHEADERA, hbmHeader) + sizeof(HBITMAP);

#if defined(_WIN32) && !defined(_WIN64)
static_assert(PAGE_RECORD_SIZE == 52, "page record of a 32-bit build");
static_assert(SHEET_HEADER_SIZE == 52, "sheet header of a 32-bit build");
// The SetupAPI records the discovery passes with their sizes as cbSize.
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == 28 &&
                  offsetof(SP_DEVICE_INTERFACE_DATA, Reserved) + sizeof(ULONG_PTR) == 28,
              "interface data of a 32-bit build");
static_assert(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) == 5 &&
                  offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + sizeof(CHAR) == 5,
              "interface detail of a 32-bit build");
#endif

// Page titles by DeviceModel, filled with the device number plus one.
const char* const PageTitleFormat[MODEL_COUNT] = {"Solvane ZQ(%d)", "Pelloro (%d)", "Solvane KMZ(%d)"};
// wsprintfA is unbounded: the longest title, with the widest number, must fit its buffer.
static_assert(sizeof("Solvane KMZ(-2147483648)") <= PAGE_TITLE_SIZE, "page titles fit their buffers");

const char SHEET_CAPTION[] = "Dorvik USB Flash Update Tool";
const char NOTICE_TEXT[] = "Power off the Solvane\nfor the update to become active.";
const char NOTICE_CAPTION[] = "Solvane Flash Update Tool";

}  // namespace

void InitDevicePage(PROPSHEETPAGEA* page, WORD template_id, const char* title, DLGPROC procedure,
                    HINSTANCE instance, LPARAM value) {
    std::memset(page, 0, sizeof *page);
    page->dwSize = PAGE_RECORD_SIZE;
    page->dwFlags = PSP_USETITLE;
    page->hInstance = instance;
    page->pszTemplate = MAKEINTRESOURCEA(template_id);
    page->hIcon = nullptr;
    page->pszTitle = title;
    page->pfnDlgProc = procedure;
    page->lParam = value;
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int) {
    if (AnyDevicePresent() == 0) return 0;
    PageCount = static_cast<std::uint32_t>(CountDevices());
    if (PageCount - 1u > MAX_DEVICES - 1u) return 0;

    // The sheet is modal, so records on this stack outlive it.
    PROPSHEETPAGEA pages[MAX_DEVICES];
    char titles[MAX_DEVICES][PAGE_TITLE_SIZE];
    char caption[CAPTION_SIZE];
    PROPSHEETHEADERA header;

    for (std::uint32_t i = 0; i < PageCount; ++i) {
        const std::int32_t number = ReadDeviceNumber(DeviceTable.path[i]);
        const std::int32_t shown = static_cast<std::int32_t>(static_cast<std::uint32_t>(number) + 1u);
        wsprintfA(titles[i], PageTitleFormat[DeviceTable.model[i]], static_cast<int>(shown));
        InitDevicePage(&pages[i], IDD_DEVICE_PAGE, titles[i], DevicePageProc, hInstance, static_cast<LPARAM>(i));
    }

    std::memset(&header, 0, sizeof header);
    header.dwSize = SHEET_HEADER_SIZE;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    header.hwndParent = nullptr;
    std::snprintf(caption, sizeof caption, "%s", SHEET_CAPTION);
    header.pszCaption = caption;
    header.nPages = PageCount;
    header.nStartPage = 0;
    header.ppsp = pages;
    PropertySheetA(&header);

    if (UpdateVerified) MessageBoxA(nullptr, NOTICE_TEXT, NOTICE_CAPTION, MB_ICONINFORMATION);
    return 0;
}
