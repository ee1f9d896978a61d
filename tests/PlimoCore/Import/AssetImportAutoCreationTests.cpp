#include <cerrno>
#include <filesystem>
#include <memory>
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
            auto trashed = makeSection(*version, "X", -10);
            trashed->setStatus("trashed");
            first = makeSection(*version, "A", 0);
            makeSection(*version, "B", 10);
            makeItem(*version, "last", ItemType::heading, first, 70);
        }
        const std::size_t sections = version->sections().size();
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
    item->setSection(section);
    item->setDisplayOrder(30);
    ASSERT_TRUE(item->moveToTrash());
    item->setHasUpdates(false);
    const std::string firstFile = item->asset()->fileKey();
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
    try {
        AssetImport::createOrUpdateAssetWith(std::make_shared<AssetBundleStub>(40, AssetType::png), *draft);
        ADD_FAILURE() << "no error";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), make_error_code(InternalError::invalidFile));
    }
}

TEST_F(AssetImportAutoCreation, AFailedFlushOfTheNewFilesCreatesNothing) {
    const fs::path original = png("unflushed", 5);
    main().save();
    const std::size_t sections = draft->sections().size();
    AssetImport import({original});
    import.deleteOriginals = true;
    FileFlushBatch::setFlushCall([](int) { return EIO; });
    const auto items = import.autoCreateAll(*draft);
    FileFlushBatch::setFlushCall(nullptr);
    EXPECT_TRUE(items.empty());
    EXPECT_TRUE(main().insertedObjects().empty());
    EXPECT_EQ(draft->sections().size(), sections);
    EXPECT_EQ(draft->count_size(), 0);
    EXPECT_TRUE(fs::is_empty(assetDirectory())) << "the new file went with its asset";
    EXPECT_TRUE(fs::exists(original));
}

}  // namespace
}  // namespace plimo::test
