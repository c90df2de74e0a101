// The driver requests, their buffers, the device-open convention that every device operation
// follows, and the two device-information queries.
#pragma once

#include <cstdint>

#include "platform/win32.h"

constexpr DWORD IOCTL_DEVICE_INFO = CTL_CODE(FILE_DEVICE_UNKNOWN, 0x803, METHOD_BUFFERED, FILE_READ_ACCESS);
constexpr DWORD IOCTL_FLASH_ERASE_SECTOR = CTL_CODE(FILE_DEVICE_UNKNOWN, 0x80C, METHOD_BUFFERED, FILE_READ_ACCESS);
constexpr DWORD IOCTL_FLASH_WRITE_PAGE = CTL_CODE(FILE_DEVICE_UNKNOWN, 0x80D, METHOD_BUFFERED, FILE_READ_ACCESS);
constexpr DWORD IOCTL_FLASH_READ_PAGE = CTL_CODE(FILE_DEVICE_UNKNOWN, 0x80E, METHOD_BUFFERED, FILE_READ_ACCESS);
static_assert(IOCTL_DEVICE_INFO == 0x22600C, "device information request code");
static_assert(IOCTL_FLASH_ERASE_SECTOR == 0x226030, "erase request code");
static_assert(IOCTL_FLASH_WRITE_PAGE == 0x226034, "page write request code");
static_assert(IOCTL_FLASH_READ_PAGE == 0x226038, "page read request code");

constexpr int DEVICE_INFO_WORDS = 56;
constexpr int DEVICE_INFO_REVISION_WORD = 2;
constexpr int DEVICE_INFO_NUMBER_WORD = 6;

// The reply of IOCTL_DEVICE_INFO: 56 little-endian words.
struct DeviceInfo {
    std::uint32_t word[DEVICE_INFO_WORDS];
};
static_assert(sizeof(DeviceInfo) == 224, "DeviceInfo is 224 bytes");

// A page number (write request) or a head (read reply), then the page's 256 data bytes.
struct PageBuffer {
    std::uint32_t number;
    std::uint8_t data[256];
};
static_assert(sizeof(PageBuffer) == 260, "PageBuffer is 260 bytes");

// Opens an interface by its path for reading only, without sharing; INVALID_HANDLE_VALUE on failure.
HANDLE OpenDevice(const char* path);

// Sends one request on an open handle: 1 when the driver completed it, 0 when the handle is
// invalid (nothing sent) or the request failed.
int DeviceRequest(HANDLE handle, DWORD code, void* input, DWORD input_length, void* output, DWORD output_length);

// The single requests of the flash, each on an open handle, with the buffer lengths the driver expects.
int RequestEraseSector(HANDLE handle, std::uint32_t sector);
int RequestWritePage(HANDLE handle, PageBuffer* page);
// The reply is read into *reply; the caller fills it with a marker first where unread bytes matter.
int RequestReadPage(HANDLE handle, std::uint32_t page, PageBuffer* reply);

// Word 2 (running revision) and word 6 (device number) of the interface's DeviceInfo, or -1
// when the interface gives no answer or the word reads 0xFFFFFFFF.
std::int32_t ReadFirmwareRevision(const char* path);
std::int32_t ReadDeviceNumber(const char* path);
