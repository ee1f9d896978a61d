// The thesaurus of 229 named colours that colours are named from. The rows come
// from the data file ColorThesaurus.tsv beside this header, which the build embeds.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "PlimoCore/Colors/ColorNameTable.hpp"
#include "PlimoCore/Colors/RGBA.hpp"

namespace plimo {

// One row of the thesaurus. `values` holds each level as the 15-significant-digit
// decimal of level / 255 (level 51 is 0.2, level 8 is 0.0313725490196078), with
// alpha 1; an exact match compares those constants bit for bit.
struct ColorThesaurusRow {
    std::string name;
    std::string family;  // "blacks", "blues", ... "yellows"
    int red;             // 8-bit levels, 0...255
    int green;
    int blue;
    RGBA values;
};

// The rows in table order, read from the embedded data once per process (any
// thread). A malformed data file is a build mistake and stops the program.
const std::vector<ColorThesaurusRow>& colorThesaurusRows();

// The thesaurus as a table from name to colour, in table order. A new table on
// every call; colour naming shares one made at first use.
ColorNameTable ColorThesaurusNames();

// The table that every WaddaColor holds: made once, never changed.
const std::shared_ptr<const ColorNameTable>& sharedColorThesaurus();

}  // namespace plimo
