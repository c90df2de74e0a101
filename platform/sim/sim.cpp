// The simulated interfaces behind the device-facing Win32 calls: enumeration, opens, the four
// driver requests on a NOR flash, faults and the trace.
#include "platform/win32.h"
#include "platform/sim/sim.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace sim {

namespace {

// The one world every simulated call reads and changes: interfaces, devices, fault plan, trace and
// counters. Reset replaces it with a fresh World but keeps the trace file pointer.
World g_world;

// Enumeration sets: a snapshot of the paths listed when the set was made.
struct InfoSet {
    // The paths are copied when the set is made, so adding a device or unplugging one later does
    // not change a set already handed out. A member index is a position in this vector.
    std::vector<std::string> paths;
};
// Every set handed out and not yet destroyed. LiveSet checks handles against this list, so a
// destroyed or unknown handle is refused instead of being dereferenced. Reset deletes every set
// still here.
std::vector<InfoSet*> g_sets;

// A device handle is kHandleBase plus the device index: device 2 gets 0x5102. DeviceOfHandle
// reverses this.
constexpr std::uintptr_t kHandleBase = 0x5100;

// The only class GUID the enumeration calls accept. It is also written into each interface record
// they return.
const GUID kAudioClass = {0x6994AD04, 0x93EF, 0x11D0, {0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};

// A null pointer compares unequal, so a call that passes no class GUID is refused.
bool SameGuid(const GUID* a, const GUID& b) {
    return a != nullptr && std::memcmp(a, &b, sizeof b) == 0;
}

const char* KindName(Event::Kind k) {
    switch (k) {
        case Event::Open: return "open";
        case Event::OpenFailed: return "open-failed";
        case Event::Request: return "request";
        case Event::Close: return "close";
    }
    return "?";
}

// The two sinks are independent: the in-memory trace only when tracing is set, and a file line
// whenever a file is open. The file is flushed after each event, so it is complete up to the last
// event even if the process stops abruptly.
void Record(const Event& e) {
    if (g_world.tracing) g_world.trace.push_back(e);
    if (g_world.trace_file != nullptr) {
        std::fprintf(g_world.trace_file, "%s device=%d", KindName(e.kind), e.device);
        if (e.kind == Event::Request) {
            std::fprintf(g_world.trace_file, " code=0x%06X in=%u out=%u ok=%d", e.code, e.in_len, e.out_len,
                         e.ok ? 1 : 0);
            // The first four input bytes are logged as a little-endian number, the sector or page
            // for erase, write and read. Input 05 01 00 00 logs number=261.
            if (e.input.size() >= 4) {
                std::uint32_t n = e.input[0] | (e.input[1] << 8) | (e.input[2] << 16) |
                                  (static_cast<std::uint32_t>(e.input[3]) << 24);
                std::fprintf(g_world.trace_file, " number=%u", n);
            }
        } else {
            std::fprintf(g_world.trace_file, " path=%s", e.path.c_str());
        }
        std::fputc('\n', g_world.trace_file);
        std::fflush(g_world.trace_file);
    }
}

// Gives -1 for a value outside the handle range or for a device that is not open. So a handle used
// after CloseHandle is refused.
int DeviceOfHandle(HANDLE h) {
    std::uintptr_t v = reinterpret_cast<std::uintptr_t>(h);
    if (v < kHandleBase || v >= kHandleBase + g_world.devices.size()) return -1;
    int d = static_cast<int>(v - kHandleBase);
    return g_world.devices[d].open ? d : -1;
}

// Gives the first fault in list order whose number matches, so a second fault with the same number
// never applies.
const Fault* FaultAt(const Device& dev, long n) {
    for (const Fault& f : dev.faults)
        if (f.at == n) return &f;
    return nullptr;
}

// Little-endian. The top byte is widened first so the shift by 24 stays unsigned.
std::uint32_t Word(const void* p) {
    const std::uint8_t* b = static_cast<const std::uint8_t*>(p);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// Carries out one request on the device; gives whether the driver completed it.
bool Serve(Device& dev, std::uint32_t code, const std::uint8_t* in, std::uint32_t in_len, std::uint8_t* out,
           std::uint32_t out_len, std::uint32_t* returned) {
    // The count goes up before the power and unplug checks, so refused requests use up numbers
    // too. A fault at 3 hits the third request even if the first two failed.
    const long n = ++dev.requests;
    if (dev.powered_off || dev.unplugged) return false;
    const Fault* f = FaultAt(dev, n);
    // FailRequest stops before any effect and before *returned is written. The caller reports 0
    // bytes for any failure.
    if (f != nullptr && f->kind == FaultKind::FailRequest) return false;

    bool ok = false;
    std::uint32_t filled = 0;
    switch (code) {
        case kIoctlDeviceInfo:
            // DeviceInfo takes no input and needs room for all 56 words (224 bytes). The words are
            // copied in host byte order.
            if (in_len == 0 && out != nullptr && out_len >= sizeof dev.info) {
                std::memcpy(out, dev.info, sizeof dev.info);  // the host is little-endian
                filled = sizeof dev.info;
                ok = true;
            }
            break;
        case kIoctlEraseSector:
            // The input is exactly one 4-byte sector number. The output may be null as long as
            // out_len is at least 4. A sector at or past kSectorCount (32) fails and leaves the
            // flash as it was.
            if (in != nullptr && in_len == 4 && out_len >= 4) {
                std::uint32_t s = Word(in);
                if (s < kSectorCount) {
                    std::memset(&dev.flash[s * kSectorSize], 0xFF, kSectorSize);
                    dev.dirty = true;
                    filled = 4;
                    if (out != nullptr) std::memset(out, 0, 4);
                    ok = true;
                }
            }
            break;
        case kIoctlWritePage:
            // 260 bytes are a 4-byte page number followed by 256 data bytes. Page numbers run from
            // 0 to kPageCount - 1 (8191).
            if (in != nullptr && in_len == 260 && out_len >= 4) {
                std::uint32_t p = Word(in);
                if (p < kPageCount) {
                    std::uint32_t count = 256;
                    // WriteIgnored and PartialWrite still report success. Only the number of bytes
                    // programmed shrinks, and PartialWrite's arg is capped at 256.
                    if (f != nullptr && f->kind == FaultKind::WriteIgnored) count = 0;
                    if (f != nullptr && f->kind == FaultKind::PartialWrite) count = std::min<std::uint32_t>(f->arg, 256);
                    std::uint8_t* page = &dev.flash[p * kPageSize];
                    // Writing 0x0F over 0xF0 leaves 0x00. Data written over a page without an
                    // erase can only clear bits, never set them again.
                    for (std::uint32_t j = 0; j < count; ++j) page[j] &= in[4 + j];  // NOR: only clears bits
                    dev.dirty = true;
                    filled = 4;
                    if (out != nullptr) std::memset(out, 0, 4);
                    ok = true;
                }
            }
            break;
        case kIoctlReadPage:
            // The reply is 4 zero status bytes and then the page, so the output must hold 260
            // bytes.
            if (in != nullptr && in_len == 4 && out != nullptr && out_len >= 260) {
                std::uint32_t p = Word(in);
                if (p < kPageCount) {
                    std::uint8_t reply[260];
                    std::memset(reply, 0, 4);
                    std::memcpy(reply + 4, &dev.flash[p * kPageSize], kPageSize);
                    if (f != nullptr && f->kind == FaultKind::FlipReadBit) {
                        // arg mod 2048 picks one bit of the 256 data bytes. arg 10 flips bit 2 of
                        // data byte 1, which is reply[5]. Only the copy is changed; the flash
                        // stays as it was.
                        std::uint32_t bit = f->arg % 2048;
                        reply[4 + bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
                    }
                    std::memcpy(out, reply, 260);
                    filled = 260;
                    ok = true;
                }
            }
            break;
        default:
            break;
    }
    // ShortReply trims only the reported count here. The bytes already written to out stay whole,
    // which is why SimDeviceIoControl serves such a request into a scratch buffer.
    if (ok && f != nullptr && f->kind == FaultKind::ShortReply) filled = std::min(filled, f->arg);
    if (returned != nullptr) *returned = filled;
    // The cut comes after the request succeeds, so that request completes and only later ones
    // fail. The hook gets the device index, taken from the device's position in the vector.
    if (ok && f != nullptr && f->kind == FaultKind::PowerCut) {
        dev.powered_off = true;
        if (g_world.on_power_cut) g_world.on_power_cut(static_cast<int>(&dev - g_world.devices.data()));
    }
    return ok;
}

}  // namespace

World& world() { return g_world; }

// Sets are deleted before the world is replaced. The trace file survives the reset and stays open.
// No flash file is written.
void Reset() {
    for (InfoSet* s : g_sets) delete s;
    g_sets.clear();
    std::FILE* trace_file = g_world.trace_file;
    g_world = World();
    g_world.trace_file = trace_file;
}

// The model wraps modulo 3. The instance fills both the hex field (its low 16 bits) and the
// decimal field: model 1, instance 2 gives pid_5d23 and "6&2f1c0002&0&2".
std::string ModelPath(int model, int instance) {
    static const char* const pid[] = {"5d21", "5d23", "5d24"};
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "\\\\?\\usb#vid_0424&pid_%s#6&2f1c%04x&0&%d#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\svusbmidi1",
                  pid[model % 3], instance & 0xFFFF, instance);
    return buf;
}

// For models 0, 1 and 2, info[1] becomes 0x5D21, 0x5D23 and 0x5D24, the same ids ModelPath uses.
// The device index is the device's position in the vector. With no path given, that index also
// serves as the path's instance.
int AddDevice(int model, std::uint32_t revision, std::uint32_t number, const std::string& path) {
    Device dev;
    dev.model = model;
    dev.info[0] = 0x00000424;
    dev.info[1] = 0x5D21u + (model == 0 ? 0u : model == 1 ? 2u : 3u);
    dev.info[2] = revision;
    dev.info[6] = number;
    dev.flash.assign(kFlashSize, 0xFF);
    g_world.devices.push_back(dev);
    int index = static_cast<int>(g_world.devices.size()) - 1;
    Interface itf;
    itf.path = path.empty() ? ModelPath(model, index) : path;
    itf.device = index;
    g_world.interfaces.push_back(itf);
    return index;
}

// With device -1 the interface is listed by enumeration, but SimCreateFileA skips it, so any open
// of its path fails.
void AddForeign(const std::string& path) {
    Interface itf;
    itf.path = path;
    g_world.interfaces.push_back(itf);
}

// at() throws std::out_of_range for an index with no device.
Device& device(int index) { return g_world.devices.at(index); }

// Reads only the in-memory trace, so it is empty while tracing is off.
std::vector<Event> RequestsOf(int device_index) {
    std::vector<Event> out;
    for (const Event& e : g_world.trace)
        if (e.kind == Event::Request && e.device == device_index) out.push_back(e);
    return out;
}

void ClearTrace() { g_world.trace.clear(); }

// The file replaces the flash only when a full kFlashSize bytes are read. A missing or short file
// keeps the current content. The name is kept either way, so a later save creates the file.
void AttachFlashFile(int device_index, const std::string& file) {
    Device& dev = device(device_index);
    dev.flash_file = file;
    if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
        std::vector<std::uint8_t> content(kFlashSize);
        if (std::fread(content.data(), 1, kFlashSize, f) == kFlashSize) dev.flash = content;
        std::fclose(f);
    }
}

// dirty is cleared only once the file has been opened for writing.
void SaveFlash(int device_index) {
    Device& dev = device(device_index);
    if (dev.flash_file.empty()) return;
    if (std::FILE* f = std::fopen(dev.flash_file.c_str(), "wb")) {
        std::fwrite(dev.flash.data(), 1, dev.flash.size(), f);
        std::fclose(f);
        dev.dirty = false;
    }
}

}  // namespace sim

using sim::g_world;

extern "C" {

// Flags are recorded before any check, so tests see the flags of refused calls too. Any other
// class, an enumerator or a parent window gives INVALID_HANDLE_VALUE.
HDEVINFO WINAPI SimSetupDiGetClassDevsA(const GUID* ClassGuid, PCSTR Enumerator, HWND hwndParent, DWORD Flags) {
    g_world.class_flags.push_back(Flags);
    if (g_world.plan.no_set || !sim::SameGuid(ClassGuid, sim::kAudioClass) || Enumerator != nullptr ||
        hwndParent != nullptr)
        return INVALID_HANDLE_VALUE;
    if (g_world.plan.null_set) return nullptr;
    auto* set = new sim::InfoSet;
    for (const sim::Interface& itf : g_world.interfaces) {
        // Another maker's interface always counts as present. With DIGCF_PRESENT, unplugged
        // devices are left out; without it, every interface is listed.
        bool present = itf.device < 0 || !g_world.devices[itf.device].unplugged;
        if (present || !(Flags & DIGCF_PRESENT)) set->paths.push_back(itf.path);
    }
    sim::g_sets.push_back(set);
    ++g_world.sets_made;
    return set;
}

static sim::InfoSet* LiveSet(HDEVINFO h) {
    for (sim::InfoSet* s : sim::g_sets)
        if (s == h) return s;
    return nullptr;
}

BOOL WINAPI SimSetupDiEnumDeviceInterfaces(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                           const GUID* InterfaceClassGuid, DWORD MemberIndex,
                                           PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData) {
    // Recorded before any check, so indexes past the end appear too.
    g_world.members_asked.push_back(MemberIndex);
    sim::InfoSet* set = LiveSet(DeviceInfoSet);
    // An index at or past the number of paths gives FALSE, which marks the end of the list.
    if (set == nullptr || DeviceInfoData != nullptr || !sim::SameGuid(InterfaceClassGuid, sim::kAudioClass) ||
        DeviceInterfaceData == nullptr || DeviceInterfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA) ||
        MemberIndex >= set->paths.size())
        return FALSE;
    DeviceInterfaceData->InterfaceClassGuid = sim::kAudioClass;
    DeviceInterfaceData->Flags = 1;
    // Reserved carries the member index to SimSetupDiGetDeviceInterfaceDetailA, which finds the
    // path by it.
    DeviceInterfaceData->Reserved = MemberIndex;
    return TRUE;
}

BOOL WINAPI SimSetupDiGetDeviceInterfaceDetailA(HDEVINFO DeviceInfoSet,
                                                PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData,
                                                PSP_DEVICE_INTERFACE_DETAIL_DATA_A DeviceInterfaceDetailData,
                                                DWORD DeviceInterfaceDetailDataSize, PDWORD RequiredSize,
                                                PSP_DEVINFO_DATA DeviceInfoData) {
    sim::InfoSet* set = LiveSet(DeviceInfoSet);
    if (set == nullptr || DeviceInterfaceData == nullptr || DeviceInfoData != nullptr ||
        DeviceInterfaceData->Reserved >= set->paths.size())
        return FALSE;
    // Kept as long so it compares directly with the plan's member fields, where -1 means off.
    const long member = static_cast<long>(DeviceInterfaceData->Reserved);
    const std::string& path = set->paths[member];
    // The size is the offset of DevicePath plus the path and its NUL: an 80-character path needs
    // the offset plus 81.
    const DWORD needed =
        static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + path.size() + 1);
    if (DeviceInterfaceDetailData == nullptr) {
        // The size query: the call fails and reports the size, as the platform does.
        if (RequiredSize != nullptr && member != g_world.plan.no_size_at_member)
            *RequiredSize = member == g_world.plan.tiny_size_at_member ? 2 : needed;
        return FALSE;
    }
    // Checked only on the call that passes a buffer, after the size query has already answered.
    if (member == g_world.plan.detail_fail_at_member) return FALSE;
    // cbSize must equal the structure size, and a buffer smaller than needed fails. The path is
    // copied with its NUL.
    if (DeviceInterfaceDetailData->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) ||
        DeviceInterfaceDetailDataSize < needed)
        return FALSE;
    std::memcpy(DeviceInterfaceDetailData->DevicePath, path.c_str(), path.size() + 1);
    if (RequiredSize != nullptr) *RequiredSize = needed;
    return TRUE;
}

// An unknown or already destroyed set gives FALSE and leaves sets_destroyed unchanged, so
// destroying a set twice counts once.
BOOL WINAPI SimSetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
    sim::InfoSet* set = LiveSet(DeviceInfoSet);
    if (set == nullptr) return FALSE;
    sim::g_sets.erase(std::find(sim::g_sets.begin(), sim::g_sets.end(), set));
    delete set;
    ++g_world.sets_destroyed;
    return TRUE;
}

// The count goes up before the check, so alloc_fail_at n fails exactly the n-th call. A zero-byte
// request gets one byte, so success never returns null.
HLOCAL WINAPI SimLocalAlloc(UINT uFlags, SIZE_T uBytes) {
    ++g_world.allocs;
    if (g_world.allocs == g_world.plan.alloc_fail_at) return nullptr;
    void* p = (uFlags & LMEM_ZEROINIT) ? std::calloc(1, uBytes ? uBytes : 1) : std::malloc(uBytes ? uBytes : 1);
    return p;
}

// Only non-null pointers are counted, so frees can be compared with successful allocations.
HLOCAL WINAPI SimLocalFree(HLOCAL hMem) {
    if (hMem != nullptr) ++g_world.frees;
    std::free(hMem);
    return nullptr;
}

HANDLE WINAPI SimCreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                             LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                             DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
    // The event starts as a failed open and becomes Open only when every check passes. A path that
    // matches no supported interface is traced with device -1.
    sim::Event e{};
    e.kind = sim::Event::OpenFailed;
    e.path = lpFileName != nullptr ? lpFileName : "";
    e.access = dwDesiredAccess;
    e.share = dwShareMode;
    e.disposition = dwCreationDisposition;
    e.flags = dwFlagsAndAttributes;
    e.security = lpSecurityAttributes != nullptr;
    e.template_file = hTemplateFile != nullptr;
    HANDLE result = INVALID_HANDLE_VALUE;
    for (const sim::Interface& itf : g_world.interfaces) {
        if (itf.device < 0 || itf.path != e.path) continue;
        // The hook runs before the checks, so it can unplug or power off the device and make this
        // very open fail.
        if (g_world.on_open) g_world.on_open(itf.device);
        sim::Device& dev = g_world.devices[itf.device];
        e.device = itf.device;
        // Share mode 0 is exclusive: a second open of an open interface fails, as on Windows.
        bool shared_conflict = dev.open;
        // The open needs OPEN_EXISTING and read access, so a write-only open fails even on a free
        // device.
        if (!dev.unplugged && !dev.powered_off && !shared_conflict && dwCreationDisposition == OPEN_EXISTING &&
            (dwDesiredAccess & GENERIC_READ)) {
            dev.open = true;
            ++g_world.open_handles;
            e.kind = sim::Event::Open;
            result = reinterpret_cast<HANDLE>(sim::kHandleBase + itf.device);
        }
        // Only the first supported interface with this path decides the outcome.
        break;
    }
    sim::Record(e);
    return result;
}

BOOL WINAPI SimDeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize,
                               LPVOID lpOutBuffer, DWORD nOutBufferSize, LPDWORD lpBytesReturned,
                               LPOVERLAPPED lpOverlapped) {
    // An unknown or closed handle gives -1. The request then fails, counts against no device, and
    // is still traced with device -1.
    int d = sim::DeviceOfHandle(hDevice);
    sim::Event e{};
    e.kind = sim::Event::Request;
    e.device = d;
    e.code = dwIoControlCode;
    e.in_len = nInBufferSize;
    e.out_len = nOutBufferSize;
    e.overlapped = lpOverlapped != nullptr;
    e.bytes_returned_given = lpBytesReturned != nullptr;
    if (lpInBuffer != nullptr && nInBufferSize > 0) {
        const std::uint8_t* in = static_cast<const std::uint8_t*>(lpInBuffer);
        // The whole input is kept only for the in-memory trace.
        if (g_world.tracing) e.input.assign(in, in + nInBufferSize);
        else if (nInBufferSize >= 4) e.input.assign(in, in + 4);  // the number is enough for a trace file
    }
    bool ok = false;
    if (d >= 0) {
        sim::Device& dev = g_world.devices[d];
        std::uint32_t returned = 0;
        std::uint8_t* out = static_cast<std::uint8_t*>(lpOutBuffer);
        // Serve counts the request before it looks up faults, so the fault that will apply is the
        // one at requests + 1.
        const sim::Fault* f = sim::FaultAt(dev, dev.requests + 1);
        if (f != nullptr && f->kind == sim::FaultKind::ShortReply && out != nullptr) {
            // Serve into a scratch buffer and hand over only the short part.
            std::vector<std::uint8_t> scratch(nOutBufferSize);
            ok = sim::Serve(dev, dwIoControlCode, static_cast<const std::uint8_t*>(lpInBuffer), nInBufferSize,
                            scratch.data(), nOutBufferSize, &returned);
            if (ok) std::memcpy(out, scratch.data(), returned);
        } else {
            ok = sim::Serve(dev, dwIoControlCode, static_cast<const std::uint8_t*>(lpInBuffer), nInBufferSize, out,
                            nOutBufferSize, &returned);
        }
        // A failed request reports 0 bytes, even when Serve filled something before failing.
        if (lpBytesReturned != nullptr) *lpBytesReturned = ok ? returned : 0;
    }
    e.ok = ok;
    if (g_world.tracing || g_world.trace_file != nullptr) sim::Record(e);
    return ok ? TRUE : FALSE;
}

BOOL WINAPI SimCloseHandle(HANDLE hObject) {
    int d = sim::DeviceOfHandle(hObject);
    sim::Event e{};
    e.kind = sim::Event::Close;
    e.device = d;
    // A bad or already closed handle gives FALSE but is still traced.
    if (d < 0) {
        sim::Record(e);
        return FALSE;
    }
    sim::Device& dev = g_world.devices[d];
    dev.open = false;
    --g_world.open_handles;
    // If several interfaces name this device, the path of the last one is logged.
    for (const sim::Interface& itf : g_world.interfaces)
        if (itf.device == d) e.path = itf.path;
    sim::Record(e);
    // A changed flash is written to its file at each close, so the file holds the content as of
    // the last close.
    if (dev.dirty && !dev.flash_file.empty()) sim::SaveFlash(d);
    return TRUE;
}

}  // extern "C"
