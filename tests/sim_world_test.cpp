// The simulator's own behaviour that the other tests stand on: NOR semantics, exclusive opens,
// power cuts, the trace file, and the world file with its error messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "device/driver_requests.h"
#include "platform/sim/sim.h"

namespace {

// Page 3 is written with 0x0F and then 0xF3, and the byte reads 0x03, which is their AND, because
// a write can only clear bits; erasing sector 0 brings byte 768 back to 0xFF, so page 3 lies
// within sector 0.
TEST(SimFlash, NorWriteOnlyClearsBitsAndEraseSetsOnes) {
    sim::Reset();
    // The arguments are model, revision and number, as in the other tests, and the returned value
    // is the device index used with sim::device.
    int d = sim::AddDevice(0, 1, 0);
    const std::string path = sim::world().interfaces[0].path;
    HANDLE h = OpenDevice(path.c_str());
    EXPECT_EQ(OpenDevice(path.c_str()), INVALID_HANDLE_VALUE);  // share mode 0
    PageBuffer page;
    page.number = 3;
    std::memset(page.data, 0x0F, 256);
    RequestWritePage(h, &page);
    std::memset(page.data, 0xF3, 256);
    RequestWritePage(h, &page);
    EXPECT_EQ(sim::device(d).flash[3 * 256], 0x03);
    RequestEraseSector(h, 0);
    EXPECT_EQ(sim::device(d).flash[3 * 256], 0xFF);
    EXPECT_EQ(RequestEraseSector(h, 32), 0);  // past the chip
    // The power cut is keyed to the device's request count plus one, so it lands on the next
    // request: that erase still reports 1, the following one fails, and after the close the
    // interface cannot be opened again.
    sim::device(d).faults.push_back({sim::FaultKind::PowerCut, sim::device(d).requests + 1});
    EXPECT_EQ(RequestEraseSector(h, 1), 1);
    EXPECT_EQ(RequestEraseSector(h, 2), 0);
    CloseHandle(h);
    EXPECT_EQ(OpenDevice(path.c_str()), INVALID_HANDLE_VALUE);
}

// The trace file a program run writes keeps only a request's number, yet names the input and output
// lengths the program passed.
TEST(SimTrace, FileLinesCarryTheBufferLengthsPassed) {
    sim::Reset();
    sim::AddDevice(2, 1, 0);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // Lines go to the temporary file while in-memory tracing is off, which is why the trace is
    // still empty at the end.
    sim::world().trace_file = file;
    sim::world().tracing = false;
    HANDLE h = OpenDevice(sim::world().interfaces[0].path.c_str());
    PageBuffer page;
    page.number = 2049;
    std::memset(page.data, 0x5A, 256);
    RequestWritePage(h, &page);
    RequestReadPage(h, 2049, &page);
    RequestEraseSector(h, 9);
    CloseHandle(h);
    sim::world().trace_file = nullptr;

    std::rewind(file);
    std::vector<std::string> lines;
    char line[512];
    while (std::fgets(line, sizeof line, file) != nullptr) lines.emplace_back(line);
    std::fclose(file);
    // The write passes 260 bytes in and 4 out, the read does the reverse, and the erase passes 4
    // each way, while the line itself names only the page or sector number.
    const std::vector<std::string> want = {
        "request device=0 code=0x226034 in=260 out=4 ok=1 number=2049\n",
        "request device=0 code=0x226038 in=4 out=260 ok=1 number=2049\n",
        "request device=0 code=0x226030 in=4 out=4 ok=1 number=9\n",
    };
    ASSERT_EQ(lines.size(), 5u);  // open, the three requests, close
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end() - 1), want);
    EXPECT_TRUE(sim::world().trace.empty());
}

TEST(SimWorld, FileErrorsNameFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"device zq\nwidget\n", "w.txt:2: unknown entry 'widget'"},
        {"# c\n\ndevice zx\n", "w.txt:3: unknown model 'zx'"},
        {"device kmz revision=abc\n", "w.txt:1: 'revision' needs a number"},
        {"device kmz revision=-1\n", "w.txt:1: 'revision' needs a number"},
        {"device kmz colour=red\n", "w.txt:1: unknown key 'colour'"},
        {"foreign\n", "w.txt:1: 'foreign' needs the interface path"},
        {"device kmz flash=new\n", "w.txt:1: 'flash' is old or erased"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(sim::LoadWorldText(c.text, "w.txt", &error));
        // rfind at position 0 returns 0 only when the error starts with the message, so further
        // text after it is allowed.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
        EXPECT_TRUE(sim::world().interfaces.empty());
    }
    std::string error;
    EXPECT_FALSE(sim::LoadWorldFile("/nonexistent/world.txt", &error));
    EXPECT_EQ(error, "/nonexistent/world.txt:0: cannot read the world file");
}

TEST(SimWorld, DefaultWorldHasOneOfEachModelOnOlderFirmware) {
    sim::LoadDefaultWorld();
    const sim::World& w = sim::world();
    ASSERT_EQ(w.devices.size(), 3u);
    EXPECT_GT(w.interfaces.size(), 3u);
    // These are the newest revisions per model, the same numbers the device page shows as new, and
    // each default device must be below its own.
    const std::uint32_t carried[] = {115, 184, 351};
    for (int d = 0; d < 3; ++d) {
        EXPECT_EQ(w.devices[d].model, d);
        EXPECT_LT(w.devices[d].info[2], carried[d]);
        // An older fallback is in place: page 0 is not blank.
        EXPECT_TRUE(std::any_of(w.devices[d].flash.begin(), w.devices[d].flash.begin() + 256,
                                [](std::uint8_t b) { return b != 0xFF; }));
    }
    std::string error;
    // 0x15f is 351, accepted in hex. The text replaces the default world, so device 0 is this
    // entry, with number 3 in info word 6, erased flash and the unplugged flag.
    ASSERT_TRUE(sim::LoadWorldText("device kmz revision=0x15f number=3 flash=erased unplugged\n", "w", &error));
    EXPECT_EQ(sim::device(0).info[2], 0x15Fu);
    EXPECT_EQ(sim::device(0).info[6], 3u);
    EXPECT_TRUE(sim::device(0).unplugged);
    EXPECT_EQ(sim::device(0).flash[0], 0xFF);
}

}  // namespace
