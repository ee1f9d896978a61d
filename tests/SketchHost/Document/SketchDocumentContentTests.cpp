#include <algorithm>

#include <gtest/gtest.h>

#include "SketchHost/Document/SketchDocument.hpp"
#include "tests/SketchHost/Document/SketchArchive.hpp"
#include "tests/support/TempDir.hpp"

namespace sk {
namespace {

using plimo::test::TempDir;

class SketchDocumentContentTest : public ::testing::Test {
protected:
    SketchDocumentContentTest() {
        test::writeArchive(file, test::sampleDocumentEntries());
        document = SketchDocument::open(file);
    }
    std::unique_ptr<SketchDocument> reopened() {
        document->save();
        return SketchDocument::open(file);
    }

    TempDir folder;
    std::filesystem::path file = folder / "doc.sketch";
    std::unique_ptr<SketchDocument> document;
};

TEST_F(SketchDocumentContentTest, AddedLayersKeepTheirIdsUnlessTaken) {
    const OrderedJSON pulled = {{"_class", "symbolMaster"},
                                {"do_objectID", "NEW1"},
                                {"symbolID", "SYM-NEW"},
                                {"name", "Pulled"},
                                {"layers", {{{"_class", "text"}, {"do_objectID", "T1"}, {"name", "Taken id"}}}}};
    EXPECT_EQ(document->addLayer(pulled, std::nullopt), "NEW1");
    const OrderedJSON added = document->layerJSON("NEW1");
    EXPECT_EQ(added["symbolID"], "SYM-NEW");
    EXPECT_NE(added["layers"][0]["do_objectID"], "T1");  // T1 is the sample's text layer

    // A copy beside the original: every id is taken, so every id is fresh.
    const std::string copy = document->addLayer(pulled, "NEW1");
    EXPECT_NE(copy, "NEW1");
    EXPECT_NE(document->layerJSON(copy)["symbolID"], "SYM-NEW");
    const auto reopenedDocument = reopened();
    const auto& layers = reopenedDocument->layers();
    const auto at = [&](const std::string& id) {
        return std::find_if(layers.begin(), layers.end(), [&](const auto& layer) { return layer.objectID == id; }) -
               layers.begin();
    };
    EXPECT_EQ(at(copy), at("NEW1") + 2);  // after the original and its text
}

TEST_F(SketchDocumentContentTest, ReplacedLayerTakesTheNewTreeInItsPlace) {
    const auto id = document->replaceLayer(
        "G1", {{"_class", "group"}, {"do_objectID", "G2"}, {"name", "Card 2"}, {"layers", OrderedJSON::array()}});
    EXPECT_EQ(id, "G2");
    EXPECT_TRUE(document->layerJSON("G1").is_null());
    EXPECT_TRUE(document->layerJSON("T1").is_null());
    EXPECT_EQ(document->replaceLayer("missing", OrderedJSON::object()), std::nullopt);
    EXPECT_EQ(reopened()->layers().front().objectID, "G2");
}

// The index of layers is kept up as layers come and go, without reading the
// pages again: after any mix of changes it is what a reopened document reads.
TEST_F(SketchDocumentContentTest, TheLayerIndexFollowsEveryChangeAsTheSavedDocumentReadsIt) {
    const auto summary = [](const SketchDocument& of) {
        std::vector<std::string> lines;
        for (const auto& layer : of.layers()) {
            lines.push_back(layer.objectID + " " + layer.name + " " + of.pageID(layer) + " " + of.parentID(layer) +
                            " " + std::to_string(layer.depth));
        }
        return lines;
    };
    const auto group = [](const std::string& id, const std::string& child) {
        return OrderedJSON{{"_class", "group"},
                           {"do_objectID", id},
                           {"name", id},
                           {"layers", {{{"_class", "text"}, {"do_objectID", child}, {"name", child}}}}};
    };
    for (int i = 0; i < 20; ++i) {
        document->addLayer(group("A" + std::to_string(i), "C" + std::to_string(i)), std::nullopt);
        ASSERT_NE(document->layer("C" + std::to_string(i)), nullptr);
    }
    document->addLayer(group("B1", "D1"), "A3");
    ASSERT_NE(document->layer("B1"), nullptr);
    EXPECT_EQ(document->parentID(*document->layer("B1")), "");
    document->select({"A5", "A7"});
    document->replaceLayer("A7", group("R7", "C7"));  // C7 is free again: the replaced group had it
    EXPECT_EQ(document->layerJSON("R7")["layers"][0]["do_objectID"], "C7");
    EXPECT_EQ(document->selection(), std::vector<std::string>{"A5"}) << "a replaced layer leaves the selection";
    document->addLayer(group("A7", "C8"), std::nullopt);  // A7 is free again, C8 is taken
    EXPECT_EQ(document->layerJSON("A7")["layers"][0]["name"], "C8");
    EXPECT_NE(document->layerJSON("A7")["layers"][0]["do_objectID"], "C8");
    document->removeSelection();
    document->addLayer(group("A5", "C5"), std::nullopt);  // the removed group's ids are free
    EXPECT_NE(document->layer("C5"), nullptr);
    const std::vector<std::string> inMemory = summary(*document);
    EXPECT_EQ(inMemory, summary(*reopened()));
    EXPECT_EQ(inMemory.size(), 3u + 2 * 22);  // the sample's three layers and 22 groups of two
}

TEST_F(SketchDocumentContentTest, DocumentObjectsAreAddedOrReplacedById) {
    EXPECT_EQ(document->putDocumentObject("layerStyles", {{"do_objectID", "LS1"}, {"name", "Deep shadow"}}), "LS1");
    const std::string added = document->putDocumentObject("layerTextStyles", {{"name", "Body"}});
    EXPECT_FALSE(added.empty());
    EXPECT_THROW(document->putDocumentObject("pages", OrderedJSON::object()), std::invalid_argument);
    const auto again = reopened();
    ASSERT_EQ(again->layerStyles().size(), 1u);
    EXPECT_EQ(again->layerStyles()[0]["name"], "Deep shadow");
    EXPECT_EQ(again->layerTextStyles()[0]["do_objectID"], added);
}

// The sample's colour has no id of its own: its place in the list reaches it. A
// place the list does not have changes nothing.
TEST_F(SketchDocumentContentTest, ADocumentObjectIsReplacedInItsPlace) {
    EXPECT_THROW(document->replaceDocumentObject("colorAssets", 1, {{"name", "Other"}}), std::out_of_range);
    EXPECT_FALSE(document->modified());
    const std::string id = document->replaceDocumentObject(
        "colorAssets", 0, {{"_class", "MSImmutableColorAsset"}, {"name", "Brand"}, {"color", {{"red", 1}}}});
    EXPECT_FALSE(id.empty());
    const auto again = reopened();
    ASSERT_EQ(again->colorAssets().size(), 1u);
    EXPECT_EQ(again->colorAssets()[0]["do_objectID"], id);
    EXPECT_EQ(again->colorAssets()[0]["color"]["red"], 1);
}

}  // namespace
}  // namespace sk
