// The four passes over one region (erase, blank check, program with the first page last, verify)
// and the progress bar they move, one request per sector or page, on one open handle per pass.
#include "flash/region_passes.h"

#include <cstring>

#include "device/driver_requests.h"
#include "flash/images/image_store.h"
#include "flash/page_controls.h"

std::int32_t LastProgress = 0;

void SetProgress(HWND page, std::int32_t position) {
    if (position == LastProgress) return;
    SendDlgItemMessageA(page, IDC_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(position), 0);
    LastProgress = position;
}

namespace {

// Places image words from *i on into data, one word per 4 bytes, until word `last` has been placed
// or the page is full; advances *i past the words placed.
void PlaceImageWords(std::uint8_t* data, std::uint32_t device_index, ImageKind kind, std::uint32_t last,
                     std::uint32_t* i) {
    // Built in a local page first: a store through data could alias DeviceTable, which would make
    // every ImageByte read the model afresh.
    std::uint8_t page[FLASH_PAGE_SIZE];
    std::uint32_t word = *i;
    std::uint32_t j = 0;
    do {
        for (std::uint32_t k = 0; k < 4; ++k) page[4 * j + k] = ImageByte(device_index, kind, k, word);
        ++word;
        ++j;
    } while (word <= last && j < WORDS_PER_PAGE);
    std::memcpy(data, page, 4 * j);
    *i = word;
}

// Pages the program and verify passes walk: every page that holds one of image words 0 to `last`.
std::uint32_t PagesWalked(std::uint32_t last) { return (last + WORDS_PER_PAGE) / WORDS_PER_PAGE; }

}  // namespace

void EraseRegion(HWND page, const char* path, ImageKind kind, std::uint32_t device_index) {
    SetProgress(page, 0);
    HANDLE handle = OpenDevice(path);
    if (handle == INVALID_HANDLE_VALUE) return;
    const std::uint32_t n = SectorsPerRegion(device_index);
    const std::uint32_t first = RegionSlot(kind) * n;
    for (std::uint32_t i = 0; i < n; ++i) {
        RequestEraseSector(handle, first + i);
        SetProgress(page, static_cast<std::int32_t>(i * 100u / (n - 1)));
    }
    CloseHandle(handle);
}

std::int32_t BlankCheckRegion(HWND page, const char* path, ImageKind kind, std::uint32_t device_index) {
    std::int32_t count = 0;
    SetProgress(page, 0);
    const std::uint32_t pages = SectorsPerRegion(device_index) * PAGES_PER_SECTOR;
    HANDLE handle = OpenDevice(path);
    // An interface that cannot be read has every byte of its region unchecked.
    if (handle == INVALID_HANDLE_VALUE) return static_cast<std::int32_t>(pages * FLASH_PAGE_SIZE);
    const std::uint32_t first = RegionSlot(kind) * pages;
    PageBuffer reply;
    for (std::uint32_t i = 0; i < pages; ++i) {
        // Data bytes a short reply leaves unfilled must not pass for erased ones.
        std::memset(reply.data, 0x00, sizeof reply.data);
        if (RequestReadPage(handle, first + i, &reply)) {
            for (std::uint32_t b = 0; b < FLASH_PAGE_SIZE; ++b) count += reply.data[b] != 0xFF;
        } else {
            count += static_cast<std::int32_t>(FLASH_PAGE_SIZE);
        }
        SetProgress(page, static_cast<std::int32_t>(i * 100u / pages));
    }
    CloseHandle(handle);
    return count;
}

void ProgramRegion(HWND page, const char* path, ImageKind kind, std::uint32_t device_index) {
    SetProgress(page, 0);
    HANDLE handle = OpenDevice(path);
    if (handle == INVALID_HANDLE_VALUE) return;
    const std::uint32_t last = ImageLength(device_index, kind);
    const std::uint32_t start = RegionStartWord(device_index, kind);
    std::uint32_t w = start;
    std::uint32_t i = 0;
    PageBuffer buffer;
    for (;;) {
        std::memset(buffer.data, 0xFF, sizeof buffer.data);
        buffer.number = w / WORDS_PER_PAGE;
        const std::uint32_t before = i;
        PlaceImageWords(buffer.data, device_index, kind, last, &i);
        w += i - before;
        // The region's first page waits until the rest is written: until then the region reads as
        // unfinished (page 0 blank for the fallback), so an interrupted update is redone.
        if (i > WORDS_PER_PAGE) RequestWritePage(handle, &buffer);
        SetProgress(page, static_cast<std::int32_t>(i * 100u / last));
        if (i > last) break;
    }
    // Every image is longer than a page, so the first page is image words 0 to 63 and overwrites the
    // whole of the last page's data.
    buffer.number = start / WORDS_PER_PAGE;
    std::uint32_t first_page_words = 0;
    PlaceImageWords(buffer.data, device_index, kind, last, &first_page_words);
    RequestWritePage(handle, &buffer);
    CloseHandle(handle);
}

std::int32_t VerifyRegion(HWND page, const char* path, ImageKind kind, std::uint32_t device_index) {
    std::int32_t count = 0;
    SetProgress(page, 0);
    const std::uint32_t last = ImageLength(device_index, kind);
    HANDLE handle = OpenDevice(path);
    // An interface that cannot be read has every byte of the image unchecked.
    if (handle == INVALID_HANDLE_VALUE) return static_cast<std::int32_t>(PagesWalked(last) * FLASH_PAGE_SIZE);
    std::uint32_t w = RegionStartWord(device_index, kind);
    std::uint32_t i = 0;
    std::uint8_t expected[FLASH_PAGE_SIZE];
    PageBuffer reply;
    for (;;) {
        const std::uint32_t number = w / WORDS_PER_PAGE;
        std::memset(expected, 0xFF, sizeof expected);
        const std::uint32_t before = i;
        PlaceImageWords(expected, device_index, kind, last, &i);
        w += i - before;
        // Every data byte a short reply leaves unfilled then differs from what is expected.
        for (std::uint32_t b = 0; b < FLASH_PAGE_SIZE; ++b) reply.data[b] = static_cast<std::uint8_t>(~expected[b]);
        if (RequestReadPage(handle, number, &reply)) {
            for (std::uint32_t b = 0; b < FLASH_PAGE_SIZE; ++b) count += reply.data[b] != expected[b];
        } else {
            count += static_cast<std::int32_t>(FLASH_PAGE_SIZE);
        }
        SetProgress(page, static_cast<std::int32_t>(i * 100u / last));
        if (i > last) break;
    }
    CloseHandle(handle);
    return count;
}
