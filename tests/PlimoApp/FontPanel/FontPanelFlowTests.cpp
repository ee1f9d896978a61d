// The font panel against the stand-in service with the demo content synced and the
// test fonts installed: faces become assets of a section, a text style's font is
// replaced, and failures keep the panel open with an alert.
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Fonts/FontListing.hpp"
#include "Platform/Store/Predicate.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Import/InsertMark.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/Content/FontDescription.hpp"
#include "PlimoCore/Sync/KitSyncOperation.hpp"
#include "PlimoCore/Sync/PullTask.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/CollectionViewCells/EmptyCell.hpp"
#include "tests/PlimoApp/FontPanel/FontPanelTestSupport.hpp"
#include "tests/support/FileSizeLimit.hpp"
#include "tests/support/FontFiles.hpp"
#include "tests/support/SyncFixture.hpp"
#include "tests/support/TestFonts.hpp"
#include "tests/support/cloud/CloudStandIn.hpp"
#include "tests/support/cloud/DemoSeed.hpp"

namespace plimo::app {
namespace {

using nlohmann::json;
using testing::FontPanelHost;
using testing::kFontPanelDeadline;

// Drives the panel with its own font sources, a synced session and a service the test controls.
// Set-up pulls the account, syncs the demo kit and keeps its first active section as the target. A
// test then typically notes the state beforehand, presents the panel, picks faces or a file, and
// waits for the panel to close or for an alert. Results are read from the section's assets or the
// text style itself. Tests that add font files to the system refresh the installed list after
// adding and again after removing them, because the list is shared with the tests that follow.
class FontPanelFlow : public test::SyncFixture, protected FontPanelHost {
protected:
    void SetUp() override {
        if (!test::TestFonts::use().available()) {
            GTEST_SKIP() << "fonts-dejavu-core is not installed";
        }
        // Font files import only where fonts or text styles are offered.
        Config::setup(Config(Config::Service::local(),
                             {.name = "Plimo", .bundleID = "com.plimoapp.Plimo", .version = "1.0", .buildNumber = 1},
                             "com.plimoapp.Plimo", {Config::Feature::fonts, Config::Feature::textStyles}));
        // The order matters: the pull comes first, then the sync of the demo kit, and only then
        // can the fetch below find the version and its section in the local store.
        ASSERT_TRUE(run(PullTask::make(session)).isCompleted());
        ASSERT_TRUE(run(std::make_shared<KitSyncOperation>(KitSyncOperation::VersionRef{demo.brandKitID, 0}, session))
                        .isCompleted());
        // Reads the same version 0 of the kit that was just synced, through the main context that
        // the tests also query.
        draft = KitVersion::fetch(demo.brandKitID, 0, session->mainMOC().get());
        ASSERT_NE(draft, nullptr);
        section = draft->firstActiveSection();
        ASSERT_NE(section, nullptr);
        // Only counts; a test reads the count to learn that its change asked for a push.
        session->setPushHandler([this](Session&) { ++pushes; });
    }

    static bool waitFor(const std::function<bool()>& condition) {
        // qWaitFor keeps the event loop running between checks, so callbacks of the sync and the
        // service can arrive. It gives false after the deadline of 60,000 ms.
        return QTest::qWaitFor(condition, kFontPanelDeadline);
    }

    // Taken before the panel acts, as the baseline for assetsAddedSince(). Items without an asset
    // are left out.
    std::set<std::string> sectionAssetIDs() const {
        std::set<std::string> ids;
        for (const std::shared_ptr<Item>& item : section->activeItems()) {
            if (const std::shared_ptr<Asset> asset = item->asset()) {
                ids.insert(asset->id());
            }
        }
        return ids;
    }
    // Compares by id, so an asset that merely changed is not counted: {a, b} before and {a, b, c}
    // now give just c. The order is that of the section's items.
    std::vector<std::shared_ptr<Asset>> assetsAddedSince(const std::set<std::string>& before) const {
        std::vector<std::shared_ptr<Asset>> added;
        for (const std::shared_ptr<Item>& item : section->activeItems()) {
            if (const std::shared_ptr<Asset> asset = item->asset(); asset && !before.contains(asset->id())) {
                added.push_back(asset);
            }
        }
        return added;
    }

    void type(const QString& text) { QTest::keyClicks(panel->searchBar().textField(), text); }
    void check(const QString& face) {
        // The row is looked up among the rows shown now, so the family must already be open. A
        // failed assertion here leaves this helper, not the test that called it.
        const int row = rowOf(face);
        ASSERT_GE(row, 0) << face.toStdString() << " is not a face of the family";
        clickRow(row);
    }
    void pressCreate() { QTest::mouseClick(panel->createButton(), Qt::LeftButton); }

    // The alert shown over the window, once one is.
    AlertController* shownAlert() {
        AlertController* alert = nullptr;
        // The result of the wait is not needed: after a timeout alert is still null, and the
        // callers assert on that.
        waitFor([&] {
            alert = window.findChild<AlertController*>();
            return alert != nullptr;
        });
        return alert;
    }

    // Gives null when the store holds no text style, so callers assert before using it.
    std::shared_ptr<Asset> demoTextStyle() {
        const auto found = Asset::query(equal("type", "TEXT_STYLE"), {}, 1, session->mainMOC().get());
        return found.empty() ? nullptr : found.front();
    }

    std::shared_ptr<KitVersion> draft;
    std::shared_ptr<Section> section;
    int pushes = 0;
    test::TempDir files;
};

TEST_F(FontPanelFlow, CheckedInstalledFacesBecomeFontAssetsOfTheSection) {
    // Must be read before the button is pressed, or the new assets would count as old ones.
    const std::set<std::string> before = sectionAssetIDs();
    present(FontPanel::Create{InsertMark::section(section), false});
    type(QStringLiteral("DejaVu"));
    // The search may leave several DejaVu families listed; the row is picked by its exact title.
    openFamily(QStringLiteral("DejaVu Sans"));
    check(QStringLiteral("Bold"));
    check(QStringLiteral("Book"));

    pressCreate();

    ASSERT_TRUE(waitFor([&] { return closing(); }));
    // Closing and the arrival of the assets are waited for separately, so the test does not depend
    // on which comes first.
    ASSERT_TRUE(waitFor([&] { return assetsAddedSince(before).size() == 2; }));
    // A set, because the order in which the two faces become assets does not matter.
    std::set<std::string> fonts;
    for (const std::shared_ptr<Asset>& asset : assetsAddedSince(before)) {
        // A plain font has no object under "text_style", while the text style in the next test has
        // an empty one; this tells the two kinds apart.
        EXPECT_FALSE(asset->metaValue("text_style").is_object()) << asset->name();
        if (const std::optional<FontDescription> font = asset->fontDescription()) {
            fonts.insert(font->fontName());
        }
    }
    // The Book face appears under the bare name DejaVuSans, without a suffix.
    EXPECT_EQ(fonts, (std::set<std::string>{"DejaVuSans", "DejaVuSans-Bold"}));
    // At least one, as the two assets may share a push or cause one each.
    EXPECT_GE(pushes, 1);
}

TEST_F(FontPanelFlow, ATextStyleFromAnInstalledFaceCarriesTextStyleValues) {
    const std::set<std::string> before = sectionAssetIDs();
    present(FontPanel::Create{InsertMark::section(section), true});
    type(QStringLiteral("DejaVu Serif"));
    openFamily(QStringLiteral("DejaVu Serif"));
    check(QStringLiteral("Bold"));

    pressCreate();

    // Both conditions stand in one wait, so front() below is reached only once the single new
    // asset is there.
    ASSERT_TRUE(waitFor([&] { return closing() && assetsAddedSince(before).size() == 1; }));
    const std::shared_ptr<Asset> style = assetsAddedSince(before).front();
    // An empty object rather than a missing value: the asset is a text style from the start, with
    // no style values set yet.
    EXPECT_EQ(style->metaValue("text_style"), json::object());
    ASSERT_TRUE(style->fontDescription().has_value());
    EXPECT_EQ(style->fontDescription()->fontName(), "DejaVuSerif-Bold");
}

TEST_F(FontPanelFlow, AnUnsupportedChosenFileKeepsThePanelWithItsAlert) {
    const std::filesystem::path bogus = files.path() / "Broken.ttf";
    // The name ends like a font's, but the bytes are plain text, so the refusal has to come from
    // the content.
    test::writeBytes(bogus, "this is no font at all");
    present(FontPanel::Create{InsertMark::section(section), false});

    panel->chooseFile();
    QFileDialog* chooser = panel->fileChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->windowTitle(), "Select a Font");
    EXPECT_EQ(chooser->labelText(QFileDialog::Accept), "Choose");
    // Lets the bare file name typed below resolve to the test's own folder.
    chooser->setDirectory(QString::fromStdString(files.path().string()));
    // This is the object name Qt gives the name field in its own file dialog; a native dialog has
    // no such child widget.
    auto* fileName = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(fileName, nullptr);
    fileName->setText(QStringLiteral("Broken.ttf"));
    // Return in the name field accepts the dialog, as pressing its Choose button would.
    QTest::keyClick(fileName, Qt::Key_Return);

    AlertController* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->titleLabel()->text(), "The assets you are trying to add are not supported");
    EXPECT_FALSE(closing());
    // The loading cover has to be gone as well, or the panel would stay open but covered.
    EXPECT_EQ(panel->loadingView(), nullptr);
}

TEST_F(FontPanelFlow, TheDemoTextStyleOpensOnItsFaceAndTakesACatalogueFont) {
    // Set before the web source is pressed, as that is when the panel fetches the catalogue.
    cloud().setFontCatalogue(
        json::array({{{"family", "Nova"},
                      {"source", "google-fonts"},
                      {"variants", json::array({{{"display_name", "Regular"}, {"font_name", "Nova-Regular"}},
                                                {{"display_name", "Bold"}, {"font_name", "Nova-Bold"}}})}}}));
    const std::shared_ptr<Asset> style = demoTextStyle();
    ASSERT_NE(style, nullptr);
    ASSERT_TRUE(style->fontDescription().has_value());
    // The panel opens on a face the system lists: the demo's font, added to the
    // fonts this system has.
    const std::filesystem::path demoFont = test::TestFonts::use().folder() / "PlimoBrand.ttf";
    // The file and the refresh must both come before the panel is presented, or the style's family
    // would not be among the installed ones and no family would open.
    test::writeBytes(demoFont, test::demoFontBytes().value_or(std::string()));
    refreshInstalledFonts();
    present(FontPanel::Update{style});

    EXPECT_EQ(panel->titleLabel()->text(), "Replace Font");
    EXPECT_EQ(panel->createButton()->title(), "Update");
    // No row has been clicked yet: the family, the search text and the check all come from the
    // text style's own font.
    ASSERT_TRUE(panel->selectedFamily().has_value());
    EXPECT_EQ(panel->selectedFamily()->first.name, test::kDemoFontFamily);
    EXPECT_EQ(panel->searchBar().textField()->text(), test::kDemoFontFamily);
    ASSERT_EQ(shownChecks().size(), 1U);
    // The one checked row serves as index into the titles, so the check is compared by face name
    // and not by a fixed position.
    EXPECT_EQ(rowTitles().at(shownChecks().front()), "Book");

    pressSource("google-fonts");
    // The catalogue comes from the service, so the row shows up some time after the press.
    ASSERT_TRUE(waitFor([&] { return rowOf(QStringLiteral("Nova")) >= 0; }));
    openFamily(QStringLiteral("Nova"));
    check(QStringLiteral("Bold"));
    pressCreate();

    ASSERT_TRUE(waitFor([&] { return closing(); }));
    // The same asset now carries the new font; nothing was added in its place.
    EXPECT_EQ(style->metaValue("font")["font_name"], "Nova-Bold");
    // One update request in all for this asset, already made by the time the panel is closing.
    EXPECT_EQ(cloud().requests("PUT", "/v4/assets/" + style->id()).size(), 1U);
    // Removing the file is not enough; without the refresh the later tests in this process would
    // still be offered the family.
    std::filesystem::remove(demoFont);
    refreshInstalledFonts();
}

// Debian installs many families twice, in Type 1 and in OpenType: the Type 1 files
// beside the usable ones neither hide the family nor show as its faces.
TEST_F(FontPanelFlow, AFamilyWithType1FilesBesideOpenTypeOnesIsOfferedWithItsUsableFaces) {
    const std::filesystem::path type1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
    const std::filesystem::path openType = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf";
    // Both files are needed: one alone would not make a family that mixes usable and unusable
    // faces.
    if (!std::filesystem::exists(type1) || !std::filesystem::exists(openType)) {
        GTEST_SKIP() << "fonts-urw-base35 is not installed";
    }
    // The regular face, the one that stands for the family, is the Type 1 file.
    const std::filesystem::path folder = test::TestFonts::use().folder() / "Mixed";
    std::filesystem::create_directories(folder);
    // Overwriting lets the test run again over a folder left behind by a run that was cut short.
    std::filesystem::copy_file(type1, folder / type1.filename(), std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(openType, folder / openType.filename(),
                               std::filesystem::copy_options::overwrite_existing);
    refreshInstalledFonts();
    const std::set<std::string> before = sectionAssetIDs();
    present(FontPanel::Create{InsertMark::section(section), false});

    type(QStringLiteral("nimbus"));
    // The match ignores case, and the two files make one family, so a single row is expected.
    EXPECT_EQ(rowTitles(), QStringList{QStringLiteral("Nimbus Sans")});
    openFamily(QStringLiteral("Nimbus Sans"));
    // Regular exists here only as Type 1 and is left out; Bold comes from the OpenType file and is
    // the one face to check.
    EXPECT_EQ(rowTitles(), QStringList{QStringLiteral("Bold")});
    check(QStringLiteral("Bold"));
    pressCreate();
    EXPECT_TRUE(waitFor([&] { return closing() && assetsAddedSince(before).size() == 1; }));

    // Takes the copies away and lists the fonts anew, so that the family does not reach other
    // tests.
    std::filesystem::remove_all(folder);
    refreshInstalledFonts();
}

// A text style whose family the installed fonts do not list under that name opens
// on the families its name finds, the name in the field.
TEST_F(FontPanelFlow, AStyleOfAnUnlistedFamilyOpensOnWhatItsNameFinds) {
    const std::shared_ptr<Asset> style = demoTextStyle();
    ASSERT_NE(style, nullptr);
    // A copy: the change to the family takes effect only when the whole value is written back
    // under "font".
    json font = style->metaValue("font");
    ASSERT_TRUE(font.is_object());
    font["family"] = "Serif";
    style->setMetaValue(font, "font");
    // Makes sure the changed name is what the font description reports before the panel is built
    // from it.
    ASSERT_EQ(style->fontDescription()->family(), "Serif");
    present(FontPanel::Update{style});

    EXPECT_EQ(panel->searchBar().textField()->text(), QStringLiteral("Serif"));
    EXPECT_FALSE(panel->selectedFamily().has_value());
    // "Serif" is no listed family's full name, but it is part of "DejaVu Serif", so the search
    // finds that one and leaves it unopened.
    EXPECT_EQ(rowTitles(), QStringList{QStringLiteral("DejaVu Serif")});
}

// The web catalogue's list says why it is empty, rather than blaming the search.
TEST_F(FontPanelFlow, TheWebCatalogueSaysWhenItCannotBeReachedOrHasNothing) {
    // The faults are set for this method and path, so it has to be the path from which the panel
    // loads its catalogue.
    const std::string route = "/v4/resources/fonts/google-fonts";
    // Stays empty for the whole test. The first two cases put a fault in front of it, the third
    // reaches it as it is.
    cloud().setFontCatalogue(json::array());
    present(FontPanel::Create{InsertMark::section(section), false});
    struct Case {
        const char* name;
        std::optional<test::CloudStandIn::Fault> fault;
        QString title;
        QString message;
    };
    const Case cases[] = {
        {"a dropped connection", test::CloudStandIn::closeConnection(), QStringLiteral("Google Fonts unavailable"),
         QStringLiteral("Browsing Google Fonts requires an internet connection")},
        {"a failing service", test::CloudStandIn::errorEnvelope(500, "Internal error", nullptr, 500),
         QStringLiteral("Google Fonts unavailable"),
         QStringLiteral("The font catalogue could not be loaded. Try again later")},
        {"an empty catalogue", std::nullopt, QStringLiteral("No Google Fonts"),
         QStringLiteral("The font catalogue is empty right now")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing clears the faults between cases, so the last case relies on the earlier ones
        // having been used up by their requests.
        if (c.fault) {
            cloud().injectFault("GET", route, *c.fault);
        }
        pressSource("google-fonts");
        // Waits for the end of the fetch and not for a text, so that success and failure are
        // awaited in the same way.
        ASSERT_TRUE(waitFor([&] { return !panel->isFetching(); }));
        auto* empty = dynamic_cast<EmptyCell*>(cellAt(0));
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->titleLabel()->text(), c.title);
        EXPECT_EQ(empty->messageLabel()->text(), c.message);
        // isHidden() asks whether the label itself was hidden, whatever the state of its parents.
        EXPECT_FALSE(empty->messageLabel()->isHidden());
        // Going back to the installed fonts makes the next press a real change of source, with a
        // fetch of its own.
        pressSource("file");
    }
    // A search that the catalogue answers with nothing is the search's.
    pressSource("google-fonts");
    // The first answer must be in before typing starts, so that the next wait concerns the search
    // alone.
    ASSERT_TRUE(waitFor([&] { return !panel->isFetching(); }));
    type(QStringLiteral("zebra"));
    ASSERT_TRUE(waitFor([&] { return !panel->isFetching(); }));
    auto* empty = dynamic_cast<EmptyCell*>(cellAt(0));
    ASSERT_NE(empty, nullptr);
    // The catalogue is as empty as in the last case, but with a query in the field the message is
    // about the search: "No Google Fonts" becomes "No results".
    EXPECT_EQ(empty->titleLabel()->text(), QStringLiteral("No results"));
    cloud().clearFaults();
}

TEST_F(FontPanelFlow, AFileAboveTheSizeLimitChangesNothing) {
    const std::filesystem::path huge = files.path() / "Huge.ttf";
    // Starts from a real font, so the size is the one thing that can be held against the file.
    test::writeBytes(huge, test::fontBytes(test::kDejaVuFolder / "DejaVuSans.ttf").value_or(""));
    // One byte over the limit, the smallest size that is too large; resize_file fills the added
    // part with zeros.
    std::filesystem::resize_file(huge, Config::kMaxFileSize + 1);
    const std::shared_ptr<Asset> style = demoTextStyle();
    ASSERT_NE(style, nullptr);
    // Kept as an optional, so the comparison at the end also holds for a style that has no file.
    const std::optional<std::string> fileID = style->fileID();
    present(FontPanel::Update{style});

    // Goes straight to the import that follows choosing a file; the checks below run as soon as
    // the call returns.
    panel->importFontFiles({huge});

    EXPECT_FALSE(closing());
    EXPECT_EQ(style->fileID(), fileID);
}

// Storing the new file fails (a disk as full as the limit makes it): the update
// panel stays with the error, and the asset keeps its font. In a process of its own.
TEST_F(FontPanelFlow, AFontThatCannotBeStoredKeepsTheUpdatePanelOpenPerProcess) {
    const std::filesystem::path font = files.path() / "Serif.ttf";
    // Written before the limit applies, since the limit is meant to stop the import's copy and not
    // this one.
    test::writeBytes(font, test::fontBytes(test::kDejaVuFolder / "DejaVuSerif.ttf").value_or(""));
    const std::shared_ptr<Asset> style = demoTextStyle();
    ASSERT_NE(style, nullptr);
    const std::optional<std::string> fileID = style->fileID();
    present(FontPanel::Update{style});

    {
        // Allows files of 65,536 bytes, which the font has to exceed for the test to work. The
        // block ends the limit before the alert is awaited, so other writes are not affected.
        const test::FileSizeLimit fullDisk(64 * 1024);
        panel->importFontFiles({font});
    }

    AlertController* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->titleLabel()->text(), "Unable to create asset");
    // The exact wording is left open; the alert only has to give some reason.
    EXPECT_FALSE(alert->messageLabel()->text().isEmpty());
    EXPECT_FALSE(closing());
    EXPECT_EQ(style->fileID(), fileID);
}

}  // namespace
}  // namespace plimo::app
