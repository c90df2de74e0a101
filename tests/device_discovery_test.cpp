// Discovery against the simulated enumeration: acceptance, order, the four-entry limit, stale
// entries, enumeration failures, and the prefix comparison.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/device_table.h"
#include "platform/sim/sim.h"

namespace {

// Path joins a prefix, a fixed instance part, kClass and a reference string, by default
// "svusbmidi1", which the rows below show acceptance requires.
const std::string kClass = "#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\";
std::string Path(const std::string& prefix, const std::string& ref = "svusbmidi1") {
    return prefix + "7&12ab&0&2" + kClass + ref;
}
// The three accepted prefixes, for models 0, 1 and 2. Each is exactly 26 characters, the prefix
// length EachPrefixCharacterMatters walks.
const std::string kZq = "\\\\?\\usb#vid_0424&pid_5d21#";
const std::string kPelloro = "\\\\?\\usb#vid_0424&pid_5d23#";
const std::string kKmz = "\\\\?\\usb#vid_0424&pid_5d24#";

class Discovery : public ::testing::Test {
protected:
    // Called again by tests between rows, since a TEST_F gets only one automatic SetUp. Zeroing
    // DeviceTable means every checked entry was written by this run's enumeration.
    void SetUp() override {
        sim::Reset();
        std::memset(&DeviceTable, 0, sizeof DeviceTable);
    }
};

// One row: the interfaces in member order (a model of -1 is an interface without a device),
// and what the enumeration must enter.
struct Row {
    const char* label;
    std::vector<std::pair<int, std::string>> interfaces;
    int count;
    std::vector<int> models;
    // With no limit reached, this equals the members present plus one: the walk asks for the
    // member after the last one to learn there is none. "none present" gives 1, and three foreign
    // interfaces give 4.
    long members_asked;  // SetupDiEnumDeviceInterfaces calls
};

// Interfaces are added in row order, which is member order; every device gets revision 1 and
// number 0.
void Build(const Row& row) {
    for (const auto& [model, path] : row.interfaces) {
        if (model < 0) sim::AddForeign(path);
        else sim::AddDevice(model, 1, 0, path);
    }
}

TEST_F(Discovery, AcceptanceAndOrder) {
    // Worked boundaries: "longer product id" shows the '#' must follow the id directly. Upper-case
    // prefixes, upper-case hex digits and upper-case reference strings are all refused. "reference
    // string anywhere" and the trailing "x" row show svusbmidi1 may appear anywhere in the path,
    // not only at its end.
    const std::vector<Row> rows = {
        {"none present", {}, 0, {}, 1},
        {"only foreign interfaces, every member asked for",
         {{-1, "\\\\?\\hdaudio#func_01&ven_10ec&dev_0269#4&1&0&1" + kClass + "eline"},
          {-1, "\\\\?\\usb#vid_0424&pid_5d22#1&2&0&1" + kClass + "svusbmidi1"},
          {-1, "\\\\?\\usb#vid_046d&pid_0a44#5&3&0&1" + kClass + "svusbmidi1"}},
         0, {}, 4},
        {"supported prefix without the reference string", {{1, Path(kPelloro, "wave")}}, 0, {}, 2},
        {"reference string in another letter case", {{1, Path(kPelloro, "SVUSBMIDI1")}}, 0, {}, 2},
        {"several models in member order", {{1, Path(kPelloro)}, {0, Path(kZq)}, {1, Path(kPelloro) + "x"}},
         3, {1, 0, 1}, 4},
        {"upper-case prefix", {{2, Path("\\\\?\\USB#VID_0424&PID_5D24#")}}, 0, {}, 2},
        {"upper-case hex digit", {{2, Path("\\\\?\\usb#vid_0424&pid_5D24#")}}, 0, {}, 2},
        {"longer product id", {{2, Path("\\\\?\\usb#vid_0424&pid_5d245#")}}, 0, {}, 2},
        {"reference string anywhere", {{2, kKmz + "svusbmidi1&0" + kClass + "global"}}, 1, {2}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        SetUp();
        Build(row);
        const int count = CountDevices();
        EXPECT_EQ(count, row.count);
        EXPECT_EQ(static_cast<long>(sim::world().members_asked.size()), row.members_asked);
        // Every information set made and every allocation must be released in each row, not only
        // over the whole test.
        EXPECT_EQ(sim::world().sets_made, sim::world().sets_destroyed);
        EXPECT_EQ(sim::world().allocs, sim::world().frees);
        // The entries only where the count is right: a wrong count fails this row, not the rows after it.
        if (count != row.count) continue;
        // Table index equals row index only because, in every row that enters anything, all its
        // interfaces are accepted.
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(DeviceTable.model[i], row.models[i]);
            EXPECT_EQ(std::string(DeviceTable.path[i]), row.interfaces[i].second);
        }
    }
}

TEST_F(Discovery, EachPrefixCharacterMatters) {
    // Change each of the 26 prefix characters in turn, the closing '#' included.
    for (int i = 0; i < PATH_PREFIX_LENGTH; ++i) {
        SCOPED_TRACE(i);
        SetUp();
        std::string prefix = kKmz;
        // Swaps in 'x', or 'y' where the character already is 'x', so each position really
        // changes.
        prefix[i] = prefix[i] == 'x' ? 'y' : 'x';
        sim::AddDevice(2, 1, 0, Path(prefix));
        EXPECT_EQ(CountDevices(), 0);
    }
    // The unchanged prefix is accepted, so each zero above comes from the one changed character.
    SetUp();
    sim::AddDevice(2, 1, 0, Path(kKmz));
    EXPECT_EQ(CountDevices(), 1);
}

TEST_F(Discovery, EntriesHoldPathsAndModelsInMemberOrder) {
    // The foreign member 0 is skipped, so members 1 to 3 fill entries 0 to 2.
    sim::AddForeign("\\\\?\\hdaudio#x" + kClass + "a");
    std::string a = Path(kPelloro) + "a", b = Path(kZq) + "b", c = Path(kPelloro) + "c";
    sim::AddDevice(1, 1, 0, a);
    sim::AddDevice(0, 1, 0, b);
    sim::AddDevice(1, 1, 0, c);
    ASSERT_EQ(CountDevices(), 3);
    EXPECT_STREQ(DeviceTable.path[0], a.c_str());
    EXPECT_STREQ(DeviceTable.path[1], b.c_str());
    EXPECT_STREQ(DeviceTable.path[2], c.c_str());
    // The same hardware enumerated again gives the same table.
    DeviceTableEntries before = DeviceTable;
    EXPECT_EQ(AnyDevicePresent(), 1);
    // memcmp compares the whole struct, so the second enumeration must leave every byte the same,
    // bytes after each terminator included.
    EXPECT_EQ(std::memcmp(&before, &DeviceTable, sizeof before), 0);
}

TEST_F(Discovery, FiveAcceptedGiveFourAndNoFurtherMemberIsAsked) {
    // Models 0,1,2,0,1,2. members_asked of 0 to 3 shows the walk stops once the fourth entry is
    // filled, without the extra end-of-list query asked for in AcceptanceAndOrder.
    for (int i = 0; i < 6; ++i) sim::AddDevice(i % 3, 1, 0);
    EXPECT_EQ(CountDevices(), 4);
    EXPECT_EQ(sim::world().members_asked, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(std::string(DeviceTable.path[i]), sim::world().interfaces[i].path);
}

TEST_F(Discovery, EnumerationFailuresKeepWhatWasWritten) {
    struct Case {
        const char* label;
        void (*plan)(sim::EnumPlan&);
        int count;
        // Allocations that failed have no matching free, so they are subtracted before comparing
        // with frees.
        long failed_allocs;
    };
    const Case cases[] = {
        {"detail read fails at the second member", [](sim::EnumPlan& p) { p.detail_fail_at_member = 1; }, 1, 0},
        {"size query reports no size at the second member", [](sim::EnumPlan& p) { p.no_size_at_member = 1; }, 1, 0},
        {"allocation fails for the second member", [](sim::EnumPlan& p) { p.alloc_fail_at = 2; }, 1, 1},
        {"size query reports less than the fixed part", [](sim::EnumPlan& p) { p.tiny_size_at_member = 1; }, 1, 0},
        {"no device information set", [](sim::EnumPlan& p) { p.no_set = true; }, 0, 0},
        {"a null device information set", [](sim::EnumPlan& p) { p.null_set = true; }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        // Sentinels: any entry the failing walk wrote would lose its 'z' or its model 7.
        std::memset(DeviceTable.path, 'z', sizeof DeviceTable.path);
        for (int i = 0; i < 4; ++i) DeviceTable.model[i] = 7;
        for (int i = 0; i < 3; ++i) sim::AddDevice(2, 1, 0);
        c.plan(sim::world().plan);
        EXPECT_EQ(CountDevices(), c.count);
        // A count of 1 means member 0 was entered before the failure at member 1.
        if (c.count == 1) {
            EXPECT_STREQ(DeviceTable.path[0], sim::world().interfaces[0].path.c_str());
            EXPECT_EQ(DeviceTable.model[0], 2);
        }
        for (int i = c.count; i < 4; ++i) {
            EXPECT_EQ(DeviceTable.path[i][0], 'z');
            EXPECT_EQ(DeviceTable.model[i], 7);
        }
        EXPECT_EQ(sim::world().allocs - c.failed_allocs, sim::world().frees);
        EXPECT_EQ(sim::world().sets_made, sim::world().sets_destroyed);
        // Every flags value the simulation recorded must be 0x12 in each case, the failing ones
        // included.
        for (std::uint32_t flags : sim::world().class_flags) EXPECT_EQ(flags, 0x12u);
    }
}

TEST_F(Discovery, LaterEnumerationLeavesStaleEntries) {
    for (int i = 0; i < 3; ++i) sim::AddDevice(i, 1, 0);
    ASSERT_EQ(CountDevices(), 3);
    DeviceTableEntries before = DeviceTable;
    // Only member 2 is now present: it is written to entry 0 and the count is 1. Entries 1 and 2
    // keep their earlier contents, so entries 0 and 2 both name interface 2.
    sim::device(0).unplugged = true;
    sim::device(1).unplugged = true;
    EXPECT_EQ(AnyDevicePresent(), 1);
    EXPECT_STREQ(DeviceTable.path[0], sim::world().interfaces[2].path.c_str());
    EXPECT_EQ(DeviceTable.model[0], 2);
    EXPECT_STREQ(DeviceTable.path[1], before.path[1]);
    EXPECT_STREQ(DeviceTable.path[2], before.path[2]);
    EXPECT_EQ(DeviceTable.model[1], 1);
    EXPECT_EQ(DeviceTable.model[2], 2);

    // The one in entry 0 of two removed: both indexes now name the remaining interface.
    SetUp();
    sim::AddDevice(0, 1, 0);
    sim::AddDevice(1, 1, 0);
    ASSERT_EQ(CountDevices(), 2);
    sim::device(0).unplugged = true;
    EXPECT_EQ(CountDevices(), 1);
    EXPECT_STREQ(DeviceTable.path[0], DeviceTable.path[1]);
    EXPECT_EQ(DeviceTable.model[0], DeviceTable.model[1]);

    // Nothing present: the table is untouched.
    sim::device(1).unplugged = true;
    before = DeviceTable;
    EXPECT_EQ(AnyDevicePresent(), 0);
    EXPECT_EQ(std::memcmp(&before, &DeviceTable, sizeof before), 0);
}

// fits is 255 characters, 256 bytes with its terminator, and is entered. one_more (256 characters)
// and long_path (300) are not entered. The accepted member 2 lands in entry 0 and entry 1 stays
// 'z', so a refused path takes no entry. Four queries (three members plus the end) show refusal
// does not stop the walk.
TEST_F(Discovery, PathTooLongForItsSlotIsNotEntered) {
    std::string long_path = Path(kKmz) + std::string(300 - Path(kKmz).size(), 'q');
    std::string fits = Path(kKmz);
    fits += std::string(255 - fits.size(), 'q');
    std::string one_more = fits + "q";
    sim::AddDevice(2, 1, 0, long_path);
    sim::AddDevice(2, 1, 0, one_more);
    sim::AddDevice(2, 1, 0, fits);
    std::memset(DeviceTable.path, 'z', sizeof DeviceTable.path);
    EXPECT_EQ(CountDevices(), 1);
    EXPECT_EQ(std::string(DeviceTable.path[0]), fits);
    EXPECT_EQ(DeviceTable.path[1][0], 'z');
    EXPECT_EQ(sim::world().members_asked.size(), 4u);
}

TEST(ComparePathPrefix, Cases) {
    struct Case {
        const char *a, *b;
        int n, result;
    } cases[] = {
        {"", "", 0, 0},       {"", "", -3, 0},     {"", "", 1, 1},        {"abcX", "abcY", 3, 0},
        {"abc", "abc", 4, 1}, {"abc", "aBc", 3, 1}, {"abcd", "abc", 4, 1}, {"abc", "abd", 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b + " / " + std::to_string(c.n));
        EXPECT_EQ(ComparePathPrefix(c.a, c.b, c.n), c.result);
    }
    // n <= 0 reads no character at all.
    EXPECT_EQ(ComparePathPrefix(nullptr, nullptr, 0), 0);
}

}  // namespace
