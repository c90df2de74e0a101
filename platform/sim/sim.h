// Simulated audio-class interfaces: the world the tests and the sim program run against.
// Test equipment: a NOR flash, DeviceInfo words and a fault plan behind each supported interface.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace sim {

constexpr std::uint32_t kFlashSize = 2u * 1024u * 1024u;
constexpr std::uint32_t kSectorSize = 65536;
constexpr std::uint32_t kPageSize = 256;
constexpr std::uint32_t kSectorCount = kFlashSize / kSectorSize;
constexpr std::uint32_t kPageCount = kFlashSize / kPageSize;

// Request codes the simulated driver answers.
constexpr std::uint32_t kIoctlDeviceInfo = 0x22600C;
constexpr std::uint32_t kIoctlEraseSector = 0x226030;
constexpr std::uint32_t kIoctlWritePage = 0x226034;
constexpr std::uint32_t kIoctlReadPage = 0x226038;

enum class FaultKind {
    FailRequest,      // the request at `at` fails (DeviceIoControl gives FALSE, nothing done)
    PowerCut,         // after request `at` completes, every later request and open fails
    WriteIgnored,     // the write at `at` reports success and changes nothing
    PartialWrite,     // the write at `at` programs only its first `arg` data bytes
    FlipReadBit,      // the read at `at` returns bit `arg` (0..2047) of its data flipped
    ShortReply,       // the request at `at` succeeds but fills only its first `arg` output bytes
};

struct Fault {
    FaultKind kind;
    long at;          // 1-based number of the request to this device
    std::uint32_t arg = 0;
};

struct Device {
    int model = 0;                       // 0, 1, 2 as the tool numbers models
    std::uint32_t info[56] = {};         // DeviceInfo words; 2 = revision, 6 = device number
    std::vector<std::uint8_t> flash;     // kFlashSize bytes
    bool unplugged = false;              // opens fail and enumerations do not list it
    bool powered_off = false;            // set by a power cut
    bool open = false;
    long requests = 0;                   // requests received since the last reset of the count
    std::vector<Fault> faults;
    std::string flash_file;              // kept there when not empty
    bool dirty = false;
};

struct Interface {
    std::string path;
    int device = -1;                     // index into World::devices, -1 for another maker's interface
};

struct Event {
    enum Kind { Open, OpenFailed, Request, Close } kind;
    int device = -1;
    std::string path;
    std::uint32_t access = 0, share = 0, disposition = 0, flags = 0;
    bool security = false, overlapped = false, bytes_returned_given = false;
    bool template_file = false;
    std::uint32_t code = 0;
    std::vector<std::uint8_t> input;     // the input bytes, or only the first 4 when not tracing in memory
    std::uint32_t in_len = 0, out_len = 0;  // the buffer sizes the program passed
    bool ok = false;
};

struct EnumPlan {
    bool no_set = false;                 // SetupDiGetClassDevsA fails
    bool null_set = false;               // ... or gives a null handle
    long detail_fail_at_member = -1;     // the detail read fails at this member index
    long no_size_at_member = -1;         // the size query reports no size at this member index
    long tiny_size_at_member = -1;       // the size query reports 2 bytes at this member index
    long alloc_fail_at = -1;             // the n-th LocalAlloc (1-based) of the world fails
};

struct World {
    std::vector<Interface> interfaces;   // in member order
    std::vector<Device> devices;
    EnumPlan plan;
    std::vector<Event> trace;
    bool tracing = true;                 // keep events in memory
    std::FILE* trace_file = nullptr;     // and/or write them as lines
    // Counters of the enumeration calls, for tests.
    long sets_made = 0, sets_destroyed = 0, allocs = 0, frees = 0;
    std::vector<std::uint32_t> members_asked;
    std::vector<std::uint32_t> class_flags;
    int open_handles = 0;
    // Test hooks, each given the device index: when a power cut takes effect (right after the
    // request it follows), and before an open of the device's interface is decided.
    std::function<void(int)> on_power_cut;
    std::function<void(int)> on_open;
};

World& world();

// Empties the world: no interfaces, no faults, empty trace; flash files are not written.
void Reset();

// Adds a supported interface with a device behind it (flash erased) and gives the device index.
int AddDevice(int model, std::uint32_t revision, std::uint32_t number, const std::string& path = "");
// Adds an interface of another maker (or one the tool must not accept).
void AddForeign(const std::string& path);
// The usual path of a model's interface: "\\?\usb#vid_0424&pid_5d2X#<instance>#{class}\svusbmidi1".
std::string ModelPath(int model, int instance);

Device& device(int index);
// Fills the device's flash with an older complete set of firmware: a fallback with its MultiBoot
// header (models 1, 2) or its own older fallback (model 0), older main, DSP and FireWire content,
// and old version stamps on model 2. Deterministic.
void FillOldFirmware(int device_index);

// Requests of one device in the trace, in order.
std::vector<Event> RequestsOf(int device_index);
void ClearTrace();

// Loads a world description (see world_file.cpp for the format). On an error, gives false and
// puts "FILE:LINE: reason" into *error; the current world is then left empty.
bool LoadWorldFile(const std::string& file, std::string* error);
bool LoadWorldText(const std::string& text, const std::string& name, std::string* error);
// The world used when no world file is named: one interface of each model running older firmware,
// with another maker's interface among them.
void LoadDefaultWorld();

// Flash persistence: reads the device's flash file if it exists, else keeps the current content.
void AttachFlashFile(int device_index, const std::string& file);
void SaveFlash(int device_index);

}  // namespace sim
