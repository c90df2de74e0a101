// Routes the device-facing Win32 calls (SetupAPI, CreateFileA, DeviceIoControl, CloseHandle,
// LocalAlloc, LocalFree) to the simulated interfaces. Included by the platform header only.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Declared with C linkage so they match the definitions in the extern "C" block of sim.cpp. They
// are declared before the macros below, so their own names are not rewritten.
HDEVINFO WINAPI SimSetupDiGetClassDevsA(const GUID* ClassGuid, PCSTR Enumerator, HWND hwndParent, DWORD Flags);
BOOL WINAPI SimSetupDiEnumDeviceInterfaces(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                           const GUID* InterfaceClassGuid, DWORD MemberIndex,
                                           PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData);
BOOL WINAPI SimSetupDiGetDeviceInterfaceDetailA(HDEVINFO DeviceInfoSet,
                                                PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData,
                                                PSP_DEVICE_INTERFACE_DETAIL_DATA_A DeviceInterfaceDetailData,
                                                DWORD DeviceInterfaceDetailDataSize, PDWORD RequiredSize,
                                                PSP_DEVINFO_DATA DeviceInfoData);
BOOL WINAPI SimSetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet);
HANDLE WINAPI SimCreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                             LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                             DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL WINAPI SimDeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize,
                               LPVOID lpOutBuffer, DWORD nOutBufferSize, LPDWORD lpBytesReturned,
                               LPOVERLAPPED lpOverlapped);
BOOL WINAPI SimCloseHandle(HANDLE hObject);
HLOCAL WINAPI SimLocalAlloc(UINT uFlags, SIZE_T uBytes);
HLOCAL WINAPI SimLocalFree(HLOCAL hMem);

#ifdef __cplusplus
}
#endif

// In any file that includes this header, each later use of these names compiles as a call to the
// Sim function, so the enumeration code runs unchanged against the simulated interfaces.
#define SetupDiGetClassDevsA SimSetupDiGetClassDevsA
#define SetupDiEnumDeviceInterfaces SimSetupDiEnumDeviceInterfaces
#define SetupDiGetDeviceInterfaceDetailA SimSetupDiGetDeviceInterfaceDetailA
#define SetupDiDestroyDeviceInfoList SimSetupDiDestroyDeviceInfoList
// CloseHandle is rerouted too, so in these files closing anything that is not an open simulated
// device returns FALSE.
#define CreateFileA SimCreateFileA
#define DeviceIoControl SimDeviceIoControl
#define CloseHandle SimCloseHandle
// Memory comes from malloc and calloc and goes back through free, counted by the world, so blocks
// from SimLocalAlloc must be released with SimLocalFree.
#define LocalAlloc SimLocalAlloc
#define LocalFree SimLocalFree
