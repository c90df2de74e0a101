// Enumerates the audio-class device interfaces and enters the supported ones, in member order,
// into DeviceTable; the acceptance rule is plain string work on the reported paths.
#include "device/device_table.h"

#include <cstddef>
#include <cstring>

#include "platform/win32.h"

DeviceTableEntries DeviceTable;

const char* const ModelPathPrefix[MODEL_COUNT] = {
    "\\\\?\\usb#vid_0424&pid_5d21#",
    "\\\\?\\usb#vid_0424&pid_5d23#",
    "\\\\?\\usb#vid_0424&pid_5d24#",
};

const char DRIVER_REFERENCE[] = "svusbmidi1";

namespace {

// KSCATEGORY_AUDIO, the audio device-interface class.
const GUID AudioInterfaceClass = {0x6994AD04, 0x93EF, 0x11D0, {0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};

// Gives the model whose prefix the path begins with and which carries the reference string, or -1.
DeviceModel AcceptedModel(const char* path) {
    for (DeviceModel m = 0; m < MODEL_COUNT; ++m) {
        if (ComparePathPrefix(path, ModelPathPrefix[m], PATH_PREFIX_LENGTH) == 0)
            return std::strstr(path, DRIVER_REFERENCE) != nullptr ? m : -1;
    }
    return -1;
}

}  // namespace

int ComparePathPrefix(const char* a, const char* b, int n) {
    for (int i = 0; i < n; ++i) {
        if (a[i] == '\0' || b[i] == '\0' || a[i] != b[i]) return 1;
    }
    return 0;
}

int EnumerateDevices(char (*paths)[DEVICE_PATH_SIZE]) {
    HDEVINFO set = SetupDiGetClassDevsA(&AudioInterfaceClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE || set == nullptr) return 0;

    int count = 0;
    DWORD member = 0;
    for (;;) {
        SP_DEVICE_INTERFACE_DATA data;
        std::memset(&data, 0, sizeof data);
        data.cbSize = sizeof(SP_DEVICE_INTERFACE_DATA);
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &AudioInterfaceClass, member, &data)) break;

        DWORD required = 0;
        SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &required, nullptr);
        // A size without room for the path's NUL is no usable size either: the block must hold cbSize.
        if (required <= offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath)) break;

        auto* detail = static_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_A>(LocalAlloc(LMEM_ZEROINIT, required));
        if (detail == nullptr) break;
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
        if (!SetupDiGetDeviceInterfaceDetailA(set, &data, detail, required, nullptr, nullptr)) {
            LocalFree(detail);
            break;
        }

        const char* path = detail->DevicePath;
        // The path is NUL-terminated within the block the platform filled; a path that does not
        // fit its 256-byte slot would name no interface once cut, so it is not entered.
        const std::size_t room = required - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
        const std::size_t length = strnlen(path, room);
        DeviceModel model = length < room && length < DEVICE_PATH_SIZE ? AcceptedModel(path) : -1;
        if (model >= 0) {
            std::memcpy(paths[count], path, length + 1);
            DeviceTable.model[count] = model;
            ++count;
        }
        LocalFree(detail);

        ++member;
        if (count >= MAX_DEVICES) break;
    }
    SetupDiDestroyDeviceInfoList(set);
    return count;
}

int AnyDevicePresent() { return EnumerateDevices(DeviceTable.path) != 0 ? 1 : 0; }

int CountDevices() { return EnumerateDevices(DeviceTable.path); }
