// The device page: one page of the sheet per interface, showing the carried and running versions
// with a status, and running the update of its interface from its "Update" button.
#pragma once

#include "platform/win32.h"

INT_PTR CALLBACK DevicePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
