// Shared set-up of the update interface tests: a fresh stand-in, simulated world and process-wide
// state, pages started from the program's own template, and the device operations in the trace.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "device/device_table.h"
#include "flash/images/image_tables.h"
#include "flash/region_passes.h"
#include "flash/update.h"
#include "platform/host/dialog_template.h"
#include "platform/host/property_sheet.h"
#include "platform/host/resource_file.h"
#include "platform/host/stand_in.h"
#include "platform/sim/sim.h"
#include "ui/device_page.h"
#include "ui/entry_function.h"
#include "tests/process_state.h"
#include "ui/resources/resource.h"

namespace uitest {

class InterfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProcessState();
        PageCount = 0;
        ASSERT_NE(host::FindProgramResource(5, IDD_DEVICE_PAGE), nullptr)
            << "compiled resources missing: " << host::ResourceFilePath();
    }
    void TearDown() override { host::Reset(); }

    // A page window built from template 101 and started as the sheet starts it, for device index i.
    HWND StartPage(int index, INT_PTR* result = nullptr) {
        const host::ResourceEntry* res = host::FindProgramResource(5, IDD_DEVICE_PAGE);
        HWND page = host::CreateDialogWindow(host::ParseDialogTemplate(res->data));
        records_.push_back({});
        PROPSHEETPAGEA& record = records_.back();
        record.dwSize = sizeof record;
        record.lParam = index;
        const INT_PTR r = DevicePageProc(page, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&record));
        if (result != nullptr) *result = r;
        return page;
    }

    std::deque<PROPSHEETPAGEA> records_;  // the sheet's copies, which stay put
};

// One entry per device open, in order: "info", "page N" (the first request on that handle) or
// "open failed"; `device` -1 takes every device.
inline std::vector<std::string> DeviceOperations(int device = -1) {
    std::vector<std::string> ops;
    bool fresh = false;
    for (const sim::Event& e : sim::world().trace) {
        if (device >= 0 && e.device != device) continue;
        if (e.kind == sim::Event::OpenFailed) ops.push_back("open failed");
        if (e.kind == sim::Event::Open) {
            ops.push_back("?");
            fresh = true;
        }
        if (e.kind == sim::Event::Request && fresh) {
            fresh = false;
            if (e.code == sim::kIoctlDeviceInfo) {
                ops.back() = "info";
            } else {
                std::uint32_t n = 0;
                if (e.input.size() >= 4) std::memcpy(&n, e.input.data(), 4);
                ops.back() = (e.code == sim::kIoctlReadPage ? "page " : "request ") + std::to_string(n);
            }
        }
    }
    return ops;
}

inline long RequestsWithCode(int device, std::uint32_t code) {
    long n = 0;
    for (const sim::Event& e : sim::RequestsOf(device)) n += e.code == code;
    return n;
}

inline void PutFlashWord(int device, std::uint32_t address, std::uint32_t value) {
    for (int k = 0; k < 4; ++k) sim::device(device).flash[address + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

// Programmed bytes after the MultiBoot header of flash page 0 that are not the sync word.
inline void CorruptFallback(int device) { PutFlashWord(device, 4 * MULTIBOOT_HEADER_WORDS, 0x12345678u); }

}  // namespace uitest
