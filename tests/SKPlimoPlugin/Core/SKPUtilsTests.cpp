/*
 * Small, mostly independent checks of the helpers for text, colours, the clipboard and log
 * summaries, and of the kit model. Most compare a return value directly, but two go through Qt:
 * the pasteboard test reads back the system clipboard, and the styled-text test lets QTextDocument
 * parse the HTML and looks at the resulting runs, so the exact markup is free to change.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include "SKPlimoPlugin/Core/SKPKit.hpp"
#include "SKPlimoPlugin/Core/SKPLog.hpp"
#include "SKPlimoPlugin/Core/SKPUtils.hpp"
#include "SketchHost/API/HostAPI.hpp"

namespace skp {
namespace {

// Only a count of one takes the singular; zero is plural.
TEST(SKPUtils, Pluralize) {
    EXPECT_EQ(pluralize("asset", 0), "assets");
    EXPECT_EQ(pluralize("asset", 1), "asset");
    EXPECT_EQ(pluralize("asset", 12), "assets");
}

// The opacity is written only when the colour is not fully opaque, as a percentage with two
// decimals: 0.25 gives "25.00%".
TEST(SKPUtils, HexStringFromColor) {
    EXPECT_EQ(hexStringFromColor(QColor::fromRgbF(1, 0, 0, 1)), "#FF0000");
    EXPECT_EQ(hexStringFromColor(QColor::fromRgbF(1, 0, 0, 0.25f)), "#FF0000 25.00%");
    EXPECT_EQ(hexStringFromColor(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1)), "#808080");  // 127.5 rounds up
}

TEST(SKPUtils, PasteboardKeepsOtherFormats) {
    auto* data = new QMimeData;
    data->setText("the host's own copy");
    // The clipboard takes ownership of the data, so the test must not delete it or use the pointer
    // afterwards.
    QGuiApplication::clipboard()->setMimeData(data);
    addSymbolsToPasteboard(nlohmann::json::array({{{"id", "S1"}}}), nlohmann::json::array({{{"id", "L1"}}}));
    // Fetched again, because adding the symbols may put a new object in place of the one set
    // above.
    const QMimeData* now = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->text(), "the host's own copy");
    const auto copied = nlohmann::json::parse(now->data(sk::kSketchMimeType).toStdString());
    // The first argument ends up under "symbols" and the second under "layers". The nested braces
    // make each an array with one object in it.
    EXPECT_EQ(copied, (nlohmann::json{{"layers", {{{"id", "L1"}}}}, {"symbols", {{{"id", "S1"}}}}}));
}

// Runs of styled text as a label shows them: each run's colour, weight, slant
// and size, and the defaults where a spec sets none.
TEST(SKPUtils, StyledRunsShowInTheirOwnLook) {
    QFont small;
    small.setPointSize(9);
    StringSpec slanted = StringSpec::specWithContent("note", std::nullopt, small);
    slanted.italic = true;
    QTextDocument shown;
    shown.setHtml(StringSpec::stringWithSpecs({StringSpec::specWithContent("Brand", true),
                                               StringSpec::specWithContent("red", QColor(Qt::red), false), slanted}));
    struct Run {
        QString text;
        QColor color;
        bool bold;
        bool italic;
        double points;
    };
    std::vector<Run> runs;
    // Walks the fragments of the first text block. Qt joins neighbouring text of equal format into
    // one fragment, so the three specs must differ in look to stay three runs.
    for (auto fragment = shown.begin().begin(); !fragment.atEnd(); ++fragment) {
        const QTextCharFormat format = fragment.fragment().charFormat();
        runs.push_back({fragment.fragment().text(), format.foreground().color(), format.fontWeight() >= QFont::Bold,
                        format.fontItalic(), format.fontPointSize()});
    }
    // Has to stop the test on a mismatch, since the lines below index the runs.
    ASSERT_EQ(runs.size(), 3u);
    const QColor dark = QColor::fromRgbF(0.16f, 0.16f, 0.16f);
    EXPECT_EQ(runs[0].text, "Brand");
    // Compared by name, that is as #RRGGBB, because a colour built from fractions and one read
    // from HTML can differ in their finer components.
    EXPECT_EQ(runs[0].color.name(), dark.name());
    EXPECT_TRUE(runs[0].bold);
    EXPECT_EQ(runs[0].points, 13);
    EXPECT_EQ(runs[1].color, QColor(Qt::red));
    EXPECT_FALSE(runs[1].bold);
    EXPECT_TRUE(runs[2].italic);
    EXPECT_EQ(runs[2].points, 9);

    QTextDocument plain;
    plain.setHtml(StringSpec::stringWithSpecContent("a < b"));
    // The "<" must be escaped on the way into HTML, or the parser could take the rest for a tag
    // and drop it.
    EXPECT_EQ(plain.toPlainText(), "a < b");
    EXPECT_EQ(plain.begin().begin().fragment().charFormat().fontPointSize(), 13);
}

TEST(SKPUtils, ArrayByRemovingFirstAndTrim) {
    EXPECT_EQ(arrayByRemovingFirst(std::vector<int>{1, 2, 3}), (std::vector<int>{2, 3}));
    // An empty array gives an empty array and is not an error.
    EXPECT_TRUE(arrayByRemovingFirst(std::vector<int>{}).empty());
    EXPECT_EQ(trimString(" \n kit \t"), "kit");
}

TEST(SKPUtils, ASummaryWritesTheTopLevelAndCountsWhatLiesBelow) {
    nlohmann::json manyKeys = nlohmann::json::object();
    for (int n = 0; n < 20; ++n) {
        // Counting from 100 keeps all names equally long, so the sorted order of a JSON object is
        // also the numeric order, k100 to k119.
        manyKeys["k" + std::to_string(100 + n)] = n;
    }
    // Nested values shrink to a count, with "1 item" and "1 key" in the singular. A long text
    // becomes its length in bytes, and a byte that is not valid UTF-8 becomes the replacement
    // character. Of 20 keys the first 16 are written, k100 to k115, followed by the total.
    const struct {
        nlohmann::json value;
        std::string summary;
    } cases[] = {
        {{{"url", "/a/b"}}, R"({"url":"/a/b"})"},
        {{{"assets", nlohmann::json::array({1, 2, {{"x", 1}}})}, {"kit", {{"a", 1}}}, {"none", nullptr}},
         R"({"assets":[3 items],"kit":{1 key},"none":null})"},
        {nlohmann::json::array({1}), "[1 item]"},
        {7.5, "7.5"},
        {std::string(300, 'x'), "(300 bytes of text)"},
        {{{"bad", std::string("\xff")}}, "{\"bad\":\"\xEF\xBF\xBD\"}"},
        {manyKeys, R"({"k100":0,"k101":1,"k102":2,"k103":3,"k104":4,"k105":5,"k106":6,"k107":7,"k108":8,"k109":9,)"
                   R"("k110":10,"k111":11,"k112":12,"k113":13,"k114":14,"k115":15,... (20 keys)})"},
    };
    for (const auto& each : cases) {
        // The failure text needs the replacing error handler, since a plain dump throws on the
        // case with the invalid byte.
        EXPECT_EQ(SKPSummary(each.value), each.summary)
            << each.value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
}

TEST(SKPKitModel, NumericAndTextSpaceIDsMakeEqualKits) {
    const auto numeric = SKPKit::withData({{"kit_uuid", "K1"}, {"space_id", 12}});
    const auto text = SKPKit::withData({{"kit_uuid", "K1"}, {"space_id", "12"}});
    ASSERT_TRUE(numeric && text);
    EXPECT_TRUE(numeric->isEqualToKit(*text));
    // A kit known by its id alone has the space "0", so it does not equal the same kit in space
    // 12.
    EXPECT_FALSE(numeric->isEqualToKit(SKPKit::withID("K1")));
}

TEST(SKPKitModel, PlaceholdersAndVersionFallback) {
    // Without its uuid neither a kit nor a section can be made, and the result is empty.
    EXPECT_FALSE(SKPKit::withData({{"space_id", 1}}));
    EXPECT_FALSE(SKPSection::withData({{"name", "no uuid"}}));
    const SKPKit placeholder = SKPKit::withID("K1");
    EXPECT_EQ(placeholder.spaceID(), "0");
    EXPECT_EQ(placeholder.activeVersion(), nullptr);
    auto kit = SKPKit::withData(
        {{"kit_uuid", "K1"}, {"space_id", 1}, {"use_version", 2}, {"versions", {{{"version", 1}}, {{"version", 2}}}}});
    // The kit has versions 1 and 2 only. Selecting 9 finds nothing, so the active version falls
    // back to "use_version", which is 2.
    kit->setSelectedVersion(9);
    ASSERT_NE(kit->activeVersion(), nullptr);
    EXPECT_EQ(kit->activeVersion()->version(), 2);
    const auto cached = SKPKit::withCachedData({{"kit_uuid", "K1"}, {"space_id", "1"}, {"version", 3}});
    ASSERT_TRUE(cached);
    EXPECT_TRUE(cached->isPointer());
    // Cached data carries no list of versions, yet the number it was stored with is still
    // available.
    EXPECT_EQ(cached->activeVersionNumber(), 3);
}

}  // namespace
}  // namespace skp
