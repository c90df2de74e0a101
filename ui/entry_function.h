// The program's start and end: WinMain builds one sheet page per interface found, shows the sheet
// and, once it has closed, the power-off notice when an update verified.
#pragma once

#include <cstdint>

#include "platform/win32.h"

// The number of pages: the count of the second enumeration at start, written once.
extern std::uint32_t PageCount;

void InitDevicePage(PROPSHEETPAGEA* page, WORD template_id, const char* title, DLGPROC procedure,
                    HINSTANCE instance, LPARAM value);
