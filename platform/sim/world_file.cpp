// Reads a simulated world from a small text file, or sets up the default world, for runs of the
// sim program outside the tests. One interface per line, in member order:
//   device zq|pelloro|kmz [revision=N] [number=N] [path=P] [flash=old|erased] [unplugged]
//   foreign PATH
// Blank lines and lines starting with '#' are ignored; numbers are decimal or 0x-prefixed hex.
#include "platform/sim/sim.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace sim {

namespace {

// Parsed by LoadDefaultWorld through the same code as a file. The foreign line comes first, so it
// takes member 0 and the three devices take members 1 to 3. Each device's number equals its model
// index, and each has flash=old, so FillOldFirmware runs for every one.
const char kDefaultWorld[] =
    "# Another maker's audio interface, then one interface of each model on older firmware.\n"
    "foreign \\\\?\\hdaudio#func_01&ven_10ec&dev_0269&subsys_17aa3a4b&rev_1003#4&1b2f9c3&0&0001"
    "#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\elineouttopo\n"
    "device zq revision=110 number=0 flash=old\n"
    "device pelloro revision=180 number=1 flash=old\n"
    "device kmz revision=348 number=2 flash=old\n";

// Base 0 in strtoull accepts decimal and 0x hex, and also reads a leading 0 as octal, so "010"
// gives 8. Text that is empty, has anything after the number ("12abc"), exceeds 32 bits or starts
// with '-' is refused. The '-' test is needed because strtoull would otherwise wrap "-1" into a
// huge value. *value is written only when the function returns true.
bool ParseNumber(const std::string& text, std::uint32_t* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (end == nullptr || *end != '\0' || v > 0xFFFFFFFFull || text[0] == '-') return false;
    *value = static_cast<std::uint32_t>(v);
    return true;
}

}  // namespace

// Starts from an empty world and adds one interface per accepted line, so a successful load holds
// exactly the text's entries. On the first bad line it writes "name:line: reason" to *error when
// error is given, resets the world again and returns false. A failed load therefore keeps none of
// the earlier lines either.
bool LoadWorldText(const std::string& text, const std::string& name, std::string* error) {
    Reset();
    std::istringstream in(text);
    std::string line;
    // Every line read is counted, blank and '#' lines included, so messages name the line as an
    // editor shows it; fail captures it by reference and reports the line being parsed.
    int number = 0;
    auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = name + ":" + std::to_string(number) + ": " + why;
        Reset();
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        // Drops one trailing carriage return so CRLF text parses like LF; without it the last word
        // would carry '\r', and "flash=old\r" would be refused.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string kind;
        // A line of only spaces yields no word and is skipped. '#' need only start the first word,
        // so "#x y" is a comment too.
        if (!(words >> kind) || kind[0] == '#') continue;
        if (kind == "foreign") {
            std::string path;
            if (!(words >> path)) return fail("'foreign' needs the interface path");
            std::string extra;
            if (words >> extra) return fail("unexpected '" + extra + "' after the path");
            // Same 1000-character cap as a device's path= value.
            if (path.size() > 1000) return fail("path longer than 1000 characters");
            AddForeign(path);
            continue;
        }
        if (kind != "device") return fail("unknown entry '" + kind + "' (expected 'device' or 'foreign')");
        std::string model_name;
        if (!(words >> model_name)) return fail("'device' needs a model: zq, pelloro or kmz");
        // Maps the model name to the index 0, 1 or 2 that AddDevice takes; any other name gives
        // -1.
        int model = model_name == "zq" ? 0 : model_name == "pelloro" ? 1 : model_name == "kmz" ? 2 : -1;
        if (model < 0) return fail("unknown model '" + model_name + "' (expected zq, pelloro or kmz)");
        // Defaults for a bare "device kmz": revision 0, number 0, empty path, old flash, plugged
        // in.
        std::uint32_t revision = 0, devnum = 0;
        std::string path, flash = "old";
        bool unplugged = false;
        std::string field;
        while (words >> field) {
            std::size_t eq = field.find('=');
            // For a word without '=', key is the whole word and value is empty. A repeated key is
            // accepted and the last one wins: "revision=1 revision=2" gives 2.
            std::string key = field.substr(0, eq), value = eq == std::string::npos ? "" : field.substr(eq + 1);
            // Tested before the '=' check so the bare word is accepted; "unplugged=1" instead
            // reaches the last branch as the unknown key "unplugged".
            if (field == "unplugged") {
                unplugged = true;
            } else if (eq == std::string::npos) {
                return fail("expected key=value, found '" + field + "'");
            } else if (key == "revision" || key == "number") {
                if (!ParseNumber(value, key == "revision" ? &revision : &devnum))
                    return fail("'" + key + "' needs a number from 0 to 0xFFFFFFFF, found '" + value + "'");
            } else if (key == "path") {
                // Only an explicit empty value is refused; leaving path= out passes an empty
                // string to AddDevice.
                if (value.empty() || value.size() > 1000) return fail("'path' needs 1 to 1000 characters");
                path = value;
            } else if (key == "flash") {
                if (value != "old" && value != "erased") return fail("'flash' is old or erased, found '" + value + "'");
                flash = value;
            } else {
                return fail("unknown key '" + key + "'");
            }
        }
        // unplugged is set on the device after it has been added. FillOldFirmware runs only for
        // flash=old, so flash=erased keeps whatever flash AddDevice gives.
        int d = AddDevice(model, revision, devnum, path);
        device(d).unplugged = unplugged;
        if (flash == "old") FillOldFirmware(d);
    }
    return true;
}

bool LoadWorldFile(const std::string& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Reset();
        if (error != nullptr) *error = file + ":0: cannot read the world file";
        return false;
    }
    std::ostringstream text;
    // Reads the whole file into memory; the file name becomes the name in messages.
    text << in.rdbuf();
    return LoadWorldText(text.str(), file, error);
}

// The result and message are collected and dropped. Were the built-in text to fail, fail's Reset
// would leave the world empty.
void LoadDefaultWorld() {
    std::string error;
    LoadWorldText(kDefaultWorld, "default world", &error);
}

}  // namespace sim
