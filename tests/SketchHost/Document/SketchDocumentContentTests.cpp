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
