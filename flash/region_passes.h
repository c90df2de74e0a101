// The four passes over one flash region (erase, blank check, program first page last, verify)
// and the progress bar they drive.
#pragma once

#include <cstdint>

#include "flash/geometry.h"
#include "platform/win32.h"

// The last position sent to any page's progress bar.
extern std::int32_t LastProgress;

void SetProgress(HWND page, std::int32_t position);
void EraseRegion(HWND page, const char* path, ImageKind kind, std::uint32_t device_index);
// Count of region bytes that did not read 0xFF; 0 when the region is blank.
std::int32_t BlankCheckRegion(HWND page, const char* path, ImageKind kind, std::uint32_t device_index);
void ProgramRegion(HWND page, const char* path, ImageKind kind, std::uint32_t device_index);
// Count of bytes that differ from the image; 0 when the region verified.
std::int32_t VerifyRegion(HWND page, const char* path, ImageKind kind, std::uint32_t device_index);
