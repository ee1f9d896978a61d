// The text style card in a real grid over the tests' own fontconfig configuration:
// the info bar for each state, "Install" and the menu's "Uninstall Font" changing
// what fontconfig knows, a font folder that cannot be made keeping the state with
// a toast, a download that lands turning "Loading..." into the real state, and a
// click on the card selecting it.
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QWidgetAction>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "Platform/Fonts/FontListing.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/PUIKit/Toast.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/UI/CollectionViewCells/TextStyleCell.hpp"
#include "tests/PlimoApp/Cells/CellGridFixture.hpp"
#include "tests/support/TestFonts.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

namespace fs = std::filesystem;

// Gives the cards one fixed size, smaller than the 480 by 400 grid, so a single card fits in view.
class StyleCardRows : public FlowGridLayoutSource {
public:
    QSize itemSize(const QModelIndex&, int) const override { return {460, 140}; }
};

// Builds on the shared grid fixture and adds items with a font, a text style, both or neither.
// Installing writes real files below the fonts folder, so each test has to leave that folder and
// fontconfig as it found them.
class TextStyleCards : public testing::CellGridFixture<TextStyleCell, StyleCardRows> {
protected:
    TextStyleCards() {
        // Looks the item up by row, so the items list and the model must have the same order and
        // length whenever the grid configures a cell.
        cells->setConfigure([this](CollectionCell& cell, const QModelIndex& index) {
            static_cast<TextStyleCell&>(cell).configure(items[index.row()], canEdit);
        });
        grid.resize(480, 400);
        grid.show();
    }
    void SetUp() override {
        // Some cases need DejaVu Sans as a font the system already has. Skipping in SetUp keeps
        // the test body from running, which a constructor could not do.
        if (!test::TestFonts::use().available()) {
            GTEST_SKIP() << "fonts-dejavu-core is not installed";
        }
    }
    ~TextStyleCards() override {
        // The error_code overload keeps remove_all from throwing inside a destructor. A folder
        // that was never made is no error either.
        std::error_code ignored;
        fs::remove_all(fontsHome(), ignored);
        // Runs after the files are gone, so the list of known fonts no longer holds what this test
        // installed and the next test starts clean.
        refreshInstalledFonts();
    }

    static fs::path fontsHome() { return Config::applicationSupportURL() / "fonts"; }

    // An item placing a text style (`style` false: a bare font) named `name`, whose
    // font is `fontName` with `displayName`; with `bytes`, its file is downloaded.
    std::shared_ptr<Item> styleItem(const std::string& id, const std::string& name, bool style,
                                    std::optional<std::string> fontName, const std::optional<std::string>& bytes,
                                    std::optional<std::string> size = "24px") {
        std::shared_ptr<Asset> asset = makeAsset(id, AssetType::textStyle);
        asset->setName(name);
        // Without a font name the asset gets no font description at all, which is what leads to
        // the noFont state. The family and display name are the same for every item; the font name
        // is what varies.
        if (fontName) {
            asset->setMetaValue({{"family", "Plimo TestA"},
                                 {"font_name", *fontName},
                                 {"display_name", "Plimo TestA Bold"},
                                 {"extension", "ttf"}},
                                AssetMeta::Key::font);
        }
        if (style) {
            // A style without a size is still stored, as an empty object. That keeps it distinct
            // from a bare font, which has no text style entry.
            nlohmann::json values = nlohmann::json::object();
            if (size) {
                values["size"] = *size;
            }
            asset->setMetaValue(values, AssetMeta::Key::textStyle);
        }
        if (bytes) {
            storeFile(*asset, *bytes);
        } else {
            // Marks the file as still missing, which the card shows as "Loading...".
            asset->setIsDownloaded(false);
        }
        std::shared_ptr<Item> item = makeItem(*draft, "item-" + id);
        item->setAsset(asset);
        return item;
    }
};

TEST_F(TextStyleCards, TheInfoBarTellsEachState) {
    // The bullet before the style text is followed by a no-break space, while the one ending "Not
    // installed" has an ordinary space before it. The two look alike on screen but are different
    // strings here.
    const QString bullet = QStringLiteral("\u2022\u00A0");
    struct Case {
        const char* name;
        std::shared_ptr<Item> item;
        TextStyleStatus status;
        QString title;
        QStringList texts;
    };
    // One font file serves every case that has a download, so the states differ by the item's
    // description and not by the file's content.
    const std::string unique = test::TestFonts::uniqueFont("PlimoCardA");
    // A1 and A2 store the same bytes, but A2 names DejaVuSans, which the system has, and so counts
    // as installed. A2 is also a bare font and gets no style text. A5's name is blank after
    // trimming, which empties and hides the title, and its missing size leaves the display name
    // alone without the two spaces.
    const Case cases[] = {
        {"missing font",
         styleItem("A1", "Body", true, "PlimoCardA-Bold", unique),
         TextStyleStatus::ready,
         QStringLiteral("Body"),
         {QStringLiteral("Not installed \u2022"), QStringLiteral("Install"), bullet + "Plimo TestA Bold  24px"}},
        {"a bare font known to the system",
         styleItem("A2", "DejaVu", false, "DejaVuSans", unique),
         TextStyleStatus::installed,
         QString(),
         {QStringLiteral("Installed")}},
        {"not downloaded",
         styleItem("A3", "Caption", true, "PlimoCardA-Bold", std::nullopt),
         TextStyleStatus::downloading,
         QStringLiteral("Caption"),
         {QStringLiteral("Loading..."), bullet + "Plimo TestA Bold  24px"}},
        {"no font description",
         styleItem("A4", "Plain", true, std::nullopt, unique, "12px"),
         TextStyleStatus::noFont,
         QStringLiteral("Plain"),
         {QStringLiteral("Default font  12px")}},
        {"blank name, no size",
         styleItem("A5", "  \n", true, "PlimoCardA-Bold", unique, std::nullopt),
         TextStyleStatus::ready,
         QString(),
         {QStringLiteral("Not installed \u2022"), QStringLiteral("Install"), bullet + "Plimo TestA Bold"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show({c.item});
        // Fetched again for each case, since showing another item may hand the row to a different
        // cell.
        TextStyleCell& card = cell(0);
        EXPECT_EQ(card.installStatus(), c.status);
        EXPECT_EQ(card.titleLabel()->text(), c.title);
        // isHidden reports the label's own flag and not that of its ancestors, so it tells whether
        // the card itself hid the title.
        EXPECT_EQ(card.titleLabel()->isHidden(), c.title.isEmpty());
        EXPECT_EQ(card.toolbarTexts(), c.texts);
        ASSERT_NE(card.sample(), nullptr);
        // The sample must fall back to some text even with no font description or a file that has
        // not arrived.
        EXPECT_NE(card.sample()->toPlainText(), QStringLiteral("Error"));
    }
}

TEST_F(TextStyleCards, InstallAndUninstallFollowWhatFontconfigKnows) {
    // The font name is used by this test alone, so an install from another test cannot make the
    // card start out as installed.
    show({styleItem("B1", "Body", true, "PlimoCardB-Bold", test::TestFonts::uniqueFont("PlimoCardB"))});
    TextStyleCell& card = cell(0);
    ASSERT_EQ(card.installStatus(), TextStyleStatus::ready);
    QTest::mouseClick(card.installButton(), Qt::LeftButton);
    // Read straight after the click without waiting, so the install and the card's refresh have to
    // finish within the click handler.
    EXPECT_EQ(card.installStatus(), TextStyleStatus::installed);
    EXPECT_EQ(card.toolbarTexts().front(), QStringLiteral("Installed"));
    // The installed file is named after the font name and the extension in the asset's
    // description: "PlimoCardB-Bold" and "ttf".
    EXPECT_TRUE(fs::exists(fontsHome() / "Plimo" / "PlimoCardB-Bold.ttf"));

    std::unique_ptr<QMenu> menu = card.makeInstallMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("Uninstall Font"));
    menu->actions().front()->trigger();
    EXPECT_EQ(card.installStatus(), TextStyleStatus::ready);
    // The first two texts tell the state; the third, the style text, does not change with
    // installing and is left out.
    EXPECT_EQ(card.toolbarTexts().mid(0, 2), (QStringList{QStringLiteral("Not installed \u2022"), "Install"}));
    EXPECT_FALSE(fs::exists(fontsHome() / "Plimo" / "PlimoCardB-Bold.ttf"));

    // The menu is built for the state at the time of the call, so a new one is needed to see the
    // entry switch to "Install Font".
    menu = card.makeInstallMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("Install Font"));
}

// The asset has its own downloaded file, yet DejaVuSans was not installed by the app, so the menu
// must not offer to remove it. It holds one disabled entry whose widget is a label with the
// reason.
TEST_F(TextStyleCards, ASystemFontIsExplainedNotUninstalled) {
    show({styleItem("C1", "Body", true, "DejaVuSans", test::TestFonts::uniqueFont("PlimoCardC"))});
    std::unique_ptr<QMenu> menu = cell(0).makeInstallMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    auto* explanation = qobject_cast<QWidgetAction*>(menu->actions().front());
    ASSERT_NE(explanation, nullptr);
    EXPECT_FALSE(explanation->isEnabled());
    auto* label = qobject_cast<QLabel*>(explanation->defaultWidget());
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().contains(QStringLiteral("Only fonts installed by Plimo")));
}

TEST_F(TextStyleCards, AFailedInstallKeepsTheStateAndSaysWhy) {
    // A file where the font folder should be: nothing can be installed.
    fs::create_directories(fontsHome());
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // click tries to use the same path as a folder.
    std::ofstream(fontsHome() / "Plimo") << "not a folder";
    show({styleItem("D1", "Body", true, "PlimoCardD-Bold", test::TestFonts::uniqueFont("PlimoCardD"))});
    TextStyleCell& card = cell(0);
    QTest::mouseClick(card.installButton(), Qt::LeftButton);
    EXPECT_EQ(card.installStatus(), TextStyleStatus::ready) << "never reported installed";
    EXPECT_EQ(card.toolbarTexts().front(), QStringLiteral("Not installed \u2022"));
    // findChildren searches the whole tree below the grid, so the toast is found wherever it is
    // attached. Exactly one is expected for one failed click.
    const QList<Toast*> toasts = grid.findChildren<Toast*>();
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_FALSE(toasts.front()->titleLabel()->text().isEmpty());
}

TEST_F(TextStyleCards, ALandedDownloadTurnsLoadingIntoTheRealState) {
    std::shared_ptr<Item> item = styleItem("E1", "Body", true, "PlimoCardE-Bold", std::nullopt);
    show({item});
    TextStyleCell& card = cell(0);
    ASSERT_EQ(card.installStatus(), TextStyleStatus::downloading);
    // The file is stored before observers are told, so that a card reacting to the message finds
    // it in place.
    storeFile(*item->asset(), test::TestFonts::uniqueFont("PlimoCardE"));
    // What the session's contexts tell observers once the download is saved.
    item->asset()->notifyObservers({{"isDownloaded", Value(true)}});
    // The card may react later through the event loop, so the test waits for the state instead of
    // reading it at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return card.installStatus() == TextStyleStatus::ready; }, 30'000));
    EXPECT_EQ(card.toolbarTexts().mid(0, 2), (QStringList{QStringLiteral("Not installed \u2022"), "Install"}));
}

TEST_F(TextStyleCards, AClickOnTheCardSelectsItAndTheButtonsKeepTheirs) {
    show({styleItem("F1", "Body", true, "PlimoCardF-Bold", test::TestFonts::uniqueFont("PlimoCardF"))});
    TextStyleCell& card = cell(0);
    // The point is in the card view's own coordinates, within its 460 by 140 area and away from
    // the install button.
    QTest::mouseClick(card.cellView(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 50));
    EXPECT_TRUE(grid.selectionModel()->isSelected(model.index(0, 0)));
    // Clears the first click's selection; otherwise the check after the button click could not
    // tell which click selected the card.
    grid.selectionModel()->clearSelection();
    QTest::mouseClick(card.installButton(), Qt::LeftButton);
    EXPECT_FALSE(grid.selectionModel()->isSelected(model.index(0, 0)));
    // Shows that the button click was handled by the button and not merely lost on its way to the
    // card.
    EXPECT_EQ(card.installStatus(), TextStyleStatus::installed);
}

}  // namespace
}  // namespace plimo::app
