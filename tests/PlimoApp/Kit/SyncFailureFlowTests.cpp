// A signed-in editor whose service refuses (403), fails (500) or drops the
// connection: a failed kit sync shows "Sync failed" in the kit's bar and a "Sync
// error" banner that says why; a failed push or upload shows the left column's red
// button with its alert; a file that could not be uploaded shows the error badge and
// its menu.
#include <QAbstractButton>
#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QTextDocumentFragment>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Image/ImageFileType.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/AppCustomizations/LoadingBar.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQLabel.hpp"
#include "PlimoApp/UI/CollectionViewCells/BadgeStack.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSectionPage.hpp"
#include "PlimoApp/UI/Dashboard/GlobalNavigator/NavigatorController.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "tests/support/ImageFixtures.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/app/AppCloudFlow.hpp"
#include "tests/support/app/AppTestSupport.hpp"
#include "tests/support/cloud/CloudStandIn.hpp"

namespace plimo::app {
namespace {

using StandIn = test::CloudStandIn;

struct FailureCase {
    const char* name;
    StandIn::Fault fault;
};

std::vector<FailureCase> failureCases() {
    return {
        {"refused", StandIn::errorEnvelope(403, "You do not have access to this kit", nullptr, 403)},
        {"failing", StandIn::errorEnvelope(99, "Internal error", nullptr, 500)},
        {"dropped", StandIn::closeConnection()},
    };
}

class SyncFailureFlow : public testing::AppCloudFlow {
protected:
    SyncFailureFlow() : AppCloudFlow({.signedInDemoUser = true}) {}

    void SetUp() override {
        AppCloudFlow::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        kit_ = openKit(demo_.iconsKitID, demo_.spaceID);
        ASSERT_NE(kit_, nullptr);
        ASSERT_TRUE(waitFor([&] { return page() != nullptr && page()->canEdit() && !page()->items().empty(); }));
        ASSERT_TRUE(waitFor([&] { return kit_->syncStatus() != QStringLiteral("syncing"); }));
        // These tests look at the failures as they stand: the sync that a service out
        // of reach is retried with waits past them (the test of the retry shortens it).
        Session::current()->setSyncRetryDelays({std::chrono::hours(1)});
    }

    KitSectionPage* page() { return dynamic_cast<KitSectionPage*>(kit_->contentPageController()->currentPage()); }

    // Sync Now, as the File menu's shortcut sends it.
    void syncNow() {
        QWidget* window = kit_->window();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window->windowHandle(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    }

    VQButton* redButton() { return dashboard()->navigator()->syncErrorButton(); }
    bool redButtonShown() {
        VQButton* button = redButton();
        return button != nullptr && button->isVisible();
    }

    // Drops a new picture named `name` onto the grid; its item.
    std::shared_ptr<Item> dropPicture(const std::string& name, std::uint32_t colour) {
        const std::filesystem::path file = files_.path() / (name + ".png");
        const test::Bytes png = test::encodedSolid(ImageFileType::png, 24, 24, colour);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
        QWidget* viewport = page()->grid()->viewport();
        const QPoint at = viewport->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &drop);
        std::shared_ptr<Item> added;
        (void)waitFor([&] {
            for (const std::shared_ptr<Item>& item : page()->items()) {
                if (item->name() == name) {
                    added = item;
                }
            }
            return added != nullptr;
        });
        return added;
    }

    std::vector<BadgeStack::Badge> badgesOf(const Item& item) {
        return testing::shownBadges(*page()->grid(), page()->indexOf(item));
    }

    KitController* kit_ = nullptr;
    test::TempDir files_;
};

// Sync Now and the quiet re-sync both: the bar says "Sync failed", and the banner's
// alert says why until a sync goes through.
TEST_F(SyncFailureFlow, AFailedKitSyncShowsSyncFailedAndABannerThatSaysWhy) {
    const std::string sections = "/v4/sync/kits/" + demo_.iconsKitID + "/sections";
    const std::vector<QString> reasons = {
        QStringLiteral("The Plimo cloud refused access to this kit.\n\nYou do not have access to this kit"),
        QStringLiteral("Something went wrong syncing this kit with the Plimo cloud.\n\nInternal error"),
        QStringLiteral("Plimo could not reach the Plimo cloud. The kit syncs again once you are back online."),
    };
    const std::vector<FailureCase> cases = failureCases();
    for (std::size_t at = 0; at < cases.size(); ++at) {
        SCOPED_TRACE(cases[at].name);
        const bool quiet = at == 1;
        cloud_.injectFault("GET", sections, cases[at].fault);
        if (quiet) {
            ASSERT_TRUE(waitFor([&] { return kit_->hasSyncTimer() && !kit_->loadingBar()->isRunning(); }));
            testing::testClock().advance(KitController::kResyncInterval);
        } else {
            syncNow();
        }
        ASSERT_TRUE(waitFor([&] { return kit_->syncStatus() == QStringLiteral("error"); }));
        EXPECT_EQ(kit_->loadingBar()->label()->text(), QStringLiteral("Sync failed"));

        auto* banner = kit_->findChild<QAbstractButton*>(QStringLiteral("syncErrorBanner"));
        ASSERT_NE(banner, nullptr);
        QTest::mouseClick(banner, Qt::LeftButton);
        AlertController* alert = nullptr;
        ASSERT_TRUE(waitFor([&] {
            alert = dashboard()->findChild<AlertController*>(QStringLiteral("kitSyncErrorAlert"));
            return alert != nullptr && alert->isVisible();
        }));
        EXPECT_EQ(
            QTextDocumentFragment::fromHtml(alert->messageLabel()->text()).toPlainText().simplified().toStdString(),
            reasons[at].simplified().toStdString());

        // "Try again" with the service well again: the banner goes.
        cloud_.clearFaults();
        alert->setObjectName(QString());  // it slides out while the next one comes
        testing::clickAlertAction(*alert, QStringLiteral("Try again"));
        ASSERT_TRUE(waitFor([&] { return kit_->syncStatus() != QStringLiteral("error") && !kit_->syncFailure(); }));
        EXPECT_EQ(kit_->findChild<QAbstractButton*>(QStringLiteral("syncErrorBanner")), nullptr);
    }
}

TEST_F(SyncFailureFlow, AFailedPushShowsTheRedButton) {
    for (const FailureCase& c : failureCases()) {
        SCOPED_TRACE(c.name);
        cloud_.injectFault("POST", "/v4/sync/items", c.fault);
        // Deleting an item sends it.
        const std::shared_ptr<Item> deleted = page()->items().front();
        const QModelIndex index = page()->indexOf(*deleted);
        page()->grid()->scrollTo(index);
        QTest::mouseClick(page()->grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          page()->grid()->visualRect(index).center());
        QTest::keyClick(kit_->window()->windowHandle(), Qt::Key_Delete);
        ASSERT_TRUE(waitFor([&] { return page()->indexOf(*deleted).row() < 0; }));
        EXPECT_TRUE(waitFor([&] { return redButtonShown(); })) << syncReport();

        cloud_.clearFaults();
        syncNow();
        EXPECT_TRUE(waitFor([&] { return !redButtonShown(); })) << "the next push went through";
    }
}

// The file that did not reach the service shows the error badge and the red button;
// Sync Now sends it again, and once it gets through both go.
TEST_F(SyncFailureFlow, AFailedUploadShowsTheErrorBadgeAndTheRedButton) {
    std::uint32_t colour = 0xff112233;
    for (const FailureCase& c : failureCases()) {
        SCOPED_TRACE(c.name);
        cloud_.injectFault("POST", "/v4/assets/", c.fault);
        const std::shared_ptr<Item> added = dropPicture(std::string("uploaded-") + c.name, colour += 0x111111);
        ASSERT_NE(added, nullptr);
        const std::vector<BadgeStack::Badge> failed{BadgeStack::Badge::error()};
        EXPECT_TRUE(waitFor([&] { return badgesOf(*added) == failed; }));
        EXPECT_TRUE(waitFor([&] { return redButtonShown(); }));

        syncNow();
        EXPECT_TRUE(
            waitFor([&] { return badgesOf(*added).empty() && added->asset() && !added->asset()->isFileNew(); }));
        EXPECT_TRUE(waitFor([&] { return !redButtonShown(); }));
    }
}

// An outage: a rename and a new picture made meanwhile wait beside the red button,
// whose alert says Plimo goes on once the service is back. When the service
// answers again they are sent without Sync Now, the picture once, and the button goes.
TEST_F(SyncFailureFlow, ChangesMadeOfflineAreSentOnceTheServiceAnswersAgain) {
    Session::current()->setSyncRetryDelays({std::chrono::milliseconds(250), std::chrono::milliseconds(500)});
    const int port = cloud_.port();
    cloud_.stop();

    const std::vector<std::shared_ptr<Item>> items = page()->items();
    const auto found =
        std::find_if(items.begin(), items.end(), [](const auto& item) { return item->asset() != nullptr; });
    ASSERT_NE(found, items.end());
    const std::shared_ptr<Item> renamed = *found;
    const QModelIndex index = page()->indexOf(*renamed);
    page()->grid()->scrollTo(index);
    QTest::mouseClick(page()->grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      page()->grid()->visualRect(index).center());
    QTest::keyClick(page()->grid(), Qt::Key_Return);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Named offline"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(renamed->asset()->name(), "Named offline");
    const std::shared_ptr<Item> added = dropPicture("drawn-offline", 0xff336699);
    ASSERT_NE(added, nullptr);
    ASSERT_TRUE(waitFor([&] { return redButtonShown(); })) << syncReport();
    QTest::mouseClick(redButton(), Qt::LeftButton);
    auto* alert = dashboard()->findChild<AlertController*>(QStringLiteral("syncErrorAlert"));
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(
        alert->messageLabel()->text().contains(QStringLiteral("Plimo will continue syncing when you reconnect.")));
    alert->setObjectName(QString());
    alert->dismissAlert();

    cloud_.start(port);
    const std::string renamedID = renamed->asset()->id();
    EXPECT_TRUE(waitFor([&] {
        const nlohmann::json stored = cloud_.data().assetJSON(renamedID);
        const std::shared_ptr<Asset> picture = added->asset();
        return stored.is_object() && stored.value("name", std::string()) == "Named offline" && picture &&
               !picture->isFileNew() && !redButtonShown();
    })) << syncReport();
    EXPECT_EQ(cloud_.data().fileUploads(added->asset()->id()), 1);
}

}  // namespace
}  // namespace plimo::app
