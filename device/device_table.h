// Discovery of the supported interfaces and the process-wide table through which every
// other part of the tool reaches an interface by its device index.
#pragma once

#include <cstdint>

constexpr int MAX_DEVICES = 4;
constexpr int DEVICE_PATH_SIZE = 256;
constexpr int PATH_PREFIX_LENGTH = 26;

typedef std::int32_t DeviceModel;
enum : DeviceModel { MODEL_ZQ = 0, MODEL_PELLORO = 1, MODEL_KMZ = 2, MODEL_COUNT = 3 };

// Two parallel arrays: entry i is model[i] together with path[i].
struct DeviceTableEntries {
    DeviceModel model[MAX_DEVICES];
    char path[MAX_DEVICES][DEVICE_PATH_SIZE];
};
extern DeviceTableEntries DeviceTable;

// The interface path prefix of each model (26 characters, lower case, closing '#').
extern const char* const ModelPathPrefix[MODEL_COUNT];
// The driver's reference string that a supported interface's path contains.
extern const char DRIVER_REFERENCE[];

// 0 when the first n characters of a and b are equal and none is NUL, or when n <= 0; else 1.
int ComparePathPrefix(const char* a, const char* b, int n);
// Fills paths (and DeviceTable's models) with the accepted interfaces; gives how many were written.
int EnumerateDevices(char (*paths)[DEVICE_PATH_SIZE]);
int AnyDevicePresent();
int CountDevices();
