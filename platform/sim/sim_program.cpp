// Sets up the simulated interfaces of the sim program from its environment, before WinMain runs:
// which world it sees, where each interface keeps its flash between runs, and where the trace goes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "flash/images/image_store.h"
#include "flash/images/image_tables.h"
#include "platform/sim/sim.h"

namespace {

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "flashsim: %s\n", message.c_str());
    std::fflush(stderr);
    std::exit(2);
}

const char* Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// A run of the program stands for a power cycle: an interface whose main region starts with the
// carried main image boots it, so its driver reports the carried version from then on.
bool HoldsCarriedMainImage(const sim::Device& dev) {
    const std::uint32_t* image = nullptr;
    std::uint32_t words = 0;
    switch (dev.model) {
        case MODEL_ZQ: image = ZqMainImage; words = ZQ_MAIN_IMAGE_WORDS; break;
        case MODEL_PELLORO: image = PelloroMainImage; words = PELLORO_MAIN_IMAGE_WORDS; break;
        case MODEL_KMZ: image = KmzMainImage; words = KMZ_MAIN_IMAGE_WORDS; break;
        default: return false;
    }
    const std::uint32_t start = (dev.model == MODEL_ZQ ? 6u : 8u) * sim::kSectorSize;
    if (dev.flash.size() < start + 4u * words) return false;
    for (std::uint32_t i = 0; i < words; ++i)
        for (std::uint32_t k = 0; k < 4; ++k)
            if (dev.flash[start + 4 * i + k] != static_cast<std::uint8_t>(image[i] >> (8 * k))) return false;
    return true;
}

std::string FlashFileName(const std::string& dir, int index, int model) {
    static const char* const kModelName[] = {"zq", "pelloro", "kmz"};
    std::string name = dir;
    if (name.back() != '/' && name.back() != '\\') name += '/';
    name += "device" + std::to_string(index) + "-" + (model >= 0 && model < 3 ? kModelName[model] : "other") + ".bin";
    return name;
}

bool SetUpWorld() {
    if (const char* file = Env("FLASHSIM_WORLD")) {
        std::string error;
        if (!sim::LoadWorldFile(file, &error)) Fail(error);
    } else {
        sim::LoadDefaultWorld();
    }
    sim::World& world = sim::world();
    // Nothing reads the in-memory trace in a program run; it would only grow with every request.
    world.tracing = false;

    if (const char* dir = Env("FLASHSIM_FLASH_DIR")) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (!std::filesystem::is_directory(dir, ec))
            Fail(std::string(dir) + ": cannot make the flash directory");
        for (std::size_t d = 0; d < world.devices.size(); ++d)
            sim::AttachFlashFile(static_cast<int>(d), FlashFileName(dir, static_cast<int>(d), world.devices[d].model));
    }
    for (sim::Device& dev : world.devices)
        if (HoldsCarriedMainImage(dev)) dev.info[2] = ToolVersions.main[dev.model];

    if (const char* trace = Env("FLASHSIM_TRACE")) {
        world.trace_file = std::fopen(trace, "w");
        if (world.trace_file == nullptr) Fail(std::string(trace) + ": cannot write the trace file");
    }
    return true;
}

// Runs before WinMain: this file is linked into the sim program directly, never through a library.
[[maybe_unused]] const bool world_ready = SetUpWorld();

}  // namespace
