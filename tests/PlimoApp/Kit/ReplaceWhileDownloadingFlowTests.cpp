// A file replaced while its old file is still on its way down: the stand-in holds
// the old file's download back until the user is about to choose the new file.
#include <QFileDialog>
#include <QLabel>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/General/AssetType.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Sync/DownloadTask.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/UI/Dashboard/CommandRouter.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSectionPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/ReplaceDropController.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "PlimoApp/UI/Dashboard/MenuItem.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/app/AppCloudFlow.hpp"
#include "tests/support/cloud/CloudStandIn.hpp"

namespace plimo::app {
namespace {

std::string contentsOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ReplaceWhileDownloadingFlow : public testing::AppCloudFlow {
protected:
    ReplaceWhileDownloadingFlow() : AppCloudFlow({.signedInDemoUser = true}) {}

    // Before the first sign-in: the download of the icon kit's SVG file waits.
    void seedCloud() override {
        for (const std::string& itemID : cloud_.data().itemIDs(demo_.iconsKitID, 0)) {
            const std::string assetID =
                cloud_.data().itemBody(demo_.iconsKitID, 0, itemID).value("asset_uuid", std::string());
            if (!assetID.empty() && cloud_.data().assetJSON(assetID).value("type", std::string()) == "SVG") {
                heldAssetID_ = assetID;
            }
        }
        ASSERT_FALSE(heldAssetID_.empty());
        cloud_.injectFault("GET", "/v4/assets/" + heldAssetID_ + "/download",
                           test::CloudStandIn::delayed(std::chrono::minutes(10)));
    }

    void SetUp() override {
        AppCloudFlow::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        kit_ = openKit(demo_.iconsKitID, demo_.spaceID);
        ASSERT_NE(kit_, nullptr);
        ASSERT_TRUE(waitFor([&] { return page() != nullptr && page()->canEdit() && heldItem() != nullptr; }));
    }

    void TearDown() override {
        cloud_.releaseLateAnswers();
        AppCloudFlow::TearDown();
    }

    KitSectionPage* page() { return dynamic_cast<KitSectionPage*>(kit_->contentPageController()->currentPage()); }

    std::shared_ptr<Item> heldItem() {
        for (const std::shared_ptr<Item>& item : page()->items()) {
            if (item->asset() && item->asset()->id() == heldAssetID_) {
                return item;
            }
        }
        return nullptr;
    }

    // Replace file… on `item`, with the chooser open and `file` (a 40×20 SVG, written
    // here) picked; the test presses "Choose". Its contents go to `written`.
    QFileDialog* pickReplacement(const std::shared_ptr<Item>& item, const std::filesystem::path& file,
                                 std::string& written) {
        page()->grid()->selectionModel()->select(page()->indexOf(*item), QItemSelectionModel::ClearAndSelect);
        MenuItem replace(QStringLiteral("Replace file"), MenuAction::replaceFile);
        EXPECT_TRUE(page()->validateMenuAction(MenuAction::replaceFile, replace));
        dashboard()->commandRouter().trigger(replace);
        ReplaceDropController* overlay = page()->replaceController();
        if (overlay == nullptr) {
            ADD_FAILURE() << "no replace overlay";
            return nullptr;
        }
        std::ofstream(file) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">)"
                            << R"(<rect width="40" height="20" fill="#0000aa"/></svg>)";
        written = contentsOf(file);
        QTest::mouseClick(overlay->chooseFilesButton(), Qt::LeftButton);
        QFileDialog* chooser = overlay->chooser();
        if (chooser == nullptr) {
            ADD_FAILURE() << "no chooser";
            return nullptr;
        }
        chooser->selectFile(QString::fromStdString(file.string()));
        return chooser;
    }

    // Waits until the replacement is uploaded once and nothing is left to send.
    void expectUploadedOnce(const Asset& asset, int uploadsBefore, const std::string& replacement) {
        EXPECT_TRUE(waitFor([&] {
            return cloud_.data().fileUploads(asset.id()) > uploadsBefore && !asset.isFileNew();
        })) << "the new file is uploaded\n"
            << syncReport();
        ASSERT_TRUE(
            waitFor([&] { return Session::current()->uploadOpsCount() == 0 && !Session::current()->isSyncing(); }));
        EXPECT_EQ(cloud_.data().fileUploads(asset.id()), uploadsBefore + 1) << "once";
        EXPECT_EQ(cloud_.data().assetFile(asset.id()), std::optional<std::string>(replacement));
    }

    void expectNoAlert() {
        for (const AlertController* alert : dashboard()->findChildren<AlertController*>()) {
            EXPECT_FALSE(alert->isVisible()) << "no error to tell: " << alert->titleLabel()->text().toStdString();
        }
    }

    std::string heldAssetID_;
    KitController* kit_ = nullptr;
    test::TempDir files_;
};

// Waits for `condition` without handling any event, so that what the background
// context has saved meanwhile is not yet merged into the window's context: as when
// the old file lands in the moment between the user's choice and its save.
bool waitOffTheEventLoop(const std::function<bool()>& condition) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(testing::kFlowDeadlineMilliseconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The old file lands while the user picks the new one: the replacement is stored
// over the download's note that the old file is in, the new file is uploaded once,
// and neither the old file nor an error comes back.
TEST_F(ReplaceWhileDownloadingFlow, TheNewFileIsKeptAndUploadedOnceWhenTheOldOneLandsMeanwhile) {
    const std::shared_ptr<Item> item = heldItem();
    const std::shared_ptr<Asset> asset = item->asset();
    const std::string oldKey = asset->fileKey();
    const std::shared_ptr<Session> session = Session::current();
    ASSERT_TRUE(waitFor([&] {
        const std::shared_ptr<DownloadTask> download = session->downloadOperation(oldKey);
        return download != nullptr && download->isExecuting();
    })) << "the old file is on its way";
    ASSERT_FALSE(asset->isDownloaded());
    const int uploadsBefore = cloud_.data().fileUploads(asset->id());

    // Replace file… and its chooser, the new file picked.
    std::string replacement;
    QFileDialog* chooser = pickReplacement(item, files_.path() / "replacement.svg", replacement);
    ASSERT_NE(chooser, nullptr);

    // The old file lands and is stored as downloaded, then "Choose".
    cloud_.releaseLateAnswers();
    ASSERT_TRUE(waitOffTheEventLoop([&] { return session->downloadOperation(oldKey) == nullptr; }));
    QMetaObject::invokeMethod(chooser, "accept");
    ASSERT_TRUE(waitFor([&] { return page()->replaceController() == nullptr; }));
    expectNoAlert();
    EXPECT_EQ(asset->width(), 40);

    expectUploadedOnce(*asset, uploadsBefore, replacement);
    EXPECT_EQ(asset->width(), 40);
    EXPECT_TRUE(asset->isDownloaded());
    const std::optional<std::filesystem::path> kept = asset->fileURL();
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(contentsOf(*kept), replacement) << "the old file did not come back";
}

// The new file is stored and sent while the old one is still held back; when the
// old one lands at last it is nobody's file: it is not left behind in the library's
// folder, and the asset keeps the new file.
TEST_F(ReplaceWhileDownloadingFlow, AnOldFileThatLandsAfterTheReplacementIsNotLeftBehind) {
    const std::shared_ptr<Item> item = heldItem();
    const std::shared_ptr<Asset> asset = item->asset();
    const std::string oldKey = asset->fileKey();
    const std::optional<std::filesystem::path> oldFile = asset->fileURL();
    ASSERT_TRUE(oldFile.has_value());
    const std::shared_ptr<Session> session = Session::current();
    ASSERT_TRUE(waitFor([&] {
        const std::shared_ptr<DownloadTask> download = session->downloadOperation(oldKey);
        return download != nullptr && download->isExecuting();
    })) << "the old file is on its way";
    const int uploadsBefore = cloud_.data().fileUploads(asset->id());

    std::string replacement;
    QFileDialog* chooser = pickReplacement(item, files_.path() / "replacement.svg", replacement);
    ASSERT_NE(chooser, nullptr);
    QMetaObject::invokeMethod(chooser, "accept");
    ASSERT_TRUE(waitFor([&] { return page()->replaceController() == nullptr; }));
    expectNoAlert();
    expectUploadedOnce(*asset, uploadsBefore, replacement);
    const std::string newKey = asset->fileKey();
    ASSERT_NE(newKey, oldKey);

    // The old file's answer comes now.
    cloud_.releaseLateAnswers();
    ASSERT_TRUE(waitFor([&] { return session->downloadOperation(oldKey) == nullptr; }));
    std::error_code ignored;
    EXPECT_FALSE(std::filesystem::exists(*oldFile, ignored)) << "the old file stayed behind: " << oldFile->string();
    expectNoAlert();
    EXPECT_EQ(asset->fileKey(), newKey) << "the asset keeps the new file";
    EXPECT_EQ(asset->width(), 40);
    EXPECT_TRUE(asset->isDownloaded());
    const std::optional<std::filesystem::path> kept = asset->fileURL();
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(contentsOf(*kept), replacement) << "the old file did not come back";
    EXPECT_EQ(cloud_.data().fileUploads(asset->id()), uploadsBefore + 1) << "nothing sent again";
}

}  // namespace
}  // namespace plimo::app
