// A standard (not extended) dialog template read field by field, as the stand-in builds a page
// from it and as the tests check what the program carries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// A class, menu or text field: none, a number (after 0xFFFF), or a name.
struct TemplateName {
    enum Kind { None, Number, Name } kind = None;
    std::uint16_t number = 0;
    std::string name;  // UTF-16 read as its low bytes; the template's texts are ASCII
};

struct DialogItem {
    std::size_t offset = 0;  // from the template's start
    std::uint32_t style = 0;
    std::uint32_t ex_style = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::uint16_t id = 0;
    TemplateName cls;
    TemplateName text;
    std::uint16_t creation_data = 0;  // its size in bytes, counting the size word; 0 for none
};

struct DialogTemplate {
    bool ok = false;  // false when the bytes end before the template does
    std::uint32_t style = 0;
    std::uint32_t ex_style = 0;
    std::uint16_t count = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    TemplateName menu;
    TemplateName cls;
    TemplateName caption;
    std::uint16_t font_size = 0;  // present with DS_SETFONT
    std::string font;
    std::vector<DialogItem> items;
    std::size_t end = 0;  // where the last control ends
};

DialogTemplate ParseDialogTemplate(const std::vector<std::uint8_t>& bytes);
// The class name Windows gives a predefined class number (0x0080 "Button" ... 0x0085 "ComboBox").
std::string PredefinedClassName(std::uint16_t number);

}  // namespace host
