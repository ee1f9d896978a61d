/*
 * Checks what a slash-separated path does to an asset and where an insert mark leads. The path
 * tests feed paths straight to an asset, then through a whole import bundle, and read back its
 * name, tags and stored metadata. The mark tests build marks from versions, sections and items,
 * ask them for their container, and look them up again from a second object context. Each test
 * starts from the fixture's draft, and asking a version's mark for its container adds a section to
 * that draft, so the order of reads matters there.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Image/ImageFileType.hpp"
#include "Platform/Store/StoreError.hpp"

#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Import/InsertMark.hpp"
#include "PlimoCore/Import/SKImportBundle.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"

#include "tests/support/ImageFixtures.hpp"
#include "tests/support/KitFixture.hpp"

namespace plimo::test {
namespace {

using json = nlohmann::json;

// Takes its list by value, so sorting leaves the asset's own tags alone. Tests that use it
// therefore say nothing about the order in which tags are stored.
std::vector<std::string> sorted(std::vector<std::string> tags) {
    std::sort(tags.begin(), tags.end());
    return tags;
}

class SketchPathTest : public KitFixture {};

TEST_F(SketchPathTest, PathPiecesBecomeTagsAndANewPathRenames) {
    auto asset = makeAsset("A1", AssetType::skSymbol);
    asset->setName("Original");
    asset->setKeywordArray({"kept"});
    struct Step {
        std::optional<std::string> path;
        std::optional<std::string> returned;
        std::string name;
        std::vector<std::string> tags;
        json stored;
    };
    // The rows run in turn on one asset, so each starts from what the row before left. The first
    // path returns "Left" but keeps the name "Original". "Icons/Right" then follows an earlier
    // path: it renames the asset, drops the tag "Arrows", which is no longer a piece, and leaves
    // "kept", which never came from a path. " /Solo/ " loses its blanks and slashes for the name
    // but is stored unchanged.
    const Step steps[] = {
        {"Icons/Arrows/Left", "Left", "Original", {"Arrows", "Icons", "kept"}, "Icons/Arrows/Left"},
        {"Icons/Right", "Right", "Right", {"Icons", "kept"}, "Icons/Right"},
        {" /Solo/ ", "Solo", "Solo", {"kept"}, " /Solo/ "},
        {std::nullopt, std::nullopt, "", {"kept"}, json()},
        {"A/B", "B", "", {"A", "kept"}, "A/B"},  // no earlier path: the name stays
    };
    for (const Step& step : steps) {
        // The trace names the path, because a failure in one row usually carries over into the
        // rows after it.
        SCOPED_TRACE(step.path.value_or("<none>"));
        EXPECT_EQ(asset->applySketchPathName(step.path), step.returned);
        EXPECT_EQ(asset->name(), step.name);
        EXPECT_EQ(sorted(asset->keywordArray()), step.tags);
        // A default-built json is null, which is what the asset answers once the path has been
        // removed.
        EXPECT_EQ(asset->metaValue(AssetMeta::Key::sketchPathName), step.stored);
    }
}

TEST_F(SketchPathTest, NoPathOnAnAssetWithOneRemovesItsPieces) {
    auto asset = makeAsset("A1", AssetType::skSymbol);
    asset->applySketchPathName("A/B");
    // A first path does not rename, so a name is set by hand here; the empty name checked below
    // then shows that clearing the path clears the name too.
    asset->setName("B");
    EXPECT_EQ(asset->applySketchPathName(std::nullopt), std::nullopt);
    EXPECT_EQ(asset->name(), "");
    EXPECT_TRUE(sorted(asset->keywordArray()).empty());
    EXPECT_EQ(asset->metaValue(AssetMeta::Key::sketchPathName), json());
}

TEST_F(SketchPathTest, BundleAppliesItsIdentityAndRemovesEmptyEntries) {
    const TempDir bundleFolder;
    // The folder plays the part of an unpacked bundle. Its two file cuts, one SVG and one PDF, are
    // what the asset must list later as "SVG,PDF".
    writeFile(bundleFolder / "archive.json", "{}");
    const Bytes preview = encodedSolid(ImageFileType::png, 4, 4);
    writeFile(bundleFolder / "preview.png", std::string(preview.begin(), preview.end()));
    writeFile(bundleFolder / "filecut-svg.svg", "<svg/>");
    writeFile(bundleFolder / "filecut-pdf.pdf", "%PDF");
    auto asset = makeAsset("A1", AssetType::skSymbol);
    // Both keys get old values first, so that finding null after the bundle is applied proves a
    // removal and not just a key that was never set.
    asset->setMetaValue("old", AssetMeta::Key::sketchNestedSymbols);
    asset->setMetaValue(json{{"x", 1}}, AssetMeta::Key::sketchStyleAttributes);
    // The symbols entry holds only blanks and no style attributes are given, so both old values
    // must go. The two styles are joined with a comma, and the numeric hashing version 3 is stored
    // as the text "3".
    const auto bundle = makeImportBundle({{"type", "SKETCH_LAYER"},
                                          {"sync_id", "S-9"},
                                          {"hash", "h"},
                                          {"hashing_version", 3},
                                          {"bundle_url", bundleFolder.path().string()},
                                          {"symbols", {" \n"}},
                                          {"styles", {"st1", "st2"}},
                                          {"name", "Group/Layer"}});
    bundle->apply(*asset);
    EXPECT_EQ(asset->metaValue(AssetMeta::Key::externalID), "S-9");
    EXPECT_EQ(asset->metaValue(AssetMeta::Key::externalHash), "h");
    EXPECT_EQ(asset->metaValue(AssetMeta::Key::sketchFormatVersion), "3");
    EXPECT_EQ(asset->metaValue(AssetMeta::Key::sketchNestedSymbols), json());  // joined text only blanks
    EXPECT_EQ(asset->metaValue(AssetMeta::Key::sketchNestedStyles), "st1,st2");
    EXPECT_EQ(asset->metaValue(AssetMeta::Key::sketchStyleAttributes), json());
    EXPECT_EQ(asset->metaValue(AssetMeta::Key::sketchPathName), "Group/Layer");
    EXPECT_EQ(asset->metaValue(AssetMeta::Key::embeddedFileCuts), "SVG,PDF");
    // Of "Group/Layer" only the leading piece becomes a tag; the last piece is the layer's own
    // name.
    EXPECT_EQ(asset->keywordArray(), (std::vector<std::string>{"Group"}));
}

class InsertMarkTest : public KitFixture {};

TEST_F(InsertMarkTest, MarksResolveToTheirContainers) {
    auto section = makeSection(*draft, "G1");
    auto inSection = makeItem(*draft, "i1", ItemType::asset, section);
    auto loose = makeItem(*draft, "i2");

    const InsertMark beforeItem(section, inSection);
    EXPECT_EQ(beforeItem.item(), inSection);
    EXPECT_EQ(beforeItem.container(), std::static_pointer_cast<ItemContainer>(section));
    EXPECT_EQ(InsertMark(section, nullptr).item(), nullptr);
    EXPECT_EQ(InsertMark(section, nullptr).container()->section(), section);
    // An item outside every section has no section to answer, so its mark gives the version itself
    // as the container.
    EXPECT_EQ(InsertMark::item(loose).container(), std::static_pointer_cast<ItemContainer>(draft));

    // A version answers a new section at its end on every read.
    const std::size_t before = draft->activeSections().size();
    const InsertMark whole = InsertMark::kit(draft);
    const auto first = whole.container();
    const auto second = whole.container();
    EXPECT_NE(first, second);
    EXPECT_EQ(first->version(), draft);
    // Two calls of container() made two sections. Code that needs one place for several items has
    // to call it once and keep the result.
    EXPECT_EQ(draft->activeSections().size(), before + 2);
    EXPECT_EQ(section->version(), draft);
    EXPECT_EQ(section->kitID(), draft->kitID());
    EXPECT_EQ(section->scopeID(), draft->scopeID());
}

TEST_F(InsertMarkTest, MovingIntoAVersionMakesOneSectionOnlyWhenThereIsSomethingToMove) {
    auto item = makeItem(*draft, "i1");
    const std::size_t before = draft->activeSections().size();
    AssetImport nothing;
    // With no items in the import the container must not be asked for its section, since asking
    // alone would leave an empty section behind.
    nothing.moveItems(static_cast<ItemContainer&>(*draft), nullptr);
    EXPECT_EQ(draft->activeSections().size(), before);

    AssetImport one;
    one.addItems({item});
    one.moveItems(static_cast<ItemContainer&>(*draft), nullptr);
    EXPECT_EQ(draft->activeSections().size(), before + 1);
    // This has to stop the test when it fails, because the next line reads through the section.
    ASSERT_NE(item->section(), nullptr);
    EXPECT_EQ(item->section()->version(), draft);
}

TEST_F(InsertMarkTest, ResolvedSeesTheObjectFromTheOtherContext) {
    auto section = makeSection(*draft, "G1");
    auto item = makeItem(*draft, "i1", ItemType::asset, section);
    // The background context reaches these objects through the store, so they must be saved before
    // it can look them up.
    main().save();

    const InsertMark marks[] = {InsertMark::kit(draft), InsertMark::section(section), InsertMark::item(item)};
    for (const InsertMark& mark : marks) {
        SCOPED_TRACE(mark.place().index());
        const InsertMark same = mark.resolved(main());
        EXPECT_EQ(same.place(), mark.place());
        background().performAndWait([&] {
            const InsertMark there = mark.resolved(background());
            // The index tells which kind of object the mark holds. It is compared first, as the
            // objects themselves are different instances in the two contexts and only their object
            // IDs can match.
            EXPECT_EQ(there.place().index(), mark.place().index());
            std::visit(
                [&](const auto& object) {
                    EXPECT_EQ(object->managedObjectContext(), &background());
                    EXPECT_EQ(object->objectID(),
                              std::visit([](const auto& o) { return o->objectID(); }, mark.place()));
                },
                there.place());
        });
    }

    // Deleted and saved in between: the other context cannot produce it.
    const InsertMark gone = InsertMark::item(item);
    const auto keep = item;
    main().deleteObject(*item);
    main().save();
    // A mark whose object has gone from the store throws instead of answering an empty place, so
    // callers must be ready for StoreError.
    background().performAndWait([&] { EXPECT_THROW(gone.resolved(background()), StoreError); });
}

}  // namespace
}  // namespace plimo::test
