// Every request to the driver goes through here: the open convention, DeviceRequest, and the
// device-information queries.
#include "device/driver_requests.h"

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "driver numbers are little-endian words in memory");

HANDLE OpenDevice(const char* path) {
    // Share mode 0 makes any second open of the same interface fail while this handle is held, so
    // every caller closes its handle before the next open.
    return CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

int DeviceRequest(HANDLE handle, DWORD code, void* input, DWORD input_length, void* output, DWORD output_length) {
    if (handle == INVALID_HANDLE_VALUE) return 0;
    DWORD returned = 0;
    // The returned byte count is dropped, so a reply shorter than output_length still gives 1;
    // only bytes the caller prefilled reveal it.
    return DeviceIoControl(handle, code, input, input_length, output, output_length, &returned, nullptr) ? 1 : 0;
}

int RequestEraseSector(HANDLE handle, std::uint32_t sector) {
    std::uint32_t reply = 0;
    // The driver's reply word is read and ignored; only whether the request completed counts.
    return DeviceRequest(handle, IOCTL_FLASH_ERASE_SECTOR, &sector, sizeof sector, &reply, sizeof reply);
}

int RequestWritePage(HANDLE handle, PageBuffer* page) {
    std::uint32_t reply = 0;
    return DeviceRequest(handle, IOCTL_FLASH_WRITE_PAGE, page, sizeof *page, &reply, sizeof reply);
}

int RequestReadPage(HANDLE handle, std::uint32_t page, PageBuffer* reply) {
    return DeviceRequest(handle, IOCTL_FLASH_READ_PAGE, &page, sizeof page, reply, sizeof *reply);
}

namespace {

// word must be below DEVICE_INFO_WORDS (56); it indexes info.word unchecked.
std::int32_t ReadDeviceInfoWord(const char* path, int word) {
    HANDLE handle = OpenDevice(path);
    if (handle == INVALID_HANDLE_VALUE) return -1;
    DeviceInfo info;
    // All ones reads as "no answer", so a reply that leaves the word unfilled gives -1 too.
    std::memset(&info, 0xFF, sizeof info);
    int ok = DeviceRequest(handle, IOCTL_DEVICE_INFO, nullptr, 0, &info, sizeof info);
    // On failure 0xFFFFFFFF becomes -1 after the cast; any word above 0x7FFFFFFF also reads
    // negative.
    std::uint32_t value = ok ? info.word[word] : 0xFFFFFFFFu;
    // Closed before returning, so the next OpenDevice on this path is not refused for sharing.
    CloseHandle(handle);
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::int32_t ReadFirmwareRevision(const char* path) { return ReadDeviceInfoWord(path, DEVICE_INFO_REVISION_WORD); }

std::int32_t ReadDeviceNumber(const char* path) { return ReadDeviceInfoWord(path, DEVICE_INFO_NUMBER_WORD); }
