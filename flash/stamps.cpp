// Version stamps in the last word of a region, and the two tests of flash page 0 that decide
// whether the fallback image must be written again.
#include "flash/stamps.h"

#include <cstring>

#include "device/driver_requests.h"
#include "flash/geometry.h"
#include "flash/images/image_store.h"

namespace {

// A stamp never crosses a page: the four addresses of one word name the same stamp.
std::uint32_t StampPage(std::uint32_t address) { return (address & ~3u) >> 8; }
std::uint32_t StampOffset(std::uint32_t address) { return (address & ~3u) & 0xFFu; }

// Reads one page into reply; 0 when the interface cannot be opened or the read fails.
// Data bytes a short reply leaves unfilled read 0x00.
int ReadOnePage(const char* path, std::uint32_t number, PageBuffer* reply) {
    HANDLE handle = OpenDevice(path);
    if (handle == INVALID_HANDLE_VALUE) return 0;
    std::memset(reply->data, 0x00, sizeof reply->data);
    int ok = RequestReadPage(handle, number, reply);
    CloseHandle(handle);
    return ok;
}

}  // namespace

void WriteVersionStamp(const char* path, std::uint32_t address, std::uint32_t value) {
    HANDLE handle = OpenDevice(path);
    if (handle == INVALID_HANDLE_VALUE) return;
    PageBuffer page;
    page.number = StampPage(address);
    // Bytes of 0xFF leave the rest of the page as it is: programming only clears bits.
    std::memset(page.data, 0xFF, sizeof page.data);
    const std::uint32_t offset = StampOffset(address);
    for (std::uint32_t k = 0; k < 4; ++k) page.data[offset + k] = WordByte(k, value);
    RequestWritePage(handle, &page);
    CloseHandle(handle);
}

std::uint32_t ReadVersionStamp(const char* path, std::uint32_t address) {
    PageBuffer reply;
    if (!ReadOnePage(path, StampPage(address), &reply)) return 0;
    const std::uint8_t* d = reply.data + StampOffset(address);
    return d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<std::uint32_t>(d[3]) << 24);
}

int IsFallbackBlank(const char* path) {
    PageBuffer reply;
    if (!ReadOnePage(path, 0, &reply)) return 0;
    for (std::uint32_t b = 0; b < FLASH_PAGE_SIZE; ++b)
        if (reply.data[b] != 0xFF) return 0;
    return 1;
}

int IsFallbackCorrupt(const char* path) {
    PageBuffer reply;
    if (!ReadOnePage(path, 0, &reply)) return 0;
    // The copy of the main image starts behind the MultiBoot header, with erased bytes and then the
    // sync word on the word grid; the first four programmed bytes decide, counted whole words at a time.
    int matches = 0;
    int mismatches = 0;
    for (std::uint32_t j = MULTIBOOT_HEADER_WORDS; j < WORDS_PER_PAGE; ++j) {
        for (std::uint32_t k = 0; k < 4; ++k) {
            const std::uint8_t byte = reply.data[4 * j + k];
            if (byte == 0xFF) continue;
            if (byte == WordByte(k, SYNC_WORD)) ++matches;
            else ++mismatches;
        }
        if (matches + mismatches >= 4) break;
    }
    return mismatches > 0 ? 1 : 0;
}
