// Where each region lies in an interface's serial flash: the region order and the region size of
// each model, read from DeviceTable at every call so a re-enumerated index follows its new model.
#include "flash/geometry.h"

#include "device/device_table.h"

std::uint32_t RegionSlot(ImageKind kind) {
    switch (kind) {
    case IMAGE_FALLBACK: return 0;
    case IMAGE_MAIN: return 1;
    case IMAGE_DSP: return 2;
    default: return 3;  // IMAGE_FIREWIRE
    }
}

std::uint32_t SectorsPerRegion(std::uint32_t device_index) {
    return DeviceTable.model[device_index] == MODEL_ZQ ? 6 : 8;
}

std::uint32_t RegionStartWord(std::uint32_t device_index, ImageKind kind) {
    return RegionSlot(kind) * SectorsPerRegion(device_index) * WORDS_PER_SECTOR;
}
