// What the reliability sweeps share: one simulated interface with older firmware, the flash each
// outcome must leave, a watch on "Verify ok" against flash, and cases run across worker processes.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "device/device_table.h"
#include "flash/images/image_store.h"
#include "flash/stamps.h"
#include "flash/update.h"
#include "tests/engine_fixture.h"

namespace reliability {

using Strings = std::vector<std::string>;

const char* const kModelName[3] = {"Solvane ZQ", "Pelloro", "Solvane KMZ"};
const char* const kKindName[4] = {"main", "fallback", "DSP", "FireWire"};
constexpr std::size_t kSlot[4] = {1, 0, 2, 3};  // region position by kind

inline std::size_t RegionBytes(int model) { return (model == 0 ? 6u : 8u) * 65536u; }
inline std::size_t RegionStart(int model, int kind) { return kSlot[kind] * RegionBytes(model); }
inline int KindCount(int model) { return model == 2 ? 4 : 2; }

// The full sweeps run when FLASHTOOL_SWEEP=full (the `sweep` label); otherwise a sample.
inline bool FullSweep() {
    const char* mode = std::getenv("FLASHTOOL_SWEEP");
    return mode != nullptr && std::strcmp(mode, "full") == 0;
}

// ---- status texts ----

enum class Step { Erase, BlankCheck, BlankFailed, Program, Verify, VerifyOk, VerifyFailed, Unknown };

struct Text {
    Step step = Step::Unknown;
    int kind = -1;  // -1 for the texts every kind shares
    long count = 0;  // of a verify-failure text
};

inline Text Classify(const std::string& text) {
    static const char* const erase[4] = {"Erasing..", "Erasing fallback..", "Erasing dsp firmware..",
                                         "Erasing firewire.."};
    static const char* const blank[4] = {"Blank check..", "Blank check fallback..", "Blank check dsp firmware..",
                                         "Blank check firewire.."};
    static const char* const program[4] = {"Programming..", "Programming fallback..",
                                           "Programming dsp firmware..", "Programming firewire.."};
    static const char* const verify[4] = {"Verify..", "Verify fallback..", "Verify dsp firmware..",
                                          "Verify firewire.."};
    static const char* const failed[4] = {"Verify failed, %d errors", "Verify fallback, %d errors",
                                          "Verify dsp firmware, %d errors", "Verify firewire, %d errors"};
    if (text == "Blank check failed, please try again") return {Step::BlankFailed, -1, 0};
    if (text == "Verify ok") return {Step::VerifyOk, -1, 0};
    for (int k = 0; k < 4; ++k) {
        if (text == erase[k]) return {Step::Erase, k, 0};
        if (text == blank[k]) return {Step::BlankCheck, k, 0};
        if (text == program[k]) return {Step::Program, k, 0};
        if (text == verify[k]) return {Step::Verify, k, 0};
        int n = 0;
        char again[256];
        if (std::sscanf(text.c_str(), failed[k], &n) == 1) {
            std::snprintf(again, sizeof again, failed[k], n);
            if (text == again) return {Step::VerifyFailed, k, n};
        }
    }
    return {};
}

// One region as the status texts tell it.
struct RegionRun {
    int kind = -1;
    enum Outcome { Passed, BlankFailed, VerifyFailed } outcome = Passed;
    long count = 0;
};

// Splits the texts of one finished update into its regions; gives false (with the reason) when
// they are not a sequence of whole regions, each erase, blank check[, program, verify] and its end.
inline bool SplitRegions(const Strings& texts, std::vector<RegionRun>* runs, std::string* why) {
    runs->clear();
    std::size_t t = 0;
    auto at = [&](std::size_t i) { return i < texts.size() ? Classify(texts[i]) : Text{}; };
    while (t < texts.size()) {
        const Text erase = at(t);
        RegionRun run;
        run.kind = erase.kind;
        const bool head = erase.step == Step::Erase && at(t + 1).step == Step::BlankCheck && at(t + 1).kind == run.kind;
        if (!head) {
            *why = "no erase and blank check at text " + std::to_string(t) + " \"" + texts[t] + "\"";
            return false;
        }
        if (at(t + 2).step == Step::BlankFailed) {
            run.outcome = RegionRun::BlankFailed;
            t += 3;
        } else if (at(t + 2).step == Step::Program && at(t + 2).kind == run.kind && at(t + 3).step == Step::Verify &&
                   at(t + 3).kind == run.kind && at(t + 4).step == Step::VerifyOk) {
            run.outcome = RegionRun::Passed;
            t += 5;
        } else if (at(t + 2).step == Step::Program && at(t + 3).step == Step::Verify && at(t + 4).kind == run.kind &&
                   at(t + 4).step == Step::VerifyFailed && at(t + 4).count > 0) {
            run.outcome = RegionRun::VerifyFailed;
            run.count = at(t + 4).count;
            t += 5;
        } else {
            *why = "region " + std::string(kKindName[run.kind]) + " does not end as a region ends, at text " +
                   std::to_string(t);
            return false;
        }
        runs->push_back(run);
    }
    // Regions come in flash order, fallback first when it is written, and none follows a failure.
    static const int order[4] = {IMAGE_FALLBACK, IMAGE_MAIN, IMAGE_DSP, IMAGE_FIREWIRE};
    std::size_t next = 0;
    for (std::size_t r = 0; r < runs->size(); ++r) {
        while (next < 4 && order[next] != (*runs)[r].kind) ++next;
        if (next == 4) {
            *why = "regions out of order";
            return false;
        }
        ++next;
        if ((*runs)[r].outcome != RegionRun::Passed && r + 1 != runs->size()) {
            *why = "a region follows the failed " + std::string(kKindName[(*runs)[r].kind]) + " region";
            return false;
        }
    }
    return true;
}

// ---- one interface ----

// One simulated interface of a model holding older firmware, and one device page.
class Bench {
public:
    explicit Bench(int model_) : model(model_) {
        ResetProcessState();
        sim::world().tracing = false;
        host::Control status, progress;
        status.id = IDC_STATUS;
        progress.id = IDC_PROGRESS;
        page = host::CreateWindowRecord({status, progress});
        sim::AddDevice(model, 100, 0);
        sim::FillOldFirmware(0);
        old_flash = dev().flash;
        for (int kind = 0; kind < KindCount(model); ++kind) {
            std::vector<std::uint8_t> region(RegionBytes(model), 0xFF);
            const std::vector<std::uint8_t> image = engine_test::ImageBytes(model, kind);
            std::copy(image.begin(), image.end(), region.begin());
            image_region[kind] = region;
        }
        // After a whole update: every region holds its image, the stamps their values, the rest
        // of the flash what it held.
        want_new = old_flash;
        for (int kind = 0; kind < KindCount(model); ++kind)
            std::copy(image_region[kind].begin(), image_region[kind].end(),
                      want_new.begin() + static_cast<long>(RegionStart(model, kind)));
        if (model == MODEL_KMZ) {
            PutWord(&want_new, DSP_STAMP_ADDRESS, ToolVersions.dsp);
            PutWord(&want_new, FIREWIRE_STAMP_ADDRESS, ToolVersions.firewire);
        }
        want_old_fallback = want_new;
        std::copy(old_flash.begin(), old_flash.begin() + static_cast<long>(RegionBytes(model)), want_old_fallback.begin());
    }
    ~Bench() {
        sim::world().on_open = nullptr;
        sim::world().on_power_cut = nullptr;
    }

    sim::Device& dev() const { return sim::device(0); }

    // The interface as it was before the first update: older firmware, powered, plugged in.
    void Restore() {
        sim::Device& d = dev();
        d.flash = old_flash;
        d.faults.clear();
        d.powered_off = false;
        d.unplugged = false;
        d.requests = 0;
        sim::world().on_open = nullptr;
        sim::world().on_power_cut = nullptr;
        UpdateVerified = 0;
    }

    // "Update" on the page: a new enumeration, then the update when the interface is found.
    bool Run(bool ctrl) {
        for (int id : {IDC_STATUS, IDC_PROGRESS}) host::ControlOf(page, id)->messages.clear();
        host::SetCtrlHeld(ctrl);
        if (!AnyDevicePresent()) return false;
        RunUpdate(page, 0);
        return true;
    }

    Strings Texts() const { return host::TextsOf(page, IDC_STATUS); }

    // Whether the kind's region holds exactly its image and erased bytes after it; with
    // stamp_allowed, the region's last word may also hold its stamp.
    bool HoldsImage(int kind, bool stamp_allowed) const {
        const std::uint8_t* flash = dev().flash.data() + RegionStart(model, kind);
        const std::vector<std::uint8_t>& want = image_region[kind];
        const std::size_t n = want.size();
        if (!stamp_allowed || (kind != IMAGE_DSP && kind != IMAGE_FIREWIRE))
            return std::memcmp(flash, want.data(), n) == 0;
        if (std::memcmp(flash, want.data(), n - 4) != 0) return false;
        const std::uint32_t stamp = kind == IMAGE_DSP ? ToolVersions.dsp : ToolVersions.firewire;
        const std::uint32_t word = Word(flash + n - 4);
        return word == 0xFFFFFFFFu || word == stamp;
    }

    bool FallbackIs(const std::vector<std::uint8_t>& want) const {
        return std::memcmp(dev().flash.data(), want.data(), RegionBytes(model)) == 0;
    }

    // The first flash byte that differs from want, or -1.
    long FirstDifference(const std::vector<std::uint8_t>& want) const {
        const auto m = std::mismatch(dev().flash.begin(), dev().flash.end(), want.begin());
        return m.first == dev().flash.end() ? -1 : static_cast<long>(m.first - dev().flash.begin());
    }

    static std::uint32_t Word(const std::uint8_t* b) {
        return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    }
    static void PutWord(std::vector<std::uint8_t>* flash, std::uint32_t address, std::uint32_t value) {
        for (int k = 0; k < 4; ++k) (*flash)[address + k] = static_cast<std::uint8_t>(value >> (8 * k));
    }

    const int model;
    HWND page = nullptr;
    std::vector<std::uint8_t> old_flash;
    std::vector<std::uint8_t> image_region[4];
    std::vector<std::uint8_t> want_new;           // every region new
    std::vector<std::uint8_t> want_old_fallback;  // the fallback as it was, the other regions new
};

// Follows the texts of a running update and checks each "Verify ok" against flash at the first
// chance after it: the next open (nothing changes flash between a verify and the next open), a
// power cut, or the end of the update.
class VerifiedWatch {
public:
    explicit VerifiedWatch(const Bench& bench) : bench_(bench) {}

    void Look() {
        const Strings texts = bench_.Texts();
        for (; seen_ < texts.size(); ++seen_) {
            const Text t = Classify(texts[seen_]);
            if (t.step == Step::Verify) last_verify_ = t.kind;
            if (t.step != Step::VerifyOk) continue;
            if (last_verify_ < 0) {
                problems.push_back("\"Verify ok\" without a verify");
                continue;
            }
            verified.push_back(last_verify_);
            if (!bench_.HoldsImage(last_verify_, false)) {
                ++false_successes;
                problems.push_back(std::string("\"Verify ok\" but the ") + kKindName[last_verify_] +
                                   " region does not hold its image");
            }
        }
    }

    // Every region verified so far still holds its image (its stamp may have been written since).
    bool VerifiedStillHold() const {
        for (int kind : verified)
            if (!bench_.HoldsImage(kind, true)) return false;
        return true;
    }

    std::vector<int> verified;
    int false_successes = 0;
    Strings problems;

private:
    const Bench& bench_;
    std::size_t seen_ = 0;
    int last_verify_ = -1;
};

// ---- the shape of a clean update ----

struct Plan {
    long requests = 0;                // requests of the whole update
    long first_fallback_erase = 0;    // 1-based number of the erase of sector 0, 0 when there is none
    std::vector<long> pass_starts;    // requests sent before each open
    std::vector<std::uint32_t> codes;  // code of each request, in order
};

inline Plan CleanRun(Bench& bench, bool ctrl) {
    bench.Restore();
    Plan plan;
    sim::world().on_open = [&](int) { plan.pass_starts.push_back(bench.dev().requests); };
    sim::world().tracing = true;
    sim::ClearTrace();
    bench.Run(ctrl);
    sim::world().tracing = false;
    sim::world().on_open = nullptr;
    const std::vector<sim::Event> requests = sim::RequestsOf(0);
    sim::ClearTrace();
    plan.requests = static_cast<long>(requests.size());
    for (std::size_t n = 0; n < requests.size(); ++n) {
        plan.codes.push_back(requests[n].code);
        if (plan.first_fallback_erase == 0 && requests[n].code == sim::kIoctlEraseSector &&
            engine_test::NumberOf(requests[n]) == 0)
            plan.first_fallback_erase = static_cast<long>(n) + 1;
    }
    return plan;
}

// Request numbers 1 to N; or, for CI, the first requests of every pass and the last one before
// it, a fixed stride, and the last request.
inline std::vector<long> Points(const Plan& plan, long stride) {
    std::set<long> points;
    if (FullSweep()) {
        for (long n = 1; n <= plan.requests; ++n) points.insert(n);
    } else {
        for (long start : plan.pass_starts)
            for (long n = start; n <= start + 2; ++n)
                if (n >= 1 && n <= plan.requests) points.insert(n);
        for (long n = 1; n <= plan.requests; n += stride) points.insert(n);
        points.insert(plan.requests);
    }
    return {points.begin(), points.end()};
}

// ---- cases across worker processes ----

struct CaseResult {
    bool passed = true;
    int false_successes = 0;
    // A stamp left wrong under "Verify ok" (no verify reads a stamp), which the sweeps report, and
    // a failed fallback that an update without Ctrl then leaves as it is, which they fail on.
    int stamp_left_wrong = 0;
    int fallback_left = 0;
    std::string problem;  // why it did not pass
};

struct Outcome {
    long tried = 0, passed = 0, false_successes = 0, stamp_left_wrong = 0, fallback_left = 0;
    Strings problems;  // the first few
};

// Runs cases 0 to count - 1 in worker processes (the simulator and DeviceTable are process-wide),
// each worker taking every workers-th case, and sums what they found.
inline Outcome RunCases(long count, const std::function<CaseResult(long)>& run) {
    long workers = static_cast<long>(std::thread::hardware_concurrency());
    if (const char* w = std::getenv("FLASHTOOL_SWEEP_WORKERS")) workers = std::atol(w);
    workers = std::clamp(workers, 1L, std::max(1L, count));
    std::fflush(stdout);
    std::fflush(stderr);
    std::vector<pid_t> pids;
    std::vector<int> fds;
    for (long w = 0; w < workers; ++w) {
        int fd[2];
        if (pipe(fd) != 0) {
            ADD_FAILURE() << "pipe failed";
            break;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            close(fd[0]);
            Outcome mine;
            for (long i = w; i < count; i += workers) {
                const CaseResult r = run(i);
                ++mine.tried;
                mine.passed += r.passed;
                mine.false_successes += r.false_successes;
                mine.stamp_left_wrong += r.stamp_left_wrong;
                mine.fallback_left += r.fallback_left;
                if (!r.passed && mine.problems.size() < 5) mine.problems.push_back(r.problem);
            }
            std::string out = std::to_string(mine.tried) + " " + std::to_string(mine.passed) + " " +
                              std::to_string(mine.false_successes) + " " + std::to_string(mine.stamp_left_wrong) + " " +
                              std::to_string(mine.fallback_left) + "\n";
            for (const std::string& p : mine.problems) out += p + "\n";
            for (std::size_t done = 0; done < out.size();) {
                const ssize_t n = write(fd[1], out.data() + done, out.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            close(fd[1]);
            _exit(0);
        }
        close(fd[1]);
        if (pid < 0) {
            close(fd[0]);
            ADD_FAILURE() << "fork failed";
            break;
        }
        pids.push_back(pid);
        fds.push_back(fd[0]);
    }
    Outcome total;
    for (std::size_t w = 0; w < pids.size(); ++w) {
        std::string text;
        char buf[4096];
        for (ssize_t n; (n = read(fds[w], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
        close(fds[w]);
        int status = 0;
        waitpid(pids[w], &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "worker " << w << " ended abnormally";
        long tried = 0, passed = 0, false_successes = 0, stamp_left_wrong = 0, fallback_left = 0;
        if (std::sscanf(text.c_str(), "%ld %ld %ld %ld %ld", &tried, &passed, &false_successes, &stamp_left_wrong,
                        &fallback_left) != 5) {
            ADD_FAILURE() << "worker " << w << " reported nothing";
            continue;
        }
        total.tried += tried;
        total.passed += passed;
        total.false_successes += false_successes;
        total.stamp_left_wrong += stamp_left_wrong;
        total.fallback_left += fallback_left;
        std::size_t from = text.find('\n');
        while (from != std::string::npos && from + 1 < text.size()) {
            const std::size_t to = text.find('\n', from + 1);
            if (total.problems.size() < 10) total.problems.push_back(text.substr(from + 1, to - from - 1));
            from = to;
        }
    }
    return total;
}

inline std::string Join(const Strings& lines) {
    std::string out;
    for (const std::string& l : lines) out += "  " + l + "\n";
    return out;
}

}  // namespace reliability
