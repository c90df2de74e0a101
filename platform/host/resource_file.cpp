// Reads the program's compiled resources once: a .res file is a row of entries, each a header
// (sizes, type, name, flags, language) followed by the resource's data, both 32-bit aligned.
#include "platform/host/resource_file.h"

#include <fstream>
#include <iterator>

namespace host {

namespace {

#ifdef FLASHTOOL_RESOURCE_FILE
const char kResourceFile[] = FLASHTOOL_RESOURCE_FILE;
#else
const char kResourceFile[] = "";
#endif

std::uint32_t Read16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8);
}

std::uint32_t Read32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return Read16(b, at) | (Read16(b, at + 2) << 16);
}

// A type or name field: 0xFFFF and a number, or a NUL-terminated UTF-16 name. Gives false when
// the field runs past `end`.
bool ReadNameOrNumber(const std::vector<std::uint8_t>& b, std::size_t* at, std::size_t end, bool* named,
                      std::uint16_t* number) {
    if (*at + 2 > end) return false;
    if (Read16(b, *at) == 0xFFFF) {
        if (*at + 4 > end) return false;
        *named = false;
        *number = static_cast<std::uint16_t>(Read16(b, *at + 2));
        *at += 4;
        return true;
    }
    *named = true;
    *number = 0xFFFF;
    while (*at + 2 <= end) {
        const std::uint32_t c = Read16(b, *at);
        *at += 2;
        if (c == 0) return true;
    }
    return false;
}

std::vector<ResourceEntry> Parse(const std::vector<std::uint8_t>& b) {
    std::vector<ResourceEntry> out;
    std::size_t pos = 0;
    while (pos + 8 <= b.size()) {
        const std::uint32_t data_size = Read32(b, pos);
        const std::uint32_t header_size = Read32(b, pos + 4);
        const std::size_t header_end = pos + header_size;
        if (header_size < 32 || header_end > b.size() || data_size > b.size() - header_end) return {};
        ResourceEntry e;
        std::size_t at = pos + 8;
        if (!ReadNameOrNumber(b, &at, header_end, &e.type_named, &e.type)) return {};
        if (!ReadNameOrNumber(b, &at, header_end, &e.name_named, &e.id)) return {};
        at = (at + 3) & ~static_cast<std::size_t>(3);
        if (at + 16 > header_end) return {};
        e.memory_flags = static_cast<std::uint16_t>(Read16(b, at + 4));
        e.language = static_cast<std::uint16_t>(Read16(b, at + 6));
        e.data.assign(b.begin() + header_end, b.begin() + header_end + data_size);
        // The file opens with an empty entry that only marks it as 32-bit resources.
        if (!(data_size == 0 && !e.type_named && e.type == 0)) out.push_back(std::move(e));
        pos = (header_end + data_size + 3) & ~static_cast<std::size_t>(3);
    }
    if (pos < b.size()) return {};
    return out;
}

}  // namespace

const char* ResourceFilePath() { return kResourceFile; }

const std::vector<ResourceEntry>& ProgramResources() {
    static const std::vector<ResourceEntry> resources = [] {
        std::ifstream in(kResourceFile, std::ios::binary);
        if (!in) return std::vector<ResourceEntry>{};
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return Parse(bytes);
    }();
    return resources;
}

const ResourceEntry* FindProgramResource(std::uint16_t type, std::uint16_t id) {
    for (const ResourceEntry& e : ProgramResources())
        if (!e.type_named && !e.name_named && e.type == type && e.id == id) return &e;
    return nullptr;
}

}  // namespace host
