// The program's compiled resources (the .res file windres makes from the resource script), read
// by the stand-in to build pages and by the tests that check the bytes the program carries.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

struct ResourceEntry {
    bool type_named = false;      // a type given by name rather than by number
    std::uint16_t type = 0;       // the number, when not named
    bool name_named = false;
    std::uint16_t id = 0;
    std::uint16_t language = 0;
    std::uint16_t memory_flags = 0;
    std::vector<std::uint8_t> data;
};

// The path of the program's compiled resources ("" when the build made none).
const char* ResourceFilePath();
// Every resource of the file, in order; empty when the file cannot be read or is malformed.
const std::vector<ResourceEntry>& ProgramResources();
// The resource of numeric type and id, or nullptr.
const ResourceEntry* FindProgramResource(std::uint16_t type, std::uint16_t id);

}  // namespace host
