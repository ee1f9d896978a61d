/*
 * Compares the colour name table with an independent copy of its names, families and selected
 * levels. The expected data sits in function-local statics, and the tests walk it beside
 * colorThesaurusRows() or look rows up by name. Order is part of what is checked, because rows
 * that share a colour are told apart by their position. The stored components are also checked bit
 * for bit against decimals of 15 significant digits, and the last test covers the lookup by name.
 */
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlimoCore/Colors/ColorThesaurus.hpp"

namespace plimo {
namespace {

// One run of consecutive rows. The names stand in table order, so moving one here requires the
// same move in the table.
struct Family {
    const char* family;
    std::vector<std::string> names;
};

// Every name of the thesaurus, in table order, grouped by family.
const std::vector<Family>& expectedFamilies() {
    // Built once on the first call; the returned reference stays valid for the rest of the run.
    static const std::vector<Family> families = {
        {"blacks",
         {"Black", "Ebony", "Crow",  "Charcoal",  "Midnight", "Ink",   "Raven",    "Oil",  "Grease", "Onyx",
          "Pitch", "Soot",  "Sable", "Jet black", "Coal",     "Metal", "Obsidian", "Jade", "Spider", "Leather"}},
        {"blues",
         {"Blue",     "Slate", "Sky",    "Navy",  "Indigo", "Cobalt", "Teal",  "Ocean",   "Peacock",  "Azure",
          "Cerulean", "Lapis", "Spruce", "Stone", "Aegean", "Berry",  "Denim", "Admiral", "Sapphire", "Arctic"}},
        {"browns", {"Brown", "Coffee", "Mocha",    "Peanut",      "Carob", "Hickory",   "Wood",
                    "Pecan", "Walnut", "Caramel",  "Gingerbread", "Syrup", "Chocolate", "Tortilla",
                    "Umber", "Tawny",  "Brunette", "Cinnamon",    "Penny", "Cedar"}},
        {"greens", {"Green",   "Chartreuse", "Juniper", "Sage",      "Lime",    "Fern",     "Olive",
                    "Emerald", "Pear",       "Moss",    "Shamrock",  "Seafoam", "Pine",     "Parakeet",
                    "Mint",    "Seaweed",    "Pickle",  "Pistachio", "Basil",   "Crocodile"}},
        {"greys",
         {"Grey", "Shadow", "Graphite", "Iron", "Pewter", "Cloud", "Silver", "Smoke", "Anchor", "Ash", "Porpoise",
          "Dove", "Fog", "Flint", "Pebble", "Lead", "Coin", "Fossil"}},
        {"oranges", {"Orange", "Tangerine", "Marigold",   "Cider",   "Rust",      "Ginger", "Tiger",
                     "Fire",   "Bronze",    "Cantaloupe", "Apricot", "Clay",      "Honey",  "Carrot",
                     "Squash", "Spice",     "Marmalade",  "Amber",   "Sandstone", "Yam"}},
        {"pinks", {"Pink",  "Rose",      "Fushcia",        "Punch", "Blush",      "Watermelon", "Flamingo",
                   "Rouge", "Salmon",    "Coral",          "Peach", "Strawberry", "Rosewood",   "Lemonade",
                   "Taffy", "Bubblegum", "Ballet slipper", "Crepe", "Magenta",    "Hot pink"}},
        {"purples",
         {"Purple", "Mauve", "Violet", "Boysenberry", "Lavender", "Plum", "Lilac", "Grape", "Periwinkle", "Sangria",
          "Eggplant", "Jam", "Iris", "Heather", "Amethyst", "Raisin", "Orchid", "Mulberry", "Wine"}},
        {"reds",
         {"Red", "Cherry", "Merlot", "Garnet", "Crimson", "Ruby", "Scarlet", "Brick", "Apple", "Mahogany", "Blood",
          "Currant", "Candy", "Lipstick"}},
        {"tans", {"Tan",      "Beige",        "Macaroon",   "Hazel wood", "Granola",     "Oat",       "Egg nog",
                  "Fawn",     "Sugar cookie", "Sand",       "Sepia",      "Latte",       "Oyster",    "Biscotti",
                  "Parmesan", "Hazelnut",     "Sandcastle", "Buttermilk", "Sand dollar", "Shortbread"}},
        {"whites",
         {"Daisy", "Pearl",   "Alabaster", "Snow", "Ivory", "Cream",  "Egg Shell", "Cotton",    "Chiffon",   "Salt",
          "Lace",  "Coconut", "Linen",     "Bone", "White", "Powder", "Frost",     "Porcelain", "Parchment", "Rice"}},
        {"yellows",
         {"Yellow", "Canary", "Gold", "Daffodil", "Flaxen", "Butter", "Lemon", "Mustard", "Corn", "Medallion",
          "Dandelion", "Bumblebee", "Banana", "Butterscotch", "Dijon", "Blonde", "Pineapple", "Tuscan sun"}},
    };
    return families;
}

// Red, green and blue as whole numbers from 0 to 255. The defaulted comparison supplies the
// ordering that a std::map key needs and the equality that EXPECT_EQ uses.
struct Levels {
    int red;
    int green;
    int blue;
    auto operator<=>(const Levels&) const = default;
};

// The rows whose levels are fixed; the first groups are every colour listed under
// more than one name.
const std::vector<std::pair<std::vector<std::string>, Levels>>& givenLevels() {
    // Each entry pairs the names with the one triple they share, so a single-name entry just fixes
    // that row's levels.
    static const std::vector<std::pair<std::vector<std::string>, Levels>> levels = {
        {{"Black", "Ink", "Jet black"}, {0, 0, 0}},
        {{"Sable", "Spider"}, {3, 2, 0}},
        {{"Granola", "Flaxen"}, {214, 183, 90}},
        {{"Daisy", "Porcelain"}, {255, 254, 252}},
        {{"Pearl", "Cotton", "Powder"}, {251, 252, 247}},
        {{"Butter", "Pineapple"}, {254, 226, 39}},
        {{"White"}, {255, 255, 255}},
        {{"Pebble"}, {51, 51, 51}},
        {{"Grey"}, {108, 98, 109}},
        {{"Blue"}, {58, 67, 186}},
        {{"Brown"}, {35, 23, 9}},
        {{"Green"}, {59, 177, 67}},
        {{"Orange"}, {237, 112, 20}},
        {{"Pink"}, {246, 154, 205}},
        {{"Purple"}, {163, 44, 196}},
        {{"Red"}, {208, 49, 45}},
        {{"Tan"}, {230, 219, 173}},
        {{"Yellow"}, {253, 230, 75}},
    };
    return levels;
}

// Maps each name to its row. The values point into the table, which therefore has to outlive the
// map. emplace keeps the first row when a name repeats, so a duplicate leaves the map smaller than
// the table, and the order test relies on that.
std::map<std::string, const ColorThesaurusRow*> rowsByName() {
    std::map<std::string, const ColorThesaurusRow*> rows;
    for (const ColorThesaurusRow& row : colorThesaurusRows()) {
        rows.emplace(row.name, &row);
    }
    return rows;
}

TEST(ColorThesaurus, HoldsEveryNameInOrderWithItsFamily) {
    const std::vector<ColorThesaurusRow>& rows = colorThesaurusRows();
    // Eight families hold 20 names; greys and yellows have 18 each, purples 19 and reds 14, so 160
    // + 69 = 229.
    ASSERT_EQ(rows.size(), 229U);
    std::size_t index = 0;
    for (const Family& family : expectedFamilies()) {
        for (const std::string& name : family.names) {
            SCOPED_TRACE(name);
            // An ASSERT stops the test before the lines below could index past the end of a table
            // that is too short.
            ASSERT_LT(index, rows.size());
            EXPECT_EQ(rows[index].name, name);
            EXPECT_EQ(rows[index].family, family.family);
            // The shortest names, such as "Ink" and "Red", have 3 characters, and the longest,
            // "Ballet slipper", has 14.
            EXPECT_GE(name.size(), 3U);
            EXPECT_LE(name.size(), 14U);
            ++index;
        }
    }
    // The index runs on across families, so it equals the row count only when no row is left over
    // after the last expected name.
    EXPECT_EQ(index, rows.size());
    EXPECT_EQ(rowsByName().size(), rows.size()) << "names are not unique";
}

TEST(ColorThesaurus, KeepsTheGivenLevels) {
    const auto rows = rowsByName();
    for (const auto& [names, levels] : givenLevels()) {
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            // at() throws for a missing name, so this check ends the test with a readable failure
            // first.
            ASSERT_TRUE(rows.contains(name));
            const ColorThesaurusRow& row = *rows.at(name);
            // The extra parentheses keep the preprocessor from splitting the braced list at its
            // commas into several macro arguments.
            EXPECT_EQ((Levels{row.red, row.green, row.blue}), levels);
        }
    }
}

TEST(ColorThesaurus, OnlyTheListedGroupsShareAColour) {
    std::map<Levels, std::vector<std::string>> namesByLevels;
    for (const ColorThesaurusRow& row : colorThesaurusRows()) {
        // Names are appended in table order, so the expected groups have to list theirs in that
        // order too: "Granola" comes before "Flaxen" because the tans precede the yellows.
        namesByLevels[Levels{row.red, row.green, row.blue}].push_back(row.name);
    }
    // The set makes the order of the groups irrelevant, while the order of names inside a group
    // still counts.
    std::set<std::vector<std::string>> shared;
    for (const auto& [levels, names] : namesByLevels) {
        if (names.size() > 1) {
            shared.insert(names);
        }
    }
    const std::set<std::vector<std::string>> expected = {
        {"Black", "Ink", "Jet black"}, {"Sable", "Spider"},           {"Granola", "Flaxen"},
        {"Daisy", "Porcelain"},        {"Pearl", "Cotton", "Powder"}, {"Butter", "Pineapple"},
    };
    EXPECT_EQ(shared, expected);
}

TEST(ColorThesaurus, StoresFifteenDigitDecimalsOfTheLevelsWithAlphaOne) {
    const auto rows = rowsByName();
    // Level 51 gives 51 / 255 = 0.2, a short decimal; 3 / 255 has no short form and is cut to
    // 0.0117647058823529.
    EXPECT_EQ(rows.at("Pebble")->values.r(), 0.2);
    EXPECT_EQ(rows.at("Sable")->values.r(), 0.0117647058823529);
    EXPECT_EQ(rows.at("Sable")->values.g(), 0.00784313725490196);
    EXPECT_EQ(rows.at("Brown")->values.b(), 0.0352941176470588);

    // A level stored at full double precision would differ in its last bits; the
    // exact match compares the 15-digit constants.
    const auto constant = [](int level) {
        // The quotient is written with 15 significant digits and read back, which gives the double
        // nearest to that decimal instead of the quotient itself. The buffer has ample room, as
        // such a text for levels 0 to 255 stays near 20 characters.
        char text[32];
        std::snprintf(text, sizeof text, "%.15g", level / 255.0);
        return std::strtod(text, nullptr);
    };
    // Shows on level 8 that the two ways really give different doubles; without such a level the
    // exact checks below could not tell them apart.
    EXPECT_NE(constant(8), 8 / 255.0);
    EXPECT_EQ(constant(8), 0.0313725490196078);
    for (const ColorThesaurusRow& row : colorThesaurusRows()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.values.r(), constant(row.red));
        EXPECT_EQ(row.values.g(), constant(row.green));
        EXPECT_EQ(row.values.b(), constant(row.blue));
        EXPECT_EQ(row.values.a(), 1.0);
    }
}

TEST(ColorThesaurus, NamesTableLooksUpExactNames) {
    const ColorNameTable table = ColorThesaurusNames();
    EXPECT_EQ(table.size(), 229U);
    // An ASSERT is needed here, because the next line dereferences the pointer and find returns
    // null for an unknown name.
    ASSERT_NE(table.find("Jet black"), nullptr);
    EXPECT_EQ(*table.find("Jet black"), RGBA(0, 0, 0, 1));
    ASSERT_NE(table.find("Fushcia"), nullptr);  // kept as users have always seen it
    EXPECT_EQ(table.find("Fuchsia"), nullptr);
    // Lookup is case-sensitive and does not normalise. "Egg Shell" is stored with a capital S,
    // unlike "Jet black", so each spelling has to match its row exactly.
    EXPECT_EQ(table.find("jet black"), nullptr);
    EXPECT_EQ(table.find("Egg shell"), nullptr);
    EXPECT_NE(table.find("Egg Shell"), nullptr);
}

}  // namespace
}  // namespace plimo
