// The update of one region with its status texts, and the whole update sequence of an interface.
#pragma once

#include <cstdint>

#include "flash/geometry.h"
#include "platform/win32.h"

// Set whenever a region verifies without errors; never cleared.
extern int UpdateVerified;

// 0 when the region was erased, read blank, programmed and verified; else the failing count.
std::int32_t UpdateRegion(HWND page, std::uint32_t device_index, ImageKind kind);
void RunUpdate(HWND page, std::uint32_t device_index);
