// One faulty request at each position of an update with Ctrl held: a region may say "Verify ok"
// only when its flash holds its image, a failing region shows its failure text, and the next
// clean update repairs the interface.
#include "tests/reliability_fixture.h"

namespace {

using namespace reliability;

struct FaultType {
    const char* name;
    sim::FaultKind kind;
    bool reads, writes, erases;  // the requests it applies to
};

const FaultType kFaults[] = {
    {"failed request", sim::FaultKind::FailRequest, true, true, true},
    {"write ignored", sim::FaultKind::WriteIgnored, false, true, false},
    {"partial write", sim::FaultKind::PartialWrite, false, true, false},
    {"flipped bit", sim::FaultKind::FlipReadBit, true, false, false},
    {"short reply", sim::FaultKind::ShortReply, true, false, false},
};

// The argument of a fault at request n, spread over what it can be.
std::uint32_t ArgumentAt(sim::FaultKind kind, long n) {
    const std::uint32_t u = static_cast<std::uint32_t>(n);
    switch (kind) {
        case sim::FaultKind::PartialWrite: return 1 + u * 37 % 255;   // data bytes programmed, 1 to 255
        case sim::FaultKind::FlipReadBit: return u * 131 % 2048;      // the bit of the 256 data bytes
        case sim::FaultKind::ShortReply: return 4 + u * 53 % 256;     // reply bytes filled, head included
        default: return 0;
    }
}

// Whether flash differs from want only in the words of the two stamps.
bool OnlyStampsDiffer(const Bench& bench, const std::vector<std::uint8_t>& want) {
    std::vector<std::uint8_t> flash = bench.dev().flash;
    if (bench.model != MODEL_KMZ) return flash == want;
    for (std::uint32_t a : {DSP_STAMP_ADDRESS, FIREWIRE_STAMP_ADDRESS})
        std::copy(want.begin() + a, want.begin() + a + 4, flash.begin() + a);
    return flash == want;
}

CaseResult FaultAndRecover(Bench& bench, const FaultType& type, long n) {
    CaseResult result;
    auto fail = [&](const std::string& why) {
        if (result.passed)
            result.problem = std::string(kModelName[bench.model]) + ", " + type.name + " at request " +
                             std::to_string(n) + ": " + why;
        result.passed = false;
    };
    bench.Restore();
    bench.dev().faults.push_back({type.kind, n, ArgumentAt(type.kind, n)});
    VerifiedWatch watch(bench);
    sim::world().on_open = [&](int) { watch.Look(); };
    bench.Run(true);
    watch.Look();
    result.false_successes = watch.false_successes;
    if (watch.false_successes) fail(watch.problems.front());
    if (sim::world().open_handles != 0) fail("a handle stayed open");

    std::vector<RegionRun> runs;
    std::string why;
    if (!SplitRegions(bench.Texts(), &runs, &why)) fail("status texts: " + why);
    const bool all_passed = static_cast<int>(runs.size()) == KindCount(bench.model) &&
                            std::all_of(runs.begin(), runs.end(), [](const RegionRun& r) { return r.outcome == RegionRun::Passed; });
    if (!runs.empty() && runs.back().outcome == RegionRun::Passed && !all_passed)
        fail("the update stopped after a region that passed");
    if (UpdateVerified != (std::any_of(runs.begin(), runs.end(), [](const RegionRun& r) { return r.outcome == RegionRun::Passed; }) ? 1 : 0))
        fail("UpdateVerified does not match the regions that passed");
    if (all_passed && bench.FirstDifference(bench.want_new) >= 0) {
        // Every region showed "Verify ok", so only what no verify reads can be wrong: the stamps.
        if (OnlyStampsDiffer(bench, bench.want_new)) ++result.stamp_left_wrong;
        else fail("every region passed, yet flash differs at byte " + std::to_string(bench.FirstDifference(bench.want_new)));
    }
    const bool fallback_failed = !runs.empty() && runs.back().kind == IMAGE_FALLBACK &&
                                 runs.back().outcome != RegionRun::Passed;

    // The next update, without Ctrl and without the fault.
    bench.dev().faults.clear();
    VerifiedWatch again(bench);
    sim::world().on_open = [&](int) { again.Look(); };
    bench.Run(false);
    again.Look();
    result.false_successes += again.false_successes;
    const Strings texts = bench.Texts();
    if (texts.empty() || texts.back() != "Verify ok") fail("the next update does not end with \"Verify ok\"");
    if (bench.FirstDifference(bench.want_new) >= 0 && bench.FirstDifference(bench.want_old_fallback) >= 0) {
        // A failed fallback must read as unfinished (page 0 blank), or an update without Ctrl keeps it.
        const bool only_fallback = std::equal(bench.dev().flash.begin() + static_cast<long>(RegionBytes(bench.model)),
                                              bench.dev().flash.end(), bench.want_new.begin() + static_cast<long>(RegionBytes(bench.model)));
        if (fallback_failed && only_fallback) ++result.fallback_left;
        fail("after the next update flash differs at byte " + std::to_string(bench.FirstDifference(bench.want_new)));
    }
    sim::world().on_open = nullptr;
    return result;
}

TEST(SingleFault, NoFalseSuccessAndTheNextUpdateRepairs) {
    for (int model = 0; model < 3; ++model) {
        SCOPED_TRACE(kModelName[model]);
        Bench bench(model);
        const Plan plan = CleanRun(bench, true);
        ASSERT_GT(plan.requests, 0);
        const std::vector<long> points = Points(plan, 1499);
        for (const FaultType& type : kFaults) {
            SCOPED_TRACE(type.name);
            std::vector<long> at;
            for (long n : points) {
                const std::uint32_t code = plan.codes[static_cast<std::size_t>(n - 1)];
                if ((code == sim::kIoctlReadPage && type.reads) || (code == sim::kIoctlWritePage && type.writes) ||
                    (code == sim::kIoctlEraseSector && type.erases))
                    at.push_back(n);
            }
            const Outcome o = RunCases(static_cast<long>(at.size()),
                                       [&](long i) { return FaultAndRecover(bench, type, at[i]); });
            std::printf("single fault: %s, %s: %ld positions tried, %ld passed, %ld false successes, "
                        "%ld stamps left wrong under \"Verify ok\", %ld fallbacks left by an update without Ctrl\n",
                        kModelName[model], type.name, o.tried, o.passed, o.false_successes, o.stamp_left_wrong,
                        o.fallback_left);
            EXPECT_EQ(o.tried, static_cast<long>(at.size()));
            EXPECT_EQ(o.passed, o.tried) << Join(o.problems);
            EXPECT_EQ(o.false_successes, 0);
            EXPECT_EQ(o.fallback_left, 0);
        }
    }
}

}  // namespace
