// Power lost after any request of an update: what flash holds at that moment, and that one
// uninterrupted update without Ctrl afterwards leaves every region with its image.
#include "tests/reliability_fixture.h"

namespace {

using namespace reliability;

// Cuts the power after request n of an update from older firmware, plugs the interface back in
// and updates it again without Ctrl.
CaseResult CutAndRecover(Bench& bench, bool ctrl, const Plan& plan, long n) {
    CaseResult result;
    auto fail = [&](const std::string& why) {
        if (result.passed) result.problem = std::string(kModelName[bench.model]) + (ctrl ? ", Ctrl" : "") +
                                            ", cut after request " + std::to_string(n) + ": " + why;
        result.passed = false;
    };
    bench.Restore();
    bench.dev().faults.push_back({sim::FaultKind::PowerCut, n});
    VerifiedWatch watch(bench);
    const std::uint8_t* new_page0 = bench.image_region[IMAGE_FALLBACK].data();
    bool cut = false;
    sim::world().on_open = [&](int) { watch.Look(); };
    sim::world().on_power_cut = [&](int) {
        cut = true;
        // Page 0 is what the FPGA starts from and what the next update looks at first.
        const std::uint8_t* page0 = bench.dev().flash.data();
        const bool blank = std::all_of(page0, page0 + 256, [](std::uint8_t b) { return b == 0xFF; });
        if (!blank && std::memcmp(page0, bench.old_flash.data(), 256) != 0 && std::memcmp(page0, new_page0, 256) != 0)
            fail("page 0 is neither old, erased nor the new fallback's first page");
        watch.Look();
        if (!watch.VerifiedStillHold()) fail("a region that showed \"Verify ok\" lost its image");
    };
    bench.Run(ctrl);
    watch.Look();
    if (!cut) fail("the power cut never took effect");
    if (watch.false_successes) fail(watch.problems.front());
    result.false_successes = watch.false_successes;
    if (sim::world().open_handles != 0) fail("a handle stayed open");

    // Plugged back in: one update without Ctrl.
    bench.dev().powered_off = false;
    bench.dev().faults.clear();
    sim::world().on_power_cut = nullptr;
    VerifiedWatch again(bench);
    sim::world().on_open = [&](int) { again.Look(); };
    if (!bench.Run(false)) fail("the interface is not found after it was plugged back in");
    again.Look();
    sim::world().on_open = nullptr;
    result.false_successes += again.false_successes;
    const Strings texts = bench.Texts();
    if (texts.empty() || texts.back() != "Verify ok") fail("the update after the cut does not end with \"Verify ok\"");
    // The fallback keeps its old content only when the cut came before its first erase.
    const bool fallback_untouched = plan.first_fallback_erase == 0 || n < plan.first_fallback_erase;
    const std::vector<std::uint8_t>& want = fallback_untouched ? bench.want_old_fallback : bench.want_new;
    const long at = bench.FirstDifference(want);
    if (at >= 0) fail("after the next update flash differs at byte " + std::to_string(at));
    return result;
}

TEST(PowerCut, AfterEveryRequestTheNextUpdateRepairs) {
    for (int model = 0; model < 3; ++model) {
        for (bool ctrl : {true, false}) {
            SCOPED_TRACE(std::string(kModelName[model]) + (ctrl ? ", Ctrl held" : ", Ctrl not held"));
            Bench bench(model);
            const Plan plan = CleanRun(bench, ctrl);
            ASSERT_GT(plan.requests, 0);
            ASSERT_EQ(plan.first_fallback_erase > 0, ctrl);
            const std::vector<long> points = Points(plan, 997);
            const Outcome o = RunCases(static_cast<long>(points.size()),
                                       [&](long i) { return CutAndRecover(bench, ctrl, plan, points[i]); });
            std::printf("power cut: %s, Ctrl %s: %ld requests, %ld cut points tried, %ld recovered, "
                        "%ld false successes\n",
                        kModelName[model], ctrl ? "held" : "not held", plan.requests, o.tried, o.passed,
                        o.false_successes);
            EXPECT_EQ(o.tried, static_cast<long>(points.size()));
            EXPECT_EQ(o.passed, o.tried) << Join(o.problems);
            EXPECT_EQ(o.false_successes, 0);
        }
    }
}

}  // namespace
