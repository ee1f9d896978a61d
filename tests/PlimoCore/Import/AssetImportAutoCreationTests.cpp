/*
 * Tests the ways an import makes items by itself: autoCreateAll for files, autoCreateAndSave,
 * which also saves before the originals go, and createOrUpdateAssetWith for an object that comes
 * as a bundle. The tests run them on a kit version and then check the items' order and section,
 * the version's counters, the asset directory and the originals. Failing flushes and a file size
 * limit stand for a broken or full disk. There autoCreateAll throws, while autoCreateAndSave
 * returns the reason as text, and both must leave nothing behind.
 */
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Files/FileFlushBatch.hpp"
#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Import/ImportItem.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"

#include "tests/PlimoCore/Import/ImportKitFixture.hpp"
#include "tests/support/AssetBundleStub.hpp"
#include "tests/support/FileSizeLimit.hpp"
#include "tests/support/ImageFixtures.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;

class AssetImportAutoCreation : public ImportKitFixture {};

TEST_F(AssetImportAutoCreation, NewItemsGoAfterTheFirstActiveSectionsLastItemOneApart) {
    struct Case {
        const char* name;
        bool withSections;
        std::vector<double> orders;
    };
    // In the first case the last item of section A is at 70, so the new ones start ten after it,
    // at 80, and go up by one. With no item before them they start at 10.
    const Case cases[] = {
        {"two active sections", true, {80, 81, 82}},
        {"no active section", false, {10, 11, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeKit("K-" + std::string(c.name), space);
        auto version = makeVersion("K-" + std::string(c.name), 0);
        std::shared_ptr<Section> first;
        if (c.withSections) {
            // X is placed before A, -10 against 0, but is trashed, so it must be passed over when
            // the first section is chosen.
            auto trashed = makeSection(*version, "X", -10);
            trashed->setStatus("trashed");
            first = makeSection(*version, "A", 0);
            makeSection(*version, "B", 10);
            makeItem(*version, "last", ItemType::heading, first, 70);
        }
        const std::size_t sections = version->sections().size();
        // Widths 3, 4, 5 and then 13, 14, 15 give six different pictures. A picture already in the
        // space would be skipped, and the import would return fewer than three items.
        const int width = c.withSections ? 3 : 13;  // other files than the first case's
        AssetImport import({png("a", width), png("b", width + 1), png("c", width + 2)});
        const auto items = import.autoCreateAll(*version);
        ASSERT_EQ(items.size(), 3U);
        EXPECT_EQ(orders(items), c.orders);
        if (first) {
            EXPECT_EQ(items[0]->section(), first);
        } else {
            EXPECT_EQ(version->sections().size(), sections + 1);
        }
        EXPECT_EQ(items[2]->section(), items[0]->section());
        EXPECT_EQ(version->count_size(),
                  items[0]->asset()->fileSize() + items[1]->asset()->fileSize() + items[2]->asset()->fileSize());
        EXPECT_EQ(version->count_assets(), 0) << "only the size is counted";
    }
}

TEST_F(AssetImportAutoCreation, FilesAlreadyInTheSpaceAreSkippedAndOriginalsGoToTheTrash) {
    const fs::path known = png("known", 3);
    Asset::create(*ImportItem::make(known), *draft)->createItem(*draft);
    // The count is set by hand to a value that is easy to recognise, so a skipped file that added
    // its size would show.
    draft->setCount_size(100);
    const std::size_t sections = draft->sections().size();
    AssetImport skipped({known});
    EXPECT_TRUE(skipped.autoCreateAll(*draft).empty());
    EXPECT_EQ(draft->count_size(), 100);
    EXPECT_EQ(draft->sections().size(), sections) << "no section for nothing";

    const fs::path fresh = png("fresh", 4);
    AssetImport trashing({fresh, known});
    trashing.deleteOriginals = true;
    EXPECT_EQ(trashing.autoCreateAll(*draft).size(), 1U);
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(known)) << "a skipped original stays";
}

TEST_F(AssetImportAutoCreation, ARepushedObjectUpdatesItsItemInPlace) {
    auto bundle = std::make_shared<AssetBundleStub>(300);
    const auto item = AssetImport::createOrUpdateAssetWith(bundle, *draft);
    EXPECT_EQ(item->displayOrder(), 0);
    EXPECT_EQ(item->section(), nullptr);
    EXPECT_EQ(draft->count_size(), 300);

    auto section = makeSection(*draft, "G1");
    // These changes prepare what the update must keep and what it must turn back: section and
    // order survive, while the trashed status becomes active and the cleared update mark is set
    // again.
    item->setSection(section);
    item->setDisplayOrder(30);
    ASSERT_TRUE(item->moveToTrash());
    item->setHasUpdates(false);
    const std::string firstFile = item->asset()->fileKey();
    // Read after the move to the Trash, so that the comparison below covers the update alone and
    // not an effect of trashing on the count.
    const std::int64_t size = draft->count_size();

    auto again = AssetImport::createOrUpdateAssetWith(std::make_shared<AssetBundleStub>(500), *draft);
    EXPECT_EQ(again, item);
    EXPECT_EQ(item->status(), "active");
    EXPECT_TRUE(item->hasUpdates());
    EXPECT_EQ(item->displayOrder(), 30);
    EXPECT_EQ(item->section(), section);
    EXPECT_NE(item->asset()->fileKey(), firstFile);
    EXPECT_EQ(draft->count_size(), size) << "an update adds nothing";

    auto layer =
        AssetImport::createOrUpdateAssetWith(std::make_shared<AssetBundleStub>(40, AssetType::skLayer), *draft);
    EXPECT_NE(layer, item) << "another kind of object is another asset";
    EXPECT_EQ(layer->displayOrder(), 0);
}

TEST_F(AssetImportAutoCreation, ABundleOfNoSketchKindIsAnInvalidFile) {
    // Catching the error by hand, rather than with EXPECT_THROW, lets the test compare its code as
    // well as its type.
    try {
        AssetImport::createOrUpdateAssetWith(std::make_shared<AssetBundleStub>(40, AssetType::png), *draft);
        ADD_FAILURE() << "no error";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), make_error_code(InternalError::invalidFile));
    }
}

// Files that cannot be stored fail the whole import with the error, so that its
// caller can say why; nothing of it stays, and the originals stay where they were.
TEST_F(AssetImportAutoCreation, FilesThatCannotBeStoredFailTheImportAndLeaveNothing) {
    struct Case {
        const char* name;
        std::function<void()> breakDisk;
        std::function<void()> mendDisk;
    };
    // Held in an optional so that one function can put the limit in force with emplace and the
    // other lift it with reset.
    std::optional<FileSizeLimit> full;
    const Case cases[] = {
        {"the new files cannot be flushed", [] { FileFlushBatch::setFlushCall([](int) { return EIO; }); },
         [] { FileFlushBatch::setFlushCall(nullptr); }},
        // A file size limit below the pictures' fails their copies as a full disk does.
        {"the disk has no room", [&] { full.emplace(16); }, [&] { full.reset(); }},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The widths are 5 and 7, then 6 and 8, so each round imports pictures of its own.
        const std::string name = "unstored" + std::to_string(round);
        const fs::path first = png(name + "a", 5 + round);
        const fs::path second = png(name + "b", 7 + round);
        ++round;
        // Saving first empties the context's list of inserted objects, so what is found there
        // after the import can only come from it.
        main().save();
        const std::size_t sections = draft->sections().size();
        AssetImport import({first, second});
        import.deleteOriginals = true;
        import.processedItems();  // read before the disk breaks
        c.breakDisk();
        bool thrown = false;
        try {
            (void)import.autoCreateAll(*draft);
        } catch (const std::system_error&) {
            thrown = true;
        }
        // Mended before the checks, because a file size limit holds for the whole process and not
        // just for the import.
        c.mendDisk();
        EXPECT_TRUE(thrown);
        EXPECT_TRUE(main().insertedObjects().empty());
        EXPECT_EQ(draft->sections().size(), sections);
        EXPECT_EQ(draft->count_size(), 0);
        EXPECT_TRUE(fs::is_empty(assetDirectory())) << "the new files went with their assets";
        EXPECT_TRUE(fs::exists(first));
        EXPECT_TRUE(fs::exists(second));
    }
}

// A screenshot's import is saved before its original goes. Without room for its
// file or for the save, nothing of it stays (no item, asset, section or file, the
// counts as they were), the original stays, and the failure says why; with room it
// is stored, and then the original goes.
TEST_F(AssetImportAutoCreation, AnImportSavedAtOnceKeepsNothingWithoutRoomAndItsOriginalUntilStored) {
    // The counts are taken once, before both rounds, so anything the first round left behind would
    // also show in the second.
    main().save();
    const std::size_t sections = draft->sections().size();
    const std::int64_t groups = draft->count_groups();
    struct Case {
        const char* name;
        rlim_t limit;  // the file size limit that stands for the full disk
    };
    // The picture takes less than a kilobyte, a page of the store's log more.
    const Case cases[] = {{"no room for the file", 16}, {"no room for the save", 1024}};
    int round = 0;
    // With 16 bytes the copy of the picture already fails. With 1024 the copy fits and the save
    // fails, so an item, asset and file that were already made have to be taken back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path original = png("shot" + std::to_string(round), 20 + round);
        ++round;
        AssetImport import({original});
        import.deleteOriginals = true;
        import.processedItems();
        AssetImport::StoredImport stored;
        {
            // The limit lasts as long as this block. The result is declared outside it, so that
            // the checks can read it with the limit lifted.
            const FileSizeLimit full(c.limit);
            stored = import.autoCreateAndSave(*draft);
        }
        EXPECT_TRUE(stored.items.empty());
        // The error comes back in the result instead of being thrown, with the same text whether
        // the copy or the save ran out of room.
        EXPECT_EQ(stored.failure, "There is no space left on the disk.");
        EXPECT_TRUE(main().insertedObjects().empty());
        EXPECT_EQ(draft->sections().size(), sections);
        EXPECT_EQ(draft->count_size(), 0);
        EXPECT_EQ(draft->count_groups(), groups);
        EXPECT_TRUE(fs::is_empty(assetDirectory())) << "the new file went with its asset";
        EXPECT_TRUE(fs::exists(original));
    }

    const fs::path original = png("shot", 30);
    AssetImport import({original});
    import.deleteOriginals = true;
    // Without a limit the same call leaves the context nothing to save, and the original may go
    // because its item is already in the store.
    const AssetImport::StoredImport stored = import.autoCreateAndSave(*draft);
    EXPECT_EQ(stored.failure, std::nullopt);
    ASSERT_EQ(stored.items.size(), 1U);
    EXPECT_FALSE(main().hasChanges()) << "stored";
    EXPECT_FALSE(fs::exists(original)) << "gone once stored";
}

}  // namespace
}  // namespace plimo::test
