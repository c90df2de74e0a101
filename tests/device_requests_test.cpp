// The request layer and the device-information queries against the simulated driver: what goes
// out, what a failure gives, and that every open is closed exactly once.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "device/device_table.h"
#include "device/driver_requests.h"
#include "platform/sim/sim.h"

namespace {

class Requests : public ::testing::Test {
protected:
    // One model-2 device with revision 351 and number 5, the values QueriesGiveTheirWords expects
    // back. The path comes from the world, so no enumeration is needed.
    void SetUp() override {
        sim::Reset();
        dev = sim::AddDevice(2, 351, 5);
        path = sim::world().interfaces[0].path;
    }
    // Opens and closes are balanced and no handle is left open.
    void ExpectBalanced() {
        int opens = 0, closes = 0;
        for (const sim::Event& e : sim::world().trace) {
            opens += e.kind == sim::Event::Open;
            closes += e.kind == sim::Event::Close;
            // Failed opens are checked too: every attempt must ask for read access only, no
            // sharing, open-existing, no flags and no security attributes or template.
            if (e.kind == sim::Event::Open || e.kind == sim::Event::OpenFailed) {
                EXPECT_EQ(e.access, GENERIC_READ);
                EXPECT_EQ(e.share, 0u);
                EXPECT_EQ(e.disposition, static_cast<DWORD>(OPEN_EXISTING));
                EXPECT_EQ(e.flags, 0u);
                EXPECT_FALSE(e.security);
                EXPECT_FALSE(e.template_file);
            }
            // Each request must be synchronous and must pass a bytes-returned pointer.
            if (e.kind == sim::Event::Request) {
                EXPECT_FALSE(e.overlapped);
                EXPECT_TRUE(e.bytes_returned_given);
            }
        }
        EXPECT_EQ(opens, closes);
        EXPECT_EQ(sim::world().open_handles, 0);
    }
    int dev = 0;
    std::string path;
};

TEST_F(Requests, InvalidHandleSendsNothing) {
    std::uint32_t out = 0;
    // A result of 0 and an empty trace show the invalid handle is refused before anything reaches
    // the driver.
    EXPECT_EQ(DeviceRequest(INVALID_HANDLE_VALUE, IOCTL_DEVICE_INFO, nullptr, 0, &out, 4), 0);
    EXPECT_TRUE(sim::world().trace.empty());
}

TEST_F(Requests, ResultFollowsTheDriver) {
    HANDLE h = OpenDevice(path.c_str());
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Fault numbers count this device's requests from 1: request 1 fails, and request 2 returns
    // only 10 bytes.
    sim::device(dev).faults.push_back({sim::FaultKind::FailRequest, 1});
    sim::device(dev).faults.push_back({sim::FaultKind::ShortReply, 2, 10});
    EXPECT_EQ(RequestEraseSector(h, 8), 0);
    EXPECT_EQ(RequestEraseSector(h, 8), 1);  // completed, whatever count it reports
    CloseHandle(h);
    ExpectBalanced();
}

TEST_F(Requests, QueriesGiveTheirWords) {
    // Revision comes from word 2 and device number from word 6 of the reply, as the all-ones cases
    // below show; word 3 is untouched by either.
    sim::device(dev).info[3] = 0xFFFFFFFF;  // other words change nothing
    EXPECT_EQ(ReadFirmwareRevision(path.c_str()), 351);
    EXPECT_EQ(ReadDeviceNumber(path.c_str()), 5);
    auto requests = sim::RequestsOf(dev);
    ASSERT_EQ(requests.size(), 2u);
    for (const sim::Event& e : requests) {
        EXPECT_EQ(e.code, 0x22600Cu);
        EXPECT_TRUE(e.input.empty());
        // 224 bytes is an output buffer of 56 words; both queries send the same code with no
        // input.
        EXPECT_EQ(e.out_len, 224u);
    }
    ExpectBalanced();
}

TEST_F(Requests, QueriesWithoutAnswerGiveMinusOne) {
    struct Case {
        const char* label;
        void (*arrange)(sim::Device&);
        std::size_t requests;
    } cases[] = {
        {"open fails", [](sim::Device& d) { d.unplugged = true; }, 0},
        {"request fails", [](sim::Device& d) { d.faults.push_back({sim::FaultKind::FailRequest, 1}); }, 1},
        {"word is all ones", [](sim::Device& d) { d.info[2] = d.info[6] = 0xFFFFFFFF; }, 1},
        {"reply too short to reach the word", [](sim::Device& d) { d.faults.push_back({sim::FaultKind::ShortReply, 1, 8}); }, 1},
        {"device already open elsewhere", [](sim::Device& d) { d.open = true; }, 0},
    };
    for (const Case& c : cases) {
        for (int word : {2, 6}) {
            SCOPED_TRACE(std::string(c.label) + (word == 2 ? " (revision)" : " (device number)"));
            SetUp();
            c.arrange(sim::device(dev));
            // A device marked open elsewhere gets a failed open and no request. The count is
            // raised here to stand for that holder and lowered again before ExpectBalanced.
            bool preopened = sim::device(dev).open;
            if (preopened) ++sim::world().open_handles;
            EXPECT_EQ(word == 2 ? ReadFirmwareRevision(path.c_str()) : ReadDeviceNumber(path.c_str()), -1);
            EXPECT_EQ(sim::RequestsOf(dev).size(), c.requests);
            if (preopened) {
                sim::device(dev).open = false;
                --sim::world().open_handles;
            }
            ExpectBalanced();
        }
    }
}

TEST_F(Requests, FlashRequestBytes) {
    HANDLE h = OpenDevice(path.c_str());
    PageBuffer reply;
    RequestReadPage(h, 2048, &reply);
    RequestEraseSector(h, 8);
    PageBuffer page;
    page.number = 2048;
    for (int j = 0; j < 256; ++j) page.data[j] = static_cast<std::uint8_t>(j);
    RequestWritePage(h, &page);
    CloseHandle(h);
    auto r = sim::RequestsOf(dev);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].code, 0x226038u);
    // Numbers go out as four little-endian bytes: page 2048 is 0x800, giving 00 08 00 00, and
    // sector 8 gives 08 00 00 00. A read reply and a write input are both 260 bytes: the 4 number
    // bytes followed by 256 data bytes.
    EXPECT_EQ(r[0].input, (std::vector<std::uint8_t>{0x00, 0x08, 0x00, 0x00}));
    EXPECT_EQ(r[0].out_len, 260u);
    EXPECT_EQ(r[1].code, 0x226030u);
    EXPECT_EQ(r[1].input, (std::vector<std::uint8_t>{0x08, 0x00, 0x00, 0x00}));
    EXPECT_EQ(r[1].out_len, 4u);
    EXPECT_EQ(r[2].code, 0x226034u);
    ASSERT_EQ(r[2].input.size(), 260u);
    EXPECT_EQ(std::vector<std::uint8_t>(r[2].input.begin(), r[2].input.begin() + 4),
              (std::vector<std::uint8_t>{0x00, 0x08, 0x00, 0x00}));
    for (int j = 0; j < 256; ++j) EXPECT_EQ(r[2].input[4 + j], j);
    EXPECT_EQ(r[2].out_len, 4u);
    // The simulated flash took the write after the erase.
    for (int j = 0; j < 256; ++j) EXPECT_EQ(sim::device(dev).flash[2048 * 256 + j], j);
    ExpectBalanced();
}

}  // namespace
