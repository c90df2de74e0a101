// An interface unplugged as any pass or test of an update opens it: the failure texts, nothing
// reported as success, and a whole repair once it is plugged back in.
#include "tests/reliability_fixture.h"

namespace {

using namespace reliability;

struct Expected {
    Step step;
    int kind;  // -1 for the shared texts
};

// What follows when every open from the one made under `last` on fails: the rest of that region.
std::vector<Expected> RestAfterUnplug(const Strings& before, bool ctrl) {
    if (before.empty()) {
        // A fallback test that cannot open answers no: the fallback is written only with Ctrl.
        const int kind = ctrl ? IMAGE_FALLBACK : IMAGE_MAIN;
        return {{Step::Erase, kind}, {Step::BlankCheck, kind}, {Step::BlankFailed, -1}};
    }
    const Text last = Classify(before.back());
    switch (last.step) {
        case Step::Erase: return {{Step::BlankCheck, last.kind}, {Step::BlankFailed, -1}};
        case Step::BlankCheck: return {{Step::BlankFailed, -1}};
        case Step::Program: return {{Step::Verify, last.kind}, {Step::VerifyFailed, last.kind}};
        case Step::Verify: return {{Step::VerifyFailed, last.kind}};
        case Step::VerifyOk: {
            // A stamp write: after the DSP region's the FireWire region runs and fails.
            const bool after_dsp = before.size() >= 2 && Classify(before[before.size() - 2]).kind == IMAGE_DSP;
            if (!after_dsp) return {};
            return {{Step::Erase, IMAGE_FIREWIRE}, {Step::BlankCheck, IMAGE_FIREWIRE}, {Step::BlankFailed, -1}};
        }
        default: return {{Step::Unknown, -1}};
    }
}

TEST(Unplug, AtEveryOpenOfAnUpdate) {
    long tried = 0, recovered = 0;
    for (int model = 0; model < 3; ++model) {
        for (bool ctrl : {true, false}) {
            SCOPED_TRACE(std::string(kModelName[model]) + (ctrl ? ", Ctrl held" : ", Ctrl not held"));
            Bench bench(model);
            // The texts shown when each open of a clean update is made.
            bench.Restore();
            std::vector<Strings> at_open;
            sim::world().on_open = [&](int) { at_open.push_back(bench.Texts()); };
            bench.Run(ctrl);
            sim::world().on_open = nullptr;
            ASSERT_GE(at_open.size(), 5u);

            for (std::size_t k = 0; k < at_open.size(); ++k) {
                SCOPED_TRACE("unplugged at open " + std::to_string(k + 1));
                ++tried;
                bench.Restore();
                std::size_t opens = 0;
                long requests_then = -1;
                VerifiedWatch watch(bench);
                sim::world().on_open = [&](int) {
                    watch.Look();
                    if (opens++ == k) {
                        bench.dev().unplugged = true;
                        requests_then = bench.dev().requests;
                    }
                };
                bench.Run(ctrl);
                watch.Look();
                sim::world().on_open = nullptr;
                EXPECT_EQ(watch.false_successes, 0);
                EXPECT_EQ(bench.dev().requests, requests_then) << "a request reached the unplugged interface";
                EXPECT_EQ(sim::world().open_handles, 0);

                const Strings texts = bench.Texts();
                const Strings& before = at_open[k];
                ASSERT_GE(texts.size(), before.size());
                EXPECT_TRUE(std::equal(before.begin(), before.end(), texts.begin()));
                const std::vector<Expected> rest = RestAfterUnplug(before, ctrl);
                ASSERT_EQ(texts.size(), before.size() + rest.size()) << Join(texts);
                for (std::size_t i = 0; i < rest.size(); ++i) {
                    const Text t = Classify(texts[before.size() + i]);
                    EXPECT_EQ(t.step, rest[i].step) << texts[before.size() + i];
                    if (rest[i].kind >= 0) {
                        EXPECT_EQ(t.kind, rest[i].kind) << texts[before.size() + i];
                    }
                    if (t.step == Step::VerifyFailed) {
                        EXPECT_GT(t.count, 0);
                    }
                }
                const bool verified_before =
                    std::any_of(before.begin(), before.end(), [](const std::string& s) { return s == "Verify ok"; });
                EXPECT_EQ(UpdateVerified, verified_before ? 1 : 0);
                EXPECT_FALSE(AnyDevicePresent()) << "an unplugged interface is still listed";

                // Plugged back in, one update without Ctrl repairs it.
                bench.dev().unplugged = false;
                ASSERT_TRUE(bench.Run(false));
                EXPECT_EQ(bench.Texts().back(), "Verify ok");
                const bool repaired = bench.FirstDifference(bench.want_new) < 0 ||
                                      bench.FirstDifference(bench.want_old_fallback) < 0;
                EXPECT_TRUE(repaired) << "flash differs at byte " << bench.FirstDifference(bench.want_new);
                recovered += repaired;
            }
        }
    }
    std::printf("unplugged: %ld opens tried, %ld recovered\n", tried, recovered);
}

}  // namespace
