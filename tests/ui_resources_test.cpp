// The program's compiled resources, read from the file windres made of the resource script: the
// device page template byte by byte and the version block field by field.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/dialog_template.h"
#include "platform/host/resource_file.h"
#include "platform/win32.h"
#include "ui/resources/resource.h"

namespace {

// These are the standard Windows resource type numbers for dialog (5) and version (16), and the US
// English language id.
constexpr std::uint16_t kDialog = 5;
constexpr std::uint16_t kVersion = 16;
constexpr std::uint16_t kEnglishUs = 0x0409;

// Widens each byte to a little-endian 16-bit unit and ends with a zero unit: "ab" gives 61 00 62
// 00 00 00.
std::vector<std::uint8_t> Utf16(const std::string& s) {
    std::vector<std::uint8_t> out;
    for (char c : s) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(0);
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

// The resource file holds only two entries, both with numeric type and name: the page template and
// version block 1.
TEST(ProgramResources, ExactlyTheTemplateAndTheVersionBlockInUsEnglish) {
    const std::vector<host::ResourceEntry>& all = host::ProgramResources();
    ASSERT_EQ(all.size(), 2u) << host::ResourceFilePath();
    EXPECT_FALSE(all[0].type_named || all[0].name_named);
    EXPECT_EQ(all[0].type, kDialog);
    EXPECT_EQ(all[0].id, IDD_DEVICE_PAGE);
    EXPECT_FALSE(all[1].type_named || all[1].name_named);
    EXPECT_EQ(all[1].type, kVersion);
    EXPECT_EQ(all[1].id, 1);
    for (const host::ResourceEntry& e : all) EXPECT_EQ(e.language, kEnglishUs);
}

struct Item {
    std::uint16_t id;
    std::uint16_t class_number;  // 0 for the named class
    const char* text;
    std::int16_t x, y, cx, cy;
    std::uint32_t style;
};

// The style shared by every static text control.
constexpr std::uint32_t kStatic = 0x50020000;
// Controls are listed in template order. Id 0xFFFF is shared by the three fixed labels, class
// numbers 0x0080 and 0x0082 are the predefined button and static classes, and the progress bar is
// named by its class string.
const Item kItems[12] = {
    {IDOK, 0x0080, "Update", 132, 104, 52, 16, 0x50010001},
    {0xFFFF, 0x0082, "New Revision:", 8, 8, 80, 8, kStatic},
    {IDC_NEW_REVISION, 0x0082, "0", 96, 8, 103, 8, kStatic},
    {0xFFFF, 0x0082, "Current Revision:", 8, 24, 80, 8, kStatic},
    {IDC_CURRENT_REVISION, 0x0082, "0", 96, 24, 103, 8, kStatic},
    {IDC_DSP_LABEL, 0x0082, "DSP Firmware Version:", 8, 40, 80, 8, kStatic},
    {IDC_DSP_VERSION, 0x0082, "0", 96, 40, 103, 8, kStatic},
    {IDC_FIREWIRE_LABEL, 0x0082, "Firewire Revision:", 8, 56, 80, 8, kStatic},
    {IDC_FIREWIRE_REVISION, 0x0082, "0", 96, 56, 103, 8, kStatic},
    {0xFFFF, 0x0082, "Programming Status:", 8, 72, 80, 8, kStatic},
    {IDC_STATUS, 0x0082, "not programmed", 96, 72, 150, 8, kStatic},
    {IDC_PROGRESS, 0, "Progress1", 8, 88, 176, 12, 0x50800001},
};

TEST(PageTemplate, HeaderAndTwelveControls) {
    const host::ResourceEntry* res = host::FindProgramResource(kDialog, IDD_DEVICE_PAGE);
    ASSERT_NE(res, nullptr) << host::ResourceFilePath();
    const std::vector<std::uint8_t>& b = res->data;
    const host::DialogTemplate t = host::ParseDialogTemplate(b);
    ASSERT_TRUE(t.ok);

    // A standard template starts with its style; an extended one would start 01 00 FF FF.
    ASSERT_GE(b.size(), 4u);
    // The style dword is stored little-endian, so C4 00 C8 90 reads as 0x90C800C4.
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + 4), (std::vector<std::uint8_t>{0xC4, 0x00, 0xC8, 0x90}));
    EXPECT_EQ(t.style, 0x90C800C4u);
    EXPECT_EQ(t.ex_style, 0u);
    EXPECT_EQ(t.count, 12);
    EXPECT_EQ(t.x, 0);
    EXPECT_EQ(t.y, 0);
    EXPECT_EQ(t.cx, 206);
    EXPECT_EQ(t.cy, 130);
    EXPECT_EQ(t.menu.kind, host::TemplateName::None);
    EXPECT_EQ(t.cls.kind, host::TemplateName::None);
    EXPECT_EQ(t.caption.name, "Solvane USB Flash Update Tool, HW Revision 1");
    EXPECT_EQ(t.font_size, 8);
    EXPECT_EQ(t.font, "MS Sans Serif");
    // An end equal to the size shows that the parser consumed every byte, with nothing trailing.
    EXPECT_EQ(t.end, b.size());

    ASSERT_EQ(t.items.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(testing::Message() << "control " << i + 1);
        const Item& want = kItems[i];
        const host::DialogItem& got = t.items[i];
        // Each item starts on a four-byte boundary within the template.
        EXPECT_EQ(got.offset % 4, 0u);
        EXPECT_EQ(got.style, want.style);
        EXPECT_EQ(got.ex_style, 0u);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.cx, want.cx);
        EXPECT_EQ(got.cy, want.cy);
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.text.kind, host::TemplateName::Name);
        EXPECT_EQ(got.text.name, want.text);
        EXPECT_EQ(got.creation_data, 0);

        // The class field follows the 18 bytes of style, extended style, position, size and id.
        const std::size_t at = got.offset + 18;
        // A numbered class is FF FF followed by the 16-bit class number, whose high byte is 0
        // here; the progress bar's class is its UTF-16 name.
        std::vector<std::uint8_t> expected_class =
            want.class_number != 0
                ? std::vector<std::uint8_t>{0xFF, 0xFF, static_cast<std::uint8_t>(want.class_number), 0x00}
                : Utf16("msctls_progress32");
        ASSERT_LE(at + expected_class.size(), b.size());
        EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + at, b.begin() + at + expected_class.size()), expected_class);
    }
}

// One node of a version block: length, value length, type (1 text), key, value, children.
struct VersionNode {
    std::string key;
    std::uint16_t value_length = 0;
    std::uint16_t type = 0;
    std::vector<std::uint8_t> value;
    std::vector<VersionNode> children;
};

// Reads a little-endian 16-bit value at byte offset at; the caller must keep at + 1 inside b.
std::uint32_t Word16(const std::vector<std::uint8_t>& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

// Parses one node at offset at and, recursively, its children up to the node's length, then stores
// in next the end rounded up to four bytes. It fails when the header or value runs past the data
// or the length is under 6. For the root, the 15-letter key starts at byte 6, so its terminator
// takes bytes 36 and 37, and rounding 38 up puts the value at 40.
bool ParseNode(const std::vector<std::uint8_t>& b, std::size_t at, VersionNode* node, std::size_t* next) {
    if (at + 6 > b.size()) return false;
    const std::size_t length = Word16(b, at);
    const std::size_t end = at + length;
    if (length < 6 || end > b.size()) return false;
    node->value_length = static_cast<std::uint16_t>(Word16(b, at + 2));
    node->type = static_cast<std::uint16_t>(Word16(b, at + 4));
    std::size_t p = at + 6;
    // Keeps only the low byte of each key unit, stopping at the zero unit or the node's end.
    for (; p + 2 <= end && Word16(b, p) != 0; p += 2) node->key.push_back(static_cast<char>(b[p]));
    // Skips the terminator and rounds up to a multiple of four.
    p = (p + 2 + 3) & ~std::size_t{3};
    // For a text node (type 1) the value length counts 16-bit units, so it is doubled into bytes.
    const std::size_t value_bytes = node->type == 1 ? 2u * node->value_length : node->value_length;
    if (p + value_bytes > end) return false;
    node->value.assign(b.begin() + p, b.begin() + p + value_bytes);
    p = (p + value_bytes + 3) & ~std::size_t{3};
    // Children fill the rest of the node; each child's next offset is already aligned, and a
    // failing child fails the whole parse.
    while (p < end) {
        VersionNode child;
        if (!ParseNode(b, p, &child, &p)) return false;
        node->children.push_back(child);
    }
    *next = (end + 3) & ~std::size_t{3};
    return true;
}

// Takes the low byte of each unit until a zero unit or the value's end.
std::string Text(const std::vector<std::uint8_t>& value) {
    std::string s;
    for (std::size_t i = 0; i + 1 < value.size() && value[i] != 0; i += 2) s.push_back(static_cast<char>(value[i]));
    return s;
}

// A little-endian 32-bit value at offset at, built from two 16-bit reads.
std::uint32_t Word32(const std::vector<std::uint8_t>& v, std::size_t at) { return Word16(v, at) | (Word16(v, at + 2) << 16); }

TEST(VersionBlock, FixedInfoStringsAndTranslation) {
    const host::ResourceEntry* res = host::FindProgramResource(kVersion, 1);
    ASSERT_NE(res, nullptr) << host::ResourceFilePath();
    VersionNode root;
    std::size_t next = 0;
    ASSERT_TRUE(ParseNode(res->data, 0, &root, &next));
    EXPECT_EQ(root.key, "VS_VERSION_INFO");

    // The fixed part is 52 bytes: thirteen 32-bit fields read at offsets 0 to 48.
    ASSERT_EQ(root.value.size(), 52u);
    const struct {
        const char* field;
        std::size_t offset;
        std::uint32_t value;
    } fixed[] = {
        {"signature", 0, 0xFEEF04BD}, {"structure version", 4, 0x00010000},
        {"file version high", 8, 0x00010000}, {"file version low", 12, 0},
        {"product version high", 16, 0x00010000}, {"product version low", 20, 0},
        {"flags mask", 24, 0x3F}, {"flags", 28, 0},
        {"OS", 32, 0x40004}, {"type", 36, 1},
        {"subtype", 40, 0}, {"date high", 44, 0},
        {"date low", 48, 0},
    };
    for (const auto& f : fixed) EXPECT_EQ(Word32(root.value, f.offset), f.value) << f.field;

    ASSERT_EQ(root.children.size(), 2u);
    const VersionNode& strings = root.children[0];
    EXPECT_EQ(strings.key, "StringFileInfo");
    ASSERT_EQ(strings.children.size(), 1u);
    const VersionNode& table = strings.children[0];
    EXPECT_EQ(table.key, "040704b0");

    // A nullptr leaves the value unchecked here; those two values are compared with each other
    // below.
    const std::pair<const char*, const char*> entries[12] = {
        {"Comments", ""},
        {"CompanyName", "Solvane"},
        {"FileDescription", "Solvane Flash Update Tool"},
        {"FileVersion", "1.00"},
        {"InternalName", nullptr},
        {"LegalCopyright", "Copyright (C) Solvane"},
        {"LegalTrademarks", ""},
        {"OriginalFilename", nullptr},
        {"PrivateBuild", ""},
        {"ProductName", "Solvane Flash Update Tool"},
        {"ProductVersion", "1.00"},
        {"SpecialBuild", ""},
    };
    ASSERT_EQ(table.children.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(entries[i].first);
        EXPECT_EQ(table.children[i].key, entries[i].first);
        EXPECT_EQ(table.children[i].type, 1);
        if (entries[i].second != nullptr) {
            EXPECT_EQ(Text(table.children[i].value), entries[i].second);
        }
    }
    // The program file's name, under both names.
    EXPECT_FALSE(Text(table.children[4].value).empty());
    EXPECT_EQ(Text(table.children[7].value), Text(table.children[4].value));

    const VersionNode& vars = root.children[1];
    EXPECT_EQ(vars.key, "VarFileInfo");
    ASSERT_EQ(vars.children.size(), 1u);
    EXPECT_EQ(vars.children[0].key, "Translation");
    EXPECT_EQ(vars.children[0].value, (std::vector<std::uint8_t>{0x07, 0x04, 0xB0, 0x04}));
}

}  // namespace
