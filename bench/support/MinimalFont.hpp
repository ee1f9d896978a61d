// The smallest TrueType file that FreeType opens and fontconfig lists: two empty
// glyphs, a space mapped to one of them, and the names given. A benchmark makes
// a thousand of these to measure listings, not file reading.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plimo::bench {

namespace minimal_font {

inline void put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>((value >> 8) & 0xFF);
    out += static_cast<char>(value & 0xFF);
}

inline void put32(std::string& out, std::uint32_t value) {
    put16(out, value >> 16);
    put16(out, value & 0xFFFF);
}

inline std::string utf16(std::string_view text) {
    std::string wide;
    for (const char c : text) {
        wide += '\0';
        wide += c;
    }
    return wide;
}

inline std::string nameTable(std::string_view family, std::string_view postScriptName) {
    const std::pair<std::uint32_t, std::string> names[] = {
        {1, utf16(family)},
        {2, utf16("Regular")},
        {4, utf16(std::string(family) + " Regular")},
        {6, utf16(postScriptName)},
    };
    std::string table;
    put16(table, 0);
    put16(table, 4);
    put16(table, 6 + 12 * 4);
    std::string strings;
    for (const auto& [id, text] : names) {
        put16(table, 3);       // Windows
        put16(table, 1);       // Unicode BMP
        put16(table, 0x0409);  // English
        put16(table, id);
        put16(table, static_cast<std::uint32_t>(text.size()));
        put16(table, static_cast<std::uint32_t>(strings.size()));
        strings += text;
    }
    return table + strings;
}

}  // namespace minimal_font

inline std::string minimalFont(std::string_view family, std::string_view postScriptName) {
    using namespace minimal_font;
    std::string head;
    put32(head, 0x00010000);
    put32(head, 0x00010000);
    put32(head, 0);           // checksum adjustment
    put32(head, 0x5F0F3CF5);  // magic
    put16(head, 0x000B);
    put16(head, 1000);      // units per em
    head.append(16, '\0');  // created, modified
    head.append(8, '\0');   // bounding box
    put16(head, 0);         // mac style
    put16(head, 8);         // lowest readable size
    put16(head, 2);         // direction hint
    put16(head, 0);         // short loca offsets
    put16(head, 0);         // glyph data format

    std::string hhea;
    put32(hhea, 0x00010000);
    put16(hhea, 800);
    put16(hhea, static_cast<std::uint16_t>(-200));
    put16(hhea, 0);
    put16(hhea, 500);
    hhea.append(6, '\0');   // min side bearings, max extent
    put16(hhea, 1);         // caret slope rise
    hhea.append(14, '\0');  // run, offset, reserved, metric data format
    put16(hhea, 2);         // horizontal metrics

    std::string maxp;
    put32(maxp, 0x00010000);
    put16(maxp, 2);  // glyphs
    maxp.append(8, '\0');
    put16(maxp, 2);  // zones
    maxp.append(16, '\0');

    std::string hmtx;
    for (int glyph = 0; glyph < 2; ++glyph) {
        put16(hmtx, 500);
        put16(hmtx, 0);
    }
    const std::string loca(6, '\0');  // both glyphs empty
    const std::string glyf(4, '\0');

    std::string cmap;
    put16(cmap, 0);
    put16(cmap, 1);
    put16(cmap, 3);
    put16(cmap, 1);
    put32(cmap, 12);
    for (const std::uint32_t value : {4U, 32U, 0U, 4U, 4U, 1U, 0U,  // format 4 header, two segments
                                      0x20U, 0xFFFFU, 0U,           // end codes, pad
                                      0x20U, 0xFFFFU,               // start codes
                                      (1U - 0x20U) & 0xFFFFU, 1U,   // deltas: space -> glyph 1
                                      0U, 0U}) {
        put16(cmap, value);
    }

    std::string post;
    put32(post, 0x00030000);
    post.append(28, '\0');

    std::string os2;
    put16(os2, 3);
    put16(os2, 500);
    put16(os2, 400);  // weight class
    put16(os2, 5);    // width class
    os2.append(2 + 20 + 2 + 10 + 16, '\0');
    os2 += "PLMO";
    put16(os2, 0x40);  // regular
    put16(os2, 0x20);
    put16(os2, 0x20);
    put16(os2, 800);
    put16(os2, static_cast<std::uint16_t>(-200));
    put16(os2, 0);
    put16(os2, 800);
    put16(os2, 200);
    os2.append(8 + 10, '\0');

    const std::pair<const char*, std::string> tables[] = {
        {"OS/2", os2},  {"cmap", cmap}, {"glyf", glyf},
        {"head", head}, {"hhea", hhea}, {"hmtx", hmtx},
        {"loca", loca}, {"maxp", maxp}, {"name", nameTable(family, postScriptName)},
        {"post", post},
    };
    constexpr std::uint32_t kTables = 10;
    std::string font;
    put32(font, 0x00010000);
    put16(font, kTables);
    put16(font, 128);  // search range for 10 tables
    put16(font, 3);
    put16(font, kTables * 16 - 128);
    std::uint32_t offset = 12 + 16 * kTables;
    std::string data;
    for (const auto& [tag, table] : tables) {
        font += tag;
        put32(font, 0);  // checksum, which nothing reading the file checks
        put32(font, offset + static_cast<std::uint32_t>(data.size()));
        put32(font, static_cast<std::uint32_t>(table.size()));
        data += table;
        data.append((4 - table.size() % 4) % 4, '\0');
    }
    return font + data;
}

}  // namespace plimo::bench
