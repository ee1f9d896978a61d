// The screenshot import panel over a dashboard with a store of its own: a user's
// whole flow from a picture file to the item in a kit's draft, the space and kit
// lists with their empty states, the "Screenshots" kit made on the spot, the
// remembered kit and the focus after presenting.
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Store/FetchRequest.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/General/MetaKey.hpp"
#include "PlimoApp/PUIKit/IconGeometry.hpp"
#include "PlimoApp/PUIKit/ImageLoading.hpp"
#include "PlimoApp/PUIKit/InputField.hpp"
#include "PlimoApp/PUIKit/Toast.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitMessageView.hpp"
#include "PlimoApp/UI/Dashboard/DashboardPageDescription.hpp"
#include "PlimoApp/UI/Panels/FileImportPanel.hpp"
#include "tests/PlimoApp/Panels/PanelsDashboardFixture.hpp"
#include "tests/support/FileSizeLimit.hpp"
#include "tests/support/RecordingMetrics.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

// Pictures twice as wide as high, in blue: a space's avatar that is no square.
class WideAvatars final : public ImageLoading {
public:
    static inline const QColor kColour = QColor(32, 80, 224);
    void loadImage(const QString&, Progress, Completion completion) override {
        QTimer::singleShot(0, [completion = std::move(completion)] {
            QImage image(96, 48, QImage::Format_ARGB32_Premultiplied);
            image.fill(kColour);
            completion(ImageResult::success(image));
        });
    }
};

class FileImportPanelFlow : public testing::PanelsDashboardFixture {
protected:
    // Presents the panel for a new screenshot and lets it slide in.
    FileImportPanel* presentScreenshot() {
        EXPECT_TRUE(FileImportPanel::presentScreenshot(*dashboard_, screenshotFile()));
        testing::advancePanelsClock(3);
        return panel();
    }
    FileImportPanel* panel() const { return window_->findChild<FileImportPanel*>(); }

    std::vector<std::string> kitRows() const { return rowTitles(*panel()->kitList()); }
    int selectedKitRow() const {
        const QModelIndexList selected = panel()->kitList()->selectionModel()->selectedIndexes();
        return selected.isEmpty() ? -1 : selected.front().row();
    }

    test::RecordingMetrics metrics;
};

TEST_F(FileImportPanelFlow, SearchPickRememberAndAddFilesTheScreenshotIntoTheDraft) {
    const auto studio = space("s1", "create_kit");
    editableKit(studio, "k1", "Brand");
    const auto icons = editableKit(studio, "k2", "Icons");
    open();
    FileImportPanel* shown = presentScreenshot();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(rowTitles(*shown->scopeList()), std::vector<std::string>{"Space s1"});
    EXPECT_EQ(kitRows(), (std::vector<std::string>{"Brand", "Icons", "New Kit"}));
    EXPECT_EQ(selectedKitRow(), 0);
    // Two kits: the search field has the keyboard.
    EXPECT_EQ(window_->focusWidget(), shown->searchField()->textField());
    // The checkbox's label reads whole on the panel.
    const QLabel* label = nullptr;
    for (const QLabel* candidate : shown->findChildren<QLabel*>()) {
        label = candidate->text() == QStringLiteral("Always import screenshots into this kit") ? candidate : label;
    }
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->wordWrap() ? label->height() >= label->heightForWidth(label->width())
                                  : label->width() >= label->sizeHint().width())
        << label->width() << " wide";
    EXPECT_TRUE(shown->rect().contains(label->geometry()));
    // An empty checkbox is seen as a box: its outline stands out from the white panel.
    const QImage box = testing::render(*shown->checkBox(), 2);
    for (const QPointF edge : {QPointF(0.25, 8), QPointF(8, 15.75)}) {
        const QColor outline = testing::pixelAt(box, edge.x(), edge.y());
        EXPECT_GT(outline.alpha(), 200);
        EXPECT_LT(outline.lightness(), 200) << edge.x() << ", " << edge.y();
    }

    QTest::keyClicks(shown->searchField()->textField(), QStringLiteral("IC"));
    EXPECT_EQ(kitRows(), (std::vector<std::string>{"Icons", "New Kit"}));
    clickRow(*shown->kitList(), 0);
    EXPECT_EQ(selectedKitRow(), 0);
    // The checkbox is reached by Tab and pressed with Space.
    shown->checkBox()->setFocus();
    QTest::keyClick(shown->checkBox(), Qt::Key_Space);
    EXPECT_TRUE(shown->rememberKit());
    EXPECT_EQ(shown->checkBox()->icon(), VQIconType::checkmark);

    QPointer<ModalController> modal = dashboard_->modalController();
    QTest::mouseClick(shown->addButton(), Qt::LeftButton);
    const auto items = itemsIn(icons->draft());
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items.front()->name(), "Screenshot 1");
    EXPECT_EQ(shownKit(), "Icons");
    EXPECT_TRUE(modal.isNull() || modal->isDismissing());
    EXPECT_EQ(stored(PreferenceKey::screenshotAutoImportKit), "k2");
    EXPECT_EQ(stored(PreferenceKey::screenshotImportMethod), "auto");
    const std::vector<test::RecordingMetrics::Event> events = metrics.events();
    const auto imported = std::find_if(events.begin(), events.end(),
                                       [](const auto& event) { return event.name == "Imported Screenshot"; });
    ASSERT_NE(imported, events.end());
    EXPECT_EQ(imported->properties, (Metrics::Properties{{"method", "manual"}, {"remember", "True"}}));
}

// The title shows what is being filed: the screenshot, small, and its file's
// name. A space's picture that is no square fills its round place, cut at its
// sides, instead of showing as a flat oval.
TEST_F(FileImportPanelFlow, TheTitleShowsTheScreenshotAndAvatarsStayRound) {
    const auto studio = space("s1", "create_kit");
    studio->setAvatarURL(std::string("https://example.com/wide.png"));
    editableKit(studio, "k1", "Brand");
    open();
    FileImportPanel* shown = presentScreenshot();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->fileNameLabel()->text(), QStringLiteral("Screenshot 1.png"));
    EXPECT_TRUE(shown->fileNameLabel()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown->preview()->image().isNull(); }, 30'000))
        << "no picture of the screenshot";
    EXPECT_TRUE(shown->preview()->isVisible());
    EXPECT_TRUE(shown->rect().contains(shown->preview()->geometry()));

    WideAvatars avatars;
    shown->setImageSource(&avatars);
    shown->modalWillPresent();
    const QModelIndex row = shown->scopeList()->model()->index(0, 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !row.data(Qt::DecorationRole).value<QImage>().isNull() &&
                   row.data(Qt::DecorationRole).value<QImage>().width() == 96;
        },
        30'000));
    const QImage list = testing::render(*shown->scopeList()->viewport(), 1);
    const QRect frame = shown->scopeList()->visualRect(row);
    // The avatar is 30 × 30 at 12 from the row's left, centred on its height: 11
    // above its centre is still inside the circle, and outside a picture that only
    // fits its width.
    const QPoint centre(frame.left() + 12 + 15, frame.center().y());
    EXPECT_EQ(list.pixelColor(centre).rgb(), WideAvatars::kColour.rgb());
    EXPECT_EQ(list.pixelColor(centre - QPoint(0, 11)).rgb(), WideAvatars::kColour.rgb()) << "a flat oval";
    EXPECT_NE(list.pixelColor(frame.left() + 12 + 1, frame.center().y() - 14).rgb(), WideAvatars::kColour.rgb())
        << "the corner stays outside the circle";
}

TEST_F(FileImportPanelFlow, EmptyStatesSayWhetherAKitCanBeMade) {
    struct Case {
        const char* name;
        const char* permissions;
        const char* message;
    };
    const Case cases[] = {
        {"may create kits", "create_kit", "Just click add assets to create one"},
        {"may not", "", "You don't have permission to edit this space"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto scope = space(std::string("space ") + c.name, c.permissions);
        editableKit(scope, std::string("view only ") + c.name, "Viewed", "view");
        FileImportPanel panel({scope}, nullptr, nullptr);
        panel.resize(FileImportPanel::kWidth, FileImportPanel::kHeight);
        panel.modalWillPresent();
        EXPECT_TRUE(panel.shownKits().empty());
        EXPECT_EQ(panel.kitList()->model()->rowCount(), 1);
        EXPECT_EQ(panel.emptyState()->titleLabel()->text(), "No kits");
        EXPECT_EQ(panel.emptyState()->messageLabel()->text(), c.message);
    }
}

TEST_F(FileImportPanelFlow, WithoutSpacesAddDoesNothing) {
    FileImportPanel panel({}, nullptr, nullptr);
    panel.modalWillPresent();
    EXPECT_EQ(panel.scopeList()->model()->rowCount(), 0);
    EXPECT_EQ(panel.emptyState()->messageLabel()->text(), "You don't have permission to edit this space");
    panel.addSelected();
    EXPECT_EQ(panel.findChild<Toast*>(), nullptr);
    EXPECT_EQ(stored(PreferenceKey::screenshotAutoImportKit), std::nullopt);
    EXPECT_TRUE(metrics.events().empty());
}

TEST_F(FileImportPanelFlow, AddingToNoKitMakesScreenshotsOrSaysSelectAKit) {
    const auto creating = space("s1", "create_kit");
    const auto refusing = space("s2", "");
    editableKit(creating, "k1", "Brand");
    open();
    // The "New Kit" row of a space that lets the user create kits.
    FileImportPanel* shown = presentScreenshot();
    ASSERT_NE(shown, nullptr);
    clickRow(*shown->kitList(), 1);
    ASSERT_EQ(kitRows()[1], "New Kit");
    QTest::mouseClick(shown->addButton(), Qt::LeftButton);
    std::shared_ptr<ScopeKit> screenshots;
    for (const auto& kit : creating->kitsWithEditContentPermission().second) {
        if (kit->name() == "Screenshots") {
            screenshots = kit;
        }
    }
    ASSERT_NE(screenshots, nullptr);
    EXPECT_EQ(itemsIn(screenshots->draft()).size(), 1U);
    EXPECT_EQ(stored(PreferenceKey::screenshotAutoImportKit), screenshots->kitID());
    EXPECT_EQ(stored(PreferenceKey::screenshotImportMethod), std::nullopt);  // remember was off
    testing::advancePanelsClock(3);

    // A space without the permission: its empty state, and adding keeps the panel.
    FileImportPanel refused({refusing}, nullptr, nullptr);
    refused.resize(FileImportPanel::kWidth, FileImportPanel::kHeight);
    refused.modalWillPresent();
    refused.addSelected();
    const Toast* toast = refused.findChild<Toast*>();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->titleLabel()->text(), "Select a Kit");
}

// On a disk without room the panel says why and stays for another try; nothing of
// the screenshot is half stored. Once there is room, the same click adds it.
TEST_F(FileImportPanelFlow, AddingWithoutRoomSaysWhyAndKeepsThePanelForAnotherTry) {
    const auto studio = space("s1", "create_kit");
    const auto brand = editableKit(studio, "k1", "Brand");
    main().save();
    open();
    FileImportPanel* shown = presentScreenshot();
    ASSERT_NE(shown, nullptr);
    QPointer<ModalController> modal = dashboard_->modalController();
    {
        // A file size limit binds the superuser too: every write finds no room.
        const test::FileSizeLimit full(16);
        QTest::mouseClick(shown->addButton(), Qt::LeftButton);
    }
    const Toast* toast = shown->findChild<Toast*>();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->titleLabel()->text(), "Your screenshot could not be added. There is no space left on the disk.");
    EXPECT_TRUE(itemsIn(brand->draft()).empty());
    ASSERT_FALSE(modal.isNull());
    EXPECT_FALSE(modal->isDismissing());
    EXPECT_TRUE(std::filesystem::exists(folder / "Screenshot 1.png"));

    QTest::mouseClick(shown->addButton(), Qt::LeftButton);
    const auto items = itemsIn(brand->draft());
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items.front()->name(), "Screenshot 1");
}

TEST_F(FileImportPanelFlow, RememberedKitIsPreselectedOnlyWhileUsable) {
    struct Case {
        const char* name;
        const char* permissions;
        bool purchased;
        bool listed;
        bool remembered;  // taken as the kit to preselect
        bool preselected;
    };
    const Case cases[] = {
        {"editable", "edit_content", false, true, true, true},
        {"lost edit_content", "view", false, true, false, false},
        {"a purchase", "edit_content", true, true, false, false},
        {"space not listed", "edit_content", false, false, true, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(index++);
        const auto first = space("first" + suffix, "create_kit");
        const auto home = space("home" + suffix, "create_kit");
        editableKit(home, "a" + suffix, "Another");
        Values values{{"name", Value(std::string("Remembered"))}};
        if (c.purchased) {
            values.emplace_back("purchaseData", Value(Binary{0x7b, 0x7d}));
        }
        kit(home, "k" + suffix, c.permissions, values);
        version("k" + suffix, 0, home->id());
        session->set("k" + suffix, PreferenceKey::screenshotAutoImportKit);
        std::vector<std::shared_ptr<Scope>> listed{first};
        if (c.listed) {
            listed.push_back(home);
        }
        FileImportPanel panel(listed, nullptr, nullptr);
        panel.modalWillPresent();
        EXPECT_EQ(panel.goTo() != nullptr, c.remembered);
        EXPECT_EQ(panel.selectedScope(), c.preselected ? home : first);
        if (c.preselected) {
            const QModelIndexList selected = panel.kitList()->selectionModel()->selectedIndexes();
            ASSERT_FALSE(selected.isEmpty());
            EXPECT_EQ(panel.kitList()->model()->index(selected.front().row(), 0).data().toString(), "Remembered");
        }
        EXPECT_EQ(stored(PreferenceKey::screenshotAutoImportKit), "k" + suffix);  // never changed here
    }
}

TEST_F(FileImportPanelFlow, OneKitKeepsTheFocusAndReselectingClearsTheSearch) {
    const auto studio = space("s1", "");
    editableKit(studio, "k1", "Brand");
    open();
    FileImportPanel* shown = presentScreenshot();
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(window_->focusWidget(), shown->searchField()->textField());
    EXPECT_EQ(kitRows(), std::vector<std::string>{"Brand"});  // no "New Kit" without create_kit

    QTest::keyClicks(shown->searchField()->textField(), QStringLiteral("zz"));
    EXPECT_TRUE(shown->shownKits().empty());
    EXPECT_EQ(shown->emptyState()->titleLabel()->text(), "No kits");
    shown->selectScope(studio);
    EXPECT_EQ(shown->searchField()->text(), "");
    EXPECT_EQ(kitRows(), std::vector<std::string>{"Brand"});
}

}  // namespace
}  // namespace plimo::app
