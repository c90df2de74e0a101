// How far the program and verify passes walk each image. The walk's last index is a constant of
// the tool per model and kind; it is not always the image's last word (see ImageLength).
#include "flash/images/image_store.h"

// The passes take words 0 to ImageLength inclusive. The Solvane ZQ fallback shares the main image's
// constant, and the 8-sector fallbacks add the MultiBoot header to their main image's count. Where the
// walk runs past an image, ImageByte gives 0xFF, which is what an erased flash already holds.
std::uint32_t ImageLength(std::uint32_t device_index, ImageKind kind) {
    switch (DeviceTable.model[device_index]) {
    case MODEL_ZQ:
        return ZQ_MAIN_IMAGE_WORDS;  // main and fallback alike
    case MODEL_PELLORO:
        return kind == IMAGE_FALLBACK ? MULTIBOOT_HEADER_WORDS + PELLORO_MAIN_IMAGE_WORDS
                                      : PELLORO_MAIN_IMAGE_WORDS;
    case MODEL_KMZ:
        switch (kind) {
        case IMAGE_FALLBACK: return MULTIBOOT_HEADER_WORDS + KMZ_MAIN_IMAGE_WORDS - 1;
        case IMAGE_DSP: return KMZ_DSP_IMAGE_WORDS;
        case IMAGE_FIREWIRE: return KMZ_FIREWIRE_IMAGE_WORDS - 1;
        default: return KMZ_MAIN_IMAGE_WORDS - 1;
        }
    default:
        return 0;
    }
}
