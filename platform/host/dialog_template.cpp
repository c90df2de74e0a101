// Reads a DLGTEMPLATE: the header, its menu, class, caption and font, then each DLGITEMTEMPLATE
// on a 32-bit boundary with its class, text and creation data.
#include "platform/host/dialog_template.h"

namespace host {

namespace {

// Matches DS_SETFONT in the platform header; when the template's style has it, a point-size word
// and a face name follow the caption.
constexpr std::uint32_t kSetFont = 0x40;  // DS_SETFONT

// Reads little-endian words from b, advancing at; once a read would pass the end it sets ok to
// false, leaves at where it was and gives 0, so the reads after it keep failing.
struct Reader {
    const std::vector<std::uint8_t>& b;
    std::size_t at = 0;
    bool ok = true;

    std::uint16_t Word() {
        if (at + 2 > b.size()) {
            ok = false;
            return 0;
        }
        const std::uint16_t v = static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
        at += 2;
        return v;
    }
    // Low word first: the bytes 01 02 03 04 give 0x04030201.
    std::uint32_t DoubleWord() {
        const std::uint32_t lo = Word();
        return lo | (static_cast<std::uint32_t>(Word()) << 16);
    }
    // Reads UTF-16 units up to the NUL and keeps only each unit's low byte; the NUL is consumed
    // but not kept.
    std::string Text() {
        std::string s;
        for (;;) {
            const std::uint16_t c = Word();
            if (!ok || c == 0) return s;
            s.push_back(static_cast<char>(c & 0xFF));
        }
    }
    // A first word of 0x0000 means none and 0xFFFF means a number in the next word; any other
    // first word already belongs to a name, so at steps back two bytes to read it again as text.
    TemplateName Name() {
        TemplateName n;
        const std::uint16_t first = Word();
        if (first == 0x0000) return n;
        if (first == 0xFFFF) {
            n.kind = TemplateName::Number;
            n.number = Word();
            return n;
        }
        at -= 2;
        n.kind = TemplateName::Name;
        n.name = Text();
        return n;
    }
    // Rounds up to a multiple of 4: 5 becomes 8 and 8 stays 8.
    void Align() { at = (at + 3) & ~static_cast<std::size_t>(3); }
};

}  // namespace

DialogTemplate ParseDialogTemplate(const std::vector<std::uint8_t>& bytes) {
    DialogTemplate t;
    Reader r{bytes};
    t.style = r.DoubleWord();
    t.ex_style = r.DoubleWord();
    t.count = r.Word();
    t.x = static_cast<std::int16_t>(r.Word());
    t.y = static_cast<std::int16_t>(r.Word());
    t.cx = static_cast<std::int16_t>(r.Word());
    t.cy = static_cast<std::int16_t>(r.Word());
    t.menu = r.Name();
    t.cls = r.Name();
    // The caption is read only as text, never as a number.
    t.caption.kind = TemplateName::Name;
    t.caption.name = r.Text();
    if (t.style & kSetFont) {
        t.font_size = r.Word();
        t.font = r.Text();
    }
    // Stops after the first item whose bytes run out; that item is still appended, with the fields
    // read after the failure left at 0.
    for (std::uint16_t i = 0; i < t.count && r.ok; ++i) {
        r.Align();
        DialogItem item;
        item.offset = r.at;
        item.style = r.DoubleWord();
        item.ex_style = r.DoubleWord();
        item.x = static_cast<std::int16_t>(r.Word());
        item.y = static_cast<std::int16_t>(r.Word());
        item.cx = static_cast<std::int16_t>(r.Word());
        item.cy = static_cast<std::int16_t>(r.Word());
        item.id = r.Word();
        item.cls = r.Name();
        item.text = r.Name();
        // A size of 2 or less skips nothing beyond the size word; a size of 6 skips the 4 bytes
        // that follow it.
        item.creation_data = r.Word();
        // In a standard template the size counts its own word.
        if (item.creation_data > 2) r.at += item.creation_data - 2u;
        if (r.at > bytes.size()) r.ok = false;
        t.items.push_back(item);
    }
    t.end = r.at;
    t.ok = r.ok;
    return t;
}

std::string PredefinedClassName(std::uint16_t number) {
    switch (number) {
        case 0x0080: return "Button";
        case 0x0081: return "Edit";
        case 0x0082: return "Static";
        case 0x0083: return "ListBox";
        case 0x0084: return "ScrollBar";
        case 0x0085: return "ComboBox";
    }
    return "";
}

}  // namespace host
