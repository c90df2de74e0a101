// What the page-read fuzz targets share: a failed check stops the run, and how a faulty read of
// one page looks to the tool.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sim/sim.h"

namespace fuzz {

inline void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

struct Fault {
    sim::FaultKind kind;
    std::uint32_t arg;
};

// What a read of one page hands back under a fault: the data bytes into out, and how many of
// them the reply filled.
inline std::uint32_t Served(const std::uint8_t* flash_page, const Fault* f, std::uint8_t* out) {
    std::memcpy(out, flash_page, 256);
    if (f == nullptr) return 256;
    if (f->kind == sim::FaultKind::FailRequest) return 0;
    if (f->kind == sim::FaultKind::FlipReadBit) {
        out[f->arg % 2048 / 8] ^= static_cast<std::uint8_t>(1u << (f->arg % 8));
        return 256;
    }
    const std::uint32_t filled = f->arg < 260 ? f->arg : 260;
    return filled > 4 ? filled - 4 : 0;
}

inline Fault TakeFault(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0: return {sim::FaultKind::FailRequest, 0};
        case 1: return {sim::FaultKind::FlipReadBit, in.ConsumeIntegralInRange<std::uint32_t>(0, 2047)};
        default: return {sim::FaultKind::ShortReply, in.ConsumeIntegralInRange<std::uint32_t>(0, 260)};
    }
}

}  // namespace fuzz
