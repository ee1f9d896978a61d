/*
 * Checks how a catalog asset names, shares, moves and removes its file on disk, and how its sync
 * error, download flag, font and text style entries read back. Tests create assets in a store
 * context, put real files into the asset directory and compare both the objects and the directory
 * afterwards. The file name follows from the file key and the content type, so assets with the
 * same key and type share one file, and several tests turn on whether such a second user exists.
 * Deletions touch the disk only when the context is saved. Loops that reuse ids or file names must
 * delete their objects and files before the next round.
 */
#include "PlimoCore/Models/Catalog/Asset.hpp"

#include <gtest/gtest.h>

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/Models/Catalog/AssetFileHandling.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "tests/support/CatalogFixture.hpp"
#include "tests/support/RecordingDestination.hpp"

namespace plimo::test {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// The upper-case extension is deliberate input: the file name test expects "F1.otf" from it. No
// file is stored for this font in these tests, so loading it fails and the fallback paths run.
const json kFontJSON = {{"family", "Nowhere Sans"},
                        {"font_name", "NowhereSans-Regular"},
                        {"display_name", "Nowhere Sans Regular"},
                        {"extension", "OTF"}};

// The recording destination is made anew for each test but stays unconnected until a test passes
// it to Logger::addDestination, as the refused file id test does.
class AssetTest : public CatalogFixture {
protected:
    LoggerReset loggerReset;
    std::shared_ptr<RecordingDestination> logged = std::make_shared<RecordingDestination>(Logger::Level::warning);
};

TEST_F(AssetTest, SyncErrorNumbersReadAsCodes) {
    auto asset = makeAsset("A1", AssetType::png);
    struct Case {
        Value stored;
        SyncError::Code code;
    };
    // A missing value and a stored 0 both mean no error, while a number that matches no code, such
    // as 7777, reads as unknown instead of being taken for none.
    const Case cases[] = {
        {Value(), SyncError::Code::none},   {0, SyncError::Code::none},       {3101, SyncError::Code::duplicateAsset},
        {413, SyncError::Code::fileTooBig}, {7777, SyncError::Code::unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.description());
        // Writing through the attribute name bypasses the typed setter, which takes a code and so
        // could not store an absent value or a bare 7777.
        asset->setValue("syncError", c.stored);
        EXPECT_EQ(asset->syncErrorCode(), c.code);
    }
}

TEST_F(AssetTest, WritingASyncErrorCodeStoresItsNumberWithoutMarkingTheAsset) {
    auto asset = makeAsset("A1", AssetType::png);
    // A fixed date is set first so that the last check can tell whether storing the error code
    // moved the timestamp. Recording a sync error must not look like an edit by the user, so
    // hasUpdates has to stay false too.
    const Date updated = dateFromMicroseconds(1'500'000'000'000'000);
    asset->setUpdatedAt(updated);
    asset->setSyncErrorCode(SyncError::Code::localAssetFileRemoved);
    EXPECT_EQ(asset->syncError(), 3410);
    EXPECT_FALSE(asset->hasUpdates());
    EXPECT_EQ(asset->updatedAt(), updated);
}

// The save sets the flag on assets for which hasFile is false, since nothing remains to be fetched
// for them. An unknown type counts as having a file, so it stays not downloaded although it has no
// downloadable content either.
TEST_F(AssetTest, SavingMarksAssetsWithoutAFileDownloaded) {
    struct Case {
        const char* name;
        AssetType type;
        bool withFont;
        bool downloadedAfterSave;
    };
    const Case cases[] = {
        {"colour", AssetType::color, false, true},
        {"text style without font", AssetType::textStyle, false, true},
        {"text style with font", AssetType::textStyle, true, false},
        {"image whose file is missing", AssetType::png, false, false},
        {"unknown type", AssetType::unknown, false, false},
    };
    // Assets of earlier rounds stay in the store, so each case needs an id of its own: "A1", "A2"
    // and so on.
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto asset = makeAsset("A" + std::to_string(++number), c.type);
        if (c.withFont) {
            asset->setMetaValue(kFontJSON, AssetMeta::Key::font);
        }
        main().save();
        EXPECT_EQ(asset->isDownloaded(), c.downloadedAfterSave);
    }
}

// The first asset keeps its file under its file id, or, never uploaded, under its own
// id ("A1.png"); the second asset uses the same name.
TEST_F(AssetTest, AFileSharedByAnotherAssetOutlivesTheDeletion) {
    // Both rounds use the ids A1 and A2, which works because each round deletes both assets and
    // saves before it ends. With a file id the shared name is "F1.png", without one it is
    // "A1.png".
    for (const std::optional<std::string>& firstFileID :
         {std::optional<std::string>("F1"), std::optional<std::string>()}) {
        SCOPED_TRACE(firstFileID.value_or("none"));
        auto first = makeAsset("A1", AssetType::png, firstFileID);
        auto second = makeAsset("A2", AssetType::png, firstFileID.value_or("A1"));
        const fs::path file = storeFile(*first);
        // storeFile marks only the asset it is given as downloaded, so the flag of the second
        // asset is set by hand.
        second->setIsDownloaded(true);
        main().save();

        main().deleteObject(*first);
        main().save();
        EXPECT_TRUE(fs::exists(file));
        EXPECT_TRUE(second->isDownloaded());

        // Now no other asset names the file, so it goes, but only with the save: until then the
        // deletion can still be abandoned.
        main().deleteObject(*second);
        EXPECT_TRUE(fs::exists(file)) << "removed before the deletion was saved";
        main().save();
        EXPECT_FALSE(fs::exists(file));
    }
}

// Counterpart to the deletions that are saved: the second save finds no pending deletion to act
// on, so neither the file nor the stored asset may disappear. Removing the file already in
// deleteObject would leave the restored asset without its content.
TEST_F(AssetTest, AnAbandonedDeletionKeepsTheFile) {
    auto asset = makeAsset("A1", AssetType::pdf, "F1");
    const fs::path file = storeFile(*asset);
    main().save();
    main().deleteObject(*asset);
    main().reset();  // the deletion is dropped with every other unsaved change
    main().save();
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(PMObject::count<Asset>(std::nullopt), 1U);
}

TEST_F(AssetTest, DeletingOnTheBackgroundContextRemovesTheFileAfterItsSave) {
    // Declared outside the block so that the path can be checked after performAndWait has
    // returned, when the background save is complete.
    fs::path file;
    background().performAndWait([&] {
        auto asset = makeAsset("A1", AssetType::svg, "F1", &background());
        file = storeFile(*asset, "<svg/>");
        // This save makes the asset a stored object first, so that the next one carries a real
        // deletion.
        background().save();
        background().deleteObject(*asset);
        EXPECT_TRUE(fs::exists(file));
        background().save();
    });
    EXPECT_FALSE(fs::exists(file));
}

// A name is the file key, a dot and the extension of the type. Types without an extension keep the
// dot, as in "A1.", and a key that is not a safe file name gives no URL at all.
TEST_F(AssetTest, FileNamesComeFromTheFileKeyAndTheContentType) {
    struct Case {
        const char* name;
        AssetType type;
        std::optional<std::string> fileID;
        bool withFont;
        std::optional<std::string> fileName;  // none: no file name
    };
    // One character more than the longest key accepted, which is 128.
    const std::string tooLong(129, 'a');
    const Case cases[] = {
        {"image by id", AssetType::png, std::nullopt, false, "A1.png"},
        {"image by file id", AssetType::jpg, "F-1_x.2", false, "F-1_x.2.jpg"},
        {"document", AssetType::pdf, "F1", false, "F1.pdf"},
        {"Sketch symbol", AssetType::skSymbol, "F1", false, "F1.zip"},
        {"colour", AssetType::color, std::nullopt, false, "A1."},
        {"text style with an OTF font", AssetType::textStyle, "F1", true, "F1.otf"},
        {"text style without font", AssetType::textStyle, "F1", false, "F1."},
        {"unknown type", AssetType::unknown, "F1", false, "F1."},
        {"parent folder", AssetType::png, "..", false, std::nullopt},
        {"path", AssetType::png, "a/../../b", false, std::nullopt},
        {"hidden", AssetType::png, ".profile", false, std::nullopt},
        {"too long", AssetType::png, tooLong, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto asset = makeAsset("A1", c.type, c.fileID);
        if (c.withFont) {
            asset->setMetaValue(kFontJSON, AssetMeta::Key::font);
        }
        // fileKey hands back the stored id unchecked, even "..", so code that builds a path has to
        // go through fileURL, where the key is tested.
        EXPECT_EQ(asset->fileKey(), c.fileID.value_or("A1"));
        const auto url = asset->fileURL();
        EXPECT_EQ(url.has_value(), c.fileName.has_value());
        if (url && c.fileName) {
            EXPECT_EQ(*url, assetDirectory() / *c.fileName);
        }
        // Frees the id A1 for the next case; the deletion need not be saved for that.
        main().deleteObject(*asset);
    }
}

// A key is accepted when it has 1 to 128 characters, starts with an ASCII letter or digit and goes
// on with letters, digits, dots, dashes or underscores. The rule for the first character is what
// shuts out "..", hidden names and names that look like options.
TEST_F(AssetTest, SafeFileKeys) {
    for (const char* key : {"a", "A1", "9", "a.b", "F-1_x.2", "0123456789abcdefABCDEF-._"}) {
        EXPECT_TRUE(isSafeFileKey(key)) << key;
    }
    using namespace std::string_literals;
    // The s suffix matters for the last key: as std::string it keeps all three characters, while a
    // plain C string would end at the null character and be tested as "a", which is accepted.
    for (const std::string& key : {""s, "."s, ".."s, "-a"s, "_a"s, "a/b"s, "a\\b"s, "a b"s, "ä"s, "a\0b"s}) {
        EXPECT_FALSE(isSafeFileKey(key)) << key;
    }
    EXPECT_TRUE(isSafeFileKey(std::string(128, 'x')));
    EXPECT_FALSE(isSafeFileKey(std::string(129, 'x')));
}

// The three questions have separate answers. A text style without a font has no file but may be
// given one, the Sketch types can be downloaded but not replaced, and an unknown type is taken to
// have a file without offering anything to download.
TEST_F(AssetTest, WhichTypesHaveFiles) {
    struct Case {
        AssetType type;
        bool withFont;
        bool hasFile;
        bool downloadable;
        bool replacable;
    };
    const Case cases[] = {
        {AssetType::svg, false, true, true, true},           {AssetType::pdf, false, true, true, true},
        {AssetType::eps, false, true, true, true},           {AssetType::png, false, true, true, true},
        {AssetType::jpg, false, true, true, true},           {AssetType::gif, false, true, true, true},
        {AssetType::tiff, false, true, true, true},          {AssetType::color, false, false, false, false},
        {AssetType::textStyle, false, false, false, true},   {AssetType::textStyle, true, true, true, true},
        {AssetType::skLayer, false, true, true, false},      {AssetType::skSymbol, false, true, true, false},
        {AssetType::skLayerStyle, false, true, true, false}, {AssetType::skTextStyle, false, true, true, false},
        {AssetType::unknown, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.type)) + (c.withFont ? " with font" : ""));
        auto asset = makeAsset("A1", c.type);
        if (c.withFont) {
            asset->setMetaValue(kFontJSON, AssetMeta::Key::font);
        }
        EXPECT_EQ(asset->hasFile(), c.hasFile);
        EXPECT_EQ(asset->hasDownloadableContent(), c.downloadable);
        EXPECT_EQ(asset->isFileReplacable(), c.replacable);
        main().deleteObject(*asset);
    }
    // Raw type values are matched with regard to case, so "png" gives the same answers as the
    // unknown row above, not those of AssetType::png.
    auto lowerCase = makeAsset("A2", AssetType::png);
    lowerCase->setType("png");  // not a known raw value: unknown
    EXPECT_TRUE(lowerCase->hasFile());
    EXPECT_FALSE(lowerCase->hasDownloadableContent());
}

// While another asset uses the same name the call changes nothing, neither the file nor either
// download flag. Once the caller is the only user, the file and the caller's flag go together.
TEST_F(AssetTest, RemoveFileIfOnlyReferenceKeepsASharedFile) {
    auto first = makeAsset("A1", AssetType::png, "F1");
    auto second = makeAsset("A2", AssetType::png, "F1");
    const fs::path file = storeFile(*first);
    second->setIsDownloaded(true);

    first->removeFileIfOnlyReference();
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(first->isDownloaded());
    EXPECT_TRUE(second->isDownloaded());

    // With another file id the second asset names "F2.png", which leaves the first as the only
    // user of "F1.png".
    second->setFileID("F2");
    first->removeFileIfOnlyReference();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(first->isDownloaded());
}

TEST_F(AssetTest, RemovingFilesLeavesAssetsWithoutDownloadableContentAlone) {
    auto unknown = makeAsset("A1", AssetType::png, "F1");
    const fs::path file = storeFile(*unknown);
    // The type changes only after the file is stored, so there is a file and a set flag to lose.
    // The flag is the stronger check: with the new type the file name would be "F1.", so a
    // surviving "F1.png" alone would not show that removeFile held back.
    unknown->setType("");
    unknown->removeFile();
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(unknown->isDownloaded());

    // Without a file id the name falls back to the asset's own id, here "A2.png", and removal has
    // to find it there.
    auto withoutFileID = makeAsset("A2", AssetType::png);
    const fs::path own = storeFile(*withoutFileID);
    withoutFileID->removeFile();
    EXPECT_FALSE(fs::exists(own));
    EXPECT_FALSE(withoutFileID->isDownloaded());
}

// An asset whose first upload never happened keeps its file under its own id; deleting
// it must not leave "A1.png" behind with nothing referring to it.
TEST_F(AssetTest, AnAssetNeverUploadedTakesTheFileStoredUnderItsIdAlong) {
    auto neverUploaded = makeAsset("A1", AssetType::png);
    const fs::path own = storeFile(*neverUploaded);
    auto sharing = makeAsset("A2", AssetType::png, "A1");  // uses the same stored name
    sharing->setIsDownloaded(true);
    neverUploaded->removeFileIfOnlyReference();
    EXPECT_TRUE(fs::exists(own)) << "another asset still names the file";

    // The deletion is not saved, yet the deleted asset no longer counts as a user of the file.
    main().deleteObject(*sharing);
    neverUploaded->removeFileIfOnlyReference();
    EXPECT_FALSE(fs::exists(own));
    EXPECT_FALSE(neverUploaded->isDownloaded());
}

// The id must change even when there is nothing to move, and no file may be created under the new
// name.
TEST_F(AssetTest, ANewFileIDIsStoredEvenWithoutALocalFile) {
    auto asset = makeAsset("A1", AssetType::png, "F1");
    asset->updateFileID("F2");
    EXPECT_EQ(asset->fileID(), "F2");
    EXPECT_FALSE(fs::exists(assetDirectory() / "F2.png"));
}

TEST_F(AssetTest, ANewFileIDMovesAnUnsharedFile) {
    auto asset = makeAsset("A1", AssetType::png);  // a new asset keeps its file under its id
    storeFile(*asset, "pixels");
    asset->updateFileID("F2");
    EXPECT_EQ(asset->fileID(), "F2");
    // Comparing the whole directory also proves that "A1.png" is gone, so the file was moved and
    // not copied.
    EXPECT_EQ(listTree(assetDirectory()), std::set<std::string>{"F2.png"});
    EXPECT_EQ(readFile(assetDirectory() / "F2.png"), "pixels");
    EXPECT_TRUE(asset->isDownloaded());
}

// Moving the file here would take it from the second asset, which still names "F1.png". The old
// file therefore stays and the new name gets a copy of its content.
TEST_F(AssetTest, ANewFileIDCopiesAFileThatAnotherAssetUses) {
    auto asset = makeAsset("A1", AssetType::png, "F1");
    auto other = makeAsset("A2", AssetType::png, "F1");
    storeFile(*asset, "pixels");
    other->setIsDownloaded(true);
    asset->updateFileID("F2");
    EXPECT_EQ(listTree(assetDirectory()), (std::set<std::string>{"F1.png", "F2.png"}));
    EXPECT_EQ(readFile(assetDirectory() / "F2.png"), "pixels");
}

// The thumbnail made under the old key serves the new one: cells asking under the
// new key find it instead of making it again.
TEST_F(AssetTest, ANewFileIDTakesTheThumbnailAlong) {
    struct Case {
        const char* name;
        bool oldShared;
    };
    const Case cases[] = {{"old file unshared: moved", false}, {"old file shared: copied", true}};
    // The cache belongs to the shared image store and outlives the fixture, so each round has to
    // empty it again.
    VQCache& thumbnails = ImageStore::shared().thumbnailDataCache();
    const std::string made = "thumbnail bytes";
    const VQCache::Bytes bytes(made.begin(), made.end());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto asset = makeAsset("A1", AssetType::png);  // keyed by its id until it has a file id
        // The sharer exists in both cases and only its key differs: "A1" makes it a second user of
        // the old file, "F9" makes it unrelated.
        auto sharer = makeAsset("A2", AssetType::png, c.oldShared ? "A1" : "F9");
        storeFile(*asset, "pixels");
        thumbnails.setData(bytes, "A1");
        asset->updateFileID("F2");
        EXPECT_EQ(thumbnails.data("F2"), bytes);
        EXPECT_EQ(thumbnails.data("A1").has_value(), c.oldShared);
        for (const auto& object : {asset, sharer}) {
            main().deleteObject(*object);
        }
        // Each round leaves "F2.png" behind. If it stayed, the next updateFileID would find the
        // new name already taken and run a different path.
        fs::remove_all(assetDirectory());
        thumbnails.clear(true, true);
    }
}

// When the new name is already taken, the file there belongs to that id and wins: it is not
// overwritten with the old content. The old file is still dropped if nobody else names it, and
// kept if somebody does.
TEST_F(AssetTest, AFileAlreadyAtTheNewNameIsKept) {
    struct Case {
        const char* name;
        bool oldShared;
        std::set<std::string> files;
    };
    const Case cases[] = {
        {"old file unshared", false, {"F2.png"}},
        {"old file shared", true, {"F1.png", "F2.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto asset = makeAsset("A1", AssetType::png, "F1");
        auto holder = makeAsset("A2", AssetType::png, "F2");  // already downloaded under the new name
        // The sharer is never marked as downloaded; naming the key F1 is enough to keep "F1.png".
        auto sharer = makeAsset("A3", AssetType::png, c.oldShared ? "F1" : "F9");
        storeFile(*asset, "old");
        storeFile(*holder, "new");
        asset->updateFileID("F2");
        EXPECT_EQ(asset->fileID(), "F2");
        EXPECT_EQ(listTree(assetDirectory()), c.files);
        EXPECT_EQ(readFile(assetDirectory() / "F2.png"), "new");
        for (const auto& object : {asset, holder, sharer}) {
            main().deleteObject(*object);
        }
        fs::remove_all(assetDirectory());
    }
}

// A file id that could lead out of the asset directory leaves the id and the file as they were.
// The warning names the asset but does not repeat the refused id.
TEST_F(AssetTest, AnUnsafeFileIDIsRefused) {
    Logger::addDestination(logged);
    auto asset = makeAsset("A1", AssetType::png, "F1");
    storeFile(*asset);
    asset->updateFileID("../../escape");
    EXPECT_EQ(asset->fileID(), "F1");
    EXPECT_EQ(listTree(assetDirectory()), std::set<std::string>{"F1.png"});
    EXPECT_EQ(logged->messages(), std::vector<std::string>{"Refused a file id for asset A1: not a safe file name"});
}

TEST_F(AssetTest, DebugDescriptionListsMetaEntriesAndColoursButNotTheShareToken) {
    auto asset = makeAsset("A1", AssetType::color);
    asset->setAccessToken("secret-share-token");
    asset->setMetaValue("L1", AssetMeta::Key::externalID);
    auto color = main().insertNewObject<Color>(Color::entityName);
    // Linking from the colour's side is enough for the asset to list it in its description.
    color->setAsset(asset);
    color->setHue(120);
    const std::string text = asset->debugDescription();
    EXPECT_NE(text.find("id: A1 type: COLOR"), std::string::npos) << text;
    EXPECT_NE(text.find("\nexternal_id : \"L1\""), std::string::npos) << text;
    EXPECT_NE(text.find("hue: 120.0"), std::string::npos) << text;
    // Searching for a part of the token also catches a description that shows it shortened.
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
}

// Without entries the optional readers give nothing and font falls back to the system font at size
// 13. With a style whose font cannot be loaded, the fallback keeps the style's size: "1.5em"
// becomes 24, which is 16 for each em.
TEST_F(AssetTest, TextStylesAndFontsAreReadFromTheMetaEntries) {
    auto asset = makeAsset("A1", AssetType::textStyle);
    EXPECT_EQ(asset->textStyle(), std::nullopt);
    EXPECT_EQ(asset->fontDescription(), std::nullopt);
    EXPECT_EQ(asset->font(), StyledText::Font::system(13));

    asset->setMetaValue({{"size", "1.5em"}}, AssetMeta::Key::textStyle);
    asset->setMetaValue(kFontJSON, AssetMeta::Key::font);
    ASSERT_TRUE(asset->textStyle());
    EXPECT_EQ(asset->textStyle()->size(), "1.5em");
    ASSERT_TRUE(asset->fontDescription());
    EXPECT_EQ(asset->fontDescription()->displayName(), "Nowhere Sans Regular");

    // The failure is reported on standard output, so it is captured to compare the message.
    testing::internal::CaptureStdout();
    const StyledText::Font font = asset->font();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Couldn't load font data for asset A1\n");
    EXPECT_EQ(font, StyledText::Font::system(24));
}

// Asking for the font is what uncovers the missing file; the flag must then be cleared, or the
// asset would go on claiming a file it does not have.
TEST_F(AssetTest, AFontWhoseFileIsGoneClearsTheDownloadFlag) {
    auto asset = makeAsset("A1", AssetType::textStyle, "F1");
    asset->setMetaValue(kFontJSON, AssetMeta::Key::font);
    asset->setIsDownloaded(true);  // but no file was ever stored
    testing::internal::CaptureStdout();
    (void)asset->font(20);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(asset->isDownloaded());
}

TEST_F(AssetTest, FontPreviewsBelongToTextStyles) {
    auto image = makeAsset("A1", AssetType::png);
    EXPECT_EQ(image->fontPreview("Hello"), std::nullopt);

    // With a font but no text style entry a preview is still made, and it shows the font's display
    // name in place of the text passed in.
    auto fontOnly = makeAsset("A2", AssetType::textStyle);
    fontOnly->setMetaValue(kFontJSON, AssetMeta::Key::font);
    testing::internal::CaptureStdout();
    const auto preview = fontOnly->fontPreview("Hello");
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->text(), "Nowhere Sans Regular");
}

// On other types the call does nothing, not even mark the asset. On a text style it adds an empty
// object and counts as an edit, so it must not do so again when a style is present.
TEST_F(AssetTest, AddTextStyleGivesATextStyleAssetAnEmptyStyleOnce) {
    auto image = makeAsset("A1", AssetType::png);
    image->addTextStyle();
    EXPECT_TRUE(image->meta().empty());
    EXPECT_FALSE(image->hasUpdates());

    auto asset = makeAsset("A2", AssetType::textStyle);
    asset->addTextStyle();
    EXPECT_EQ(asset->metaValue(AssetMeta::Key::textStyle), json::object());
    EXPECT_TRUE(asset->hasUpdates());
    ASSERT_TRUE(asset->updatedAt());

    // Saving clears the pending changes, so anything the second call wrote would show up in
    // hasChanges.
    main().save();
    asset->addTextStyle();  // an empty style is a style
    EXPECT_FALSE(main().hasChanges());
}

TEST_F(AssetTest, PreviewTextCanBeReplaced) {
    // The preview text is static and shared by the whole process, so it is put back at the end.
    // The checks are EXPECT, not ASSERT, so a failure does not skip that step.
    const std::string original = Asset::previewText();
    EXPECT_EQ(original, "The quick brown fox jumped over the moon");
    Asset::setPreviewText("Sphinx of black quartz");
    EXPECT_EQ(Asset::previewText(), "Sphinx of black quartz");
    Asset::setPreviewText(original);
}

}  // namespace
}  // namespace plimo::test
