/*
 * Checks the dialogs and panels through which assets are added, coloured and exported, mostly by
 * calling them directly and reading back their labels, replies and signals. The import tests share
 * a job of two items and a recorder for the first reply, which lets them press an alert's actions
 * without showing it. The colour panel tests present the panel on a host widget and all use one
 * shared picker, so they set the colour or type they depend on and finish by creating or
 * cancelling. The export test writes real files into a temporary folder.
 */
#include <QLabel>
#include <QTextDocumentFragment>
#include <QWidget>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "PlimoCore/Colors/WaddaColor.hpp"
#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Import/ImportItem.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalController.hpp"
#include "PlimoApp/UI/Dashboard/DashboardImports.hpp"
#include "tests/support/KitFixture.hpp"
#include "tests/support/RecordingMetrics.hpp"

namespace plimo::app {
namespace {

using Response = AssetImport::ImportErrorResponse;

// Label texts can hold markup and escaped characters, so they are parsed as HTML and compared as
// the words a user reads.
QString plainText(const QLabel& label) { return QTextDocumentFragment::fromHtml(label.text()).toPlainText(); }
using Warning = AssetImport::ImportWarning;

// The first reply of one warning, as the import takes it.
struct Answer {
    // Empty until a reply arrives, which is how the tests tell an unanswered warning from an
    // answered one.
    std::optional<Response::Kind> kind;
    // How many existing items the reply names, for instance the one to replace or to reference.
    std::size_t items = 0;
    bool applyToAll = false;
};

class ImportWarnings : public test::KitFixture {
protected:
    ImportWarnings() {
        // Two items, so that after the first one there is still another for which "apply to all"
        // makes sense.
        job.addItem(ColorValue(1, 0, 0, 1));
        job.addItem(ColorValue(0, 1, 0, 1));
        // Called for its effect on the job, before importItems() is read; the result is not
        // needed.
        job.processedItems();
        // The same name that the tests give to the items already in the kit, so that a name match
        // is plausible.
        job.importItems().front()->name = "Logo";
    }
    // The reply writes into the caller's Answer by reference, so that object has to outlive the
    // alert, including its deletion.
    AssetImport::Reply recordInto(Answer& answer) {
        return [&answer](Response response, bool all) {
            // Deleting an alert can reply as well, with a skip. Without this check, such a late
            // reply could replace the choice that was made.
            if (!answer.kind) {  // only the first reply counts
                answer = {response.kind, response.items.size(), all};
            }
        };
    }
    static QStringList actionTitles(const AlertController& alert) {
        QStringList titles;
        for (const auto& action : alert.actions()) {
            titles << action->title;
        }
        return titles;
    }

    AssetImport job;
};

// The job has two items, and the option to apply the answer to all is offered at 0 or 1 checked
// but not at 2.
TEST_F(ImportWarnings, AskByKindAndOfferApplyToAllWhileItemsRemain) {
    const std::shared_ptr<Item> one = placeAsset(*draft, "I1", "Logo");
    const std::shared_ptr<Item> two = placeAsset(*draft, "I2", "Logo");
    struct Case {
        const char* name;
        Warning::Kind kind;
        std::vector<std::shared_ptr<Item>> matches;
        std::int64_t checked;
        const char* title;  // empty: answered without asking
        QStringList actions;
        bool option;
        int chosen;  // the action pressed, with the option checked
        Response::Kind answered;
        std::size_t answeredItems;
    };
    // With no match there is nothing to ask, and the item is created. Duplicating also answers
    // create and names no item, while reference and replace name one, even when two items matched.
    // Replace is offered for a single name match only: with two, it would not be clear which one
    // to replace.
    const Case cases[] = {
        {"no match", Warning::Kind::nameMatch, {}, 0, "", {}, false, -1, Response::Kind::create, 0},
        {"same file",
         Warning::Kind::dataMatch,
         {one, two},
         0,
         "Do you want to duplicate or reference the copied assets?",
         {"Skip", "Duplicate", "Reference"},
         true,
         2,
         Response::Kind::reference,
         1},
        {"same file, added again",
         Warning::Kind::dataMatch,
         {one},
         2,
         "Do you want to duplicate or reference the copied assets?",
         {"Skip", "Duplicate", "Reference"},
         false,
         1,
         Response::Kind::create,
         0},
        {"same design object",
         Warning::Kind::bundleMatch,
         {one},
         0,
         "Replacing asset",
         {"Skip", "Replace"},
         true,
         1,
         Response::Kind::replace,
         1},
        {"one name match",
         Warning::Kind::nameMatch,
         {one},
         1,
         "Asset with same name found",
         {"Skip", "Add as Duplicate", "Replace"},
         true,
         2,
         Response::Kind::replace,
         1},
        {"several name matches, the last item",
         Warning::Kind::nameMatch,
         {one, two},
         2,
         "Assets with same name found",
         {"Skip", "Add as Duplicate"},
         false,
         0,
         Response::Kind::skip,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer answer;
        AlertController* alert = DashboardImports::warningAlert(
            job, c.checked, Warning{c.kind, job.importItems().front(), c.matches}, recordInto(answer));
        // Without an alert there is nothing to press, so the reply must already have come during
        // the call above.
        if (*c.title == '\0') {
            EXPECT_EQ(alert, nullptr);
        } else {
            ASSERT_NE(alert, nullptr);
            EXPECT_EQ(alert->titleLabel()->text(), QString::fromUtf8(c.title));
            EXPECT_EQ(actionTitles(*alert), c.actions);
            // The alert is not shown in this test, so isVisible() would be false either way.
            // isVisibleTo() tells whether the option would appear together with the alert.
            EXPECT_EQ(alert->optionContainer()->isVisibleTo(alert), c.option);
            AlertAction& action = *alert->actions()[static_cast<std::size_t>(c.chosen)];
            // Calls the handler as a press would, with the state of the option as its second
            // argument. That is why applyToAll is compared with c.option below.
            action.handler(action, c.option);
            delete alert;
        }
        ASSERT_TRUE(answer.kind);
        EXPECT_EQ(*answer.kind, c.answered);
        EXPECT_EQ(answer.items, c.answeredItems);
        EXPECT_EQ(answer.applyToAll, c.option);
    }
}

TEST_F(ImportWarnings, NameMatchesRecordWhatTheUserChose) {
    const std::shared_ptr<Item> one = placeAsset(*draft, "I1", "Logo");
    // Made before the alert, so that events recorded while the alert is being built are caught as
    // well.
    test::RecordingMetrics metrics;
    Answer answer;
    AlertController* alert = DashboardImports::warningAlert(
        job, 0, Warning{Warning::Kind::nameMatch, job.importItems().front(), {one}}, recordInto(answer));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(plainText(*alert->messageLabel()),
              QStringLiteral("An asset named \"Logo\" was found in this kit. Do you want to replace it with the one "
                             "you\u2019re adding? Adding duplicates is not recommended."));
    // The actions for a single name match are Skip, Add as Duplicate and Replace, so index 1 is
    // the duplicate.
    AlertAction& duplicate = *alert->actions()[1];
    duplicate.handler(duplicate, false);
    using Event = test::RecordingMetrics::Event;
    EXPECT_EQ(metrics.events(),
              (std::vector<Event>{{"Name Match", {{"action", "replace"}}}, {"Name Match", {{"action", "duplicate"}}}}));
    delete alert;
}

TEST_F(ImportWarnings, AnAlertClosedWithoutAChoiceSkipsTheItem) {
    const std::shared_ptr<Item> one = placeAsset(*draft, "I1", "Logo");
    Answer answer;
    // The alert is destroyed as soon as it is made, with no action pressed. It still has to reply,
    // or an import waiting for the answer would never go on.
    delete DashboardImports::warningAlert(job, 0, Warning{Warning::Kind::bundleMatch, nullptr, {one}},
                                          recordInto(answer));
    ASSERT_TRUE(answer.kind);
    EXPECT_EQ(*answer.kind, Response::Kind::skip);
}

TEST(ImportFailures, TitleTellsUnsupportedFilesFromOtherErrors) {
    // The alerts get no parent here, so the test owns them.
    const std::unique_ptr<AlertController> unsupported(
        DashboardImports::failureAlert(SyncError(SyncError::Code::invalidFile, std::string("No usable file"))));
    EXPECT_EQ(unsupported->titleLabel()->text(), QStringLiteral("The assets you are trying to add are not supported"));
    EXPECT_EQ(plainText(*unsupported->messageLabel()), QStringLiteral("No usable file"));
    // The error code alone picks the title: invalidFile has one of its own, while unknown gets the
    // plain "Error". The message is the error's own text.
    const std::unique_ptr<AlertController> other(
        DashboardImports::failureAlert(SyncError(SyncError::Code::unknown, std::string("Disk full"))));
    EXPECT_EQ(other->titleLabel()->text(), QStringLiteral("Error"));
    EXPECT_EQ(other->actions().front()->title, QStringLiteral("Okay"));
}

TEST_F(ImportWarnings, RemovingDownloadsKeepsFilesTheServerHasNot) {
    struct Case {
        const char* name;
        bool synced;
        bool fileNew;
        AssetType type;
        bool removed;
    };
    // A download may be removed only if the server can give it back: the asset has been synced and
    // its file is not new. A replaced file fails the second condition although the asset itself
    // was synced. The colour fulfils both and is still left alone.
    const Case cases[] = {
        {"never uploaded", false, true, AssetType::png, false},
        {"replaced, not yet sent", true, true, AssetType::png, false},
        {"synced", true, false, AssetType::png, true},
        {"a synced colour", true, false, AssetType::color, false},
    };
    std::vector<std::shared_ptr<Asset>> assets;
    int row = 0;
    for (const Case& c : cases) {
        std::shared_ptr<Asset> asset = placeAsset(*draft, "R" + std::to_string(row++), c.name, c.type)->asset();
        storeFile(*asset);
        asset->setIsDownloaded(true);
        asset->setIsFileNew(c.fileNew);
        // An empty date means that the asset has never been synced.
        asset->setLastSync(c.synced ? std::optional<Date>(at(1)) : std::nullopt);
        assets.push_back(asset);
    }
    // The result is the number of downloads removed, here just the synced picture. The loop below
    // makes sure it was that one and that the other three still count as downloaded.
    EXPECT_EQ(DashboardImports::removeDownloads(assets), 1);
    for (std::size_t index = 0; index < assets.size(); ++index) {
        SCOPED_TRACE(cases[index].name);
        EXPECT_EQ(assets[index]->isDownloaded(), !cases[index].removed);
    }
}

}  // namespace
}  // namespace plimo::app

#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/ColorPicker/VQColorPicker.hpp"
#include "PlimoApp/PUIKit/ColorPicker/VQColorPickerCell.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"
#include "PlimoApp/UI/Dashboard/AssetExportPanel.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/ColorPanel.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

TEST(ColorPanelNames, AreTrimmedCutAndNoneWhenBlank) {
    struct Case {
        const char* name;
        QString typed;
        std::optional<QString> entered;
    };
    // The "e" and its combining accent are two QChars but one grapheme, so the string has 102
    // QChars and 101 graphemes. The cut must drop only the "x" and keep the accent; a cut after
    // 100 QChars would leave a bare "e".
    const QString longName = QString(99, QLatin1Char('a')) + QStringLiteral("e\u0301x");  // 101 graphemes
    // A blank name comes back as no name at all, not as an empty one.
    const Case cases[] = {
        {"blank", QStringLiteral("  \n "), std::nullopt},
        {"trimmed", QStringLiteral("  Brand Red \n"), QStringLiteral("Brand Red")},
        {"cut to 100 user-perceived characters", longName, QString(99, QLatin1Char('a')) + QStringLiteral("e\u0301")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ColorPanel::enteredName(c.typed), c.entered);
    }
}

TEST(ColorPanelFlow, CreateHandsOverThePickedColourAndCancelNothing) {
    QWidget host;
    host.resize(800, 600);
    host.show();
    // The picker is shared by the whole program and may still hold a colour from another test, so
    // the starting colour is set here.
    VQColorPicker::shared()->setColor(QColor(255, 0, 0));
    int calls = 0;
    std::optional<QColor> picked;
    std::optional<QString> named;
    auto* panel = new ColorPanel();
    panel->setCompletion([&](std::optional<QColor> color, std::optional<QString> name) {
        ++calls;
        picked = color;
        named = name;
    });
    auto* modal = new ModalController();
    modal->present(panel, &host);
    // While the field is empty, its placeholder offers the name of the picker's colour.
    EXPECT_EQ(panel->nameField()->placeholderText(), QString::fromStdString(colorName(ColorValue(1, 0, 0, 1))));
    // There is one picker, and each panel takes it into its own container while it is open.
    EXPECT_EQ(VQColorPicker::shared()->parentWidget(), panel->pickerContainer());
    panel->nameField()->setText(QStringLiteral("  Alarm  "));
    panel->createSelected();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(picked, QColor(255, 0, 0));
    EXPECT_EQ(named, QStringLiteral("Alarm"));

    auto* again = new ColorPanel();
    again->setCompletion([&](std::optional<QColor>, std::optional<QString>) { ++calls; });
    auto* second = new ModalController();
    second->present(again, &host);
    again->cancelSelected();
    // Still one call, from the first panel: cancelling does not run the completion at all.
    EXPECT_EQ(calls, 1);
    // Lets pending deletions happen now. A picker that was still a child of a closed panel would
    // be deleted along with it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(VQColorPicker::sharedIfMade(), nullptr) << "the shared picker outlives the panels";
}

// The panel is as tall as the picker's rows: the name field follows the alpha row
// by the panel's spacing, whichever type the rows show.
TEST(ColorPanelFlow, TheNameFieldFollowsTheLastRowOfEveryType) {
    QWidget host;
    host.resize(800, 700);
    host.show();
    VQColorPicker* picker = VQColorPicker::shared();
    auto* panel = new ColorPanel();
    auto* modal = new ModalController();
    modal->present(panel, &host);
    struct Case {
        const char* name;
        VQColorPicker::PickerType type;
        int rows;
    };
    // The rows are the type's channels and the alpha row: one channel and alpha give 2 for
    // grayscale, three and alpha give 4 for RGB and HSB.
    for (const Case c :
         {Case{"grayscale", VQColorPicker::PickerType::grayscale, 2}, Case{"RGB", VQColorPicker::PickerType::rgb, 4},
          Case{"HSB", VQColorPicker::PickerType::hsb, 4}}) {
        SCOPED_TRACE(c.name);
        picker->setPickerType(c.type);
        // The request climbs from the picker to the modal's card one layout at a time.
        for (int level = 0; level < 4; ++level) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        EXPECT_EQ(panel->pickerContainer()->height(),
                  VQColorPicker::kHeaderHeight + c.rows * VQColorPickerCell::kHeight);
        // The picker and the name box have different parents, so the picker's lower edge is mapped
        // into the panel before the two are compared.
        const int rowsBottom = picker->mapTo(panel, QPoint(0, picker->height())).y();
        EXPECT_EQ(panel->nameBox()->geometry().top() - rowsBottom, 12);
    }
    // The type stays with the shared picker, so it is set to RGB before the test ends and does not
    // carry HSB over to the next one.
    picker->setPickerType(VQColorPicker::PickerType::rgb);
    panel->cancelSelected();
}

// The name's box is drawn as the hex box just above it (its flat border and white
// inside, not the style's frame), and the name's text keeps as far inside it as the
// hex does, rather than touching the border.
TEST(ColorPanelFlow, TheNameSitsInABoxDrawnAsTheHexBoxAndKeepsItsInset) {
    QWidget host;
    host.resize(800, 600);
    host.show();
    VQColorPicker* picker = VQColorPicker::shared();
    auto* panel = new ColorPanel();
    auto* modal = new ModalController();
    modal->present(panel, &host);
    // A "#", the character the hex box also starts with, so that the left edges of the same glyph
    // are compared.
    panel->nameField()->setText(QStringLiteral("#"));
    const QImage shown = panel->grab().toImage();
    // Points from the box's left edge to the first column of the text's ink, past the
    // box's border.
    const auto textInset = [&](const QWidget* box) {
        const QRect frame(box->mapTo(panel, QPoint(0, 0)), box->size());
        // Goes column by column from the left, so the first dark pixel found lies in the leftmost
        // column with ink. Starting 3 pixels in, and leaving out a few rows at the top and bottom,
        // keeps the border from being taken for text. If there is no ink at all, the result is -1.
        for (int x = frame.left() + 3; x < frame.right(); ++x) {
            for (int y = frame.top() + 4; y < frame.bottom() - 3; ++y) {
                if (shown.pixelColor(x, y).lightness() < 200) {
                    return x - frame.left();
                }
            }
        }
        return -1;
    };
    const QWidget* hexBox = picker->hexField()->parentWidget();
    const int hex = textInset(hexBox);
    // Makes sure that the reference itself was found. Otherwise two boxes without visible text
    // would both give -1 and count as equal.
    ASSERT_GT(hex, 3) << "the hex box's \"#\"";
    EXPECT_NEAR(textInset(panel->nameBox()), hex, 1);
    EXPECT_EQ(panel->nameBox()->height(), hexBox->height());
    EXPECT_EQ(panel->nameField()->font(), picker->hexField()->font());
    // Down the middle of each box's left side: the border, then the inside.
    const auto leftSide = [&](const QWidget* box) {
        const QPoint middle = box->mapTo(panel, QPoint(0, box->height() / 2));
        // Takes two samples at half the box's height: the outermost pixel for the border and the
        // one 2 pixels further in for the inside.
        return std::pair(shown.pixelColor(middle).rgb(), shown.pixelColor(middle + QPoint(2, 0)).rgb());
    };
    EXPECT_EQ(leftSide(panel->nameBox()), leftSide(hexBox));
    panel->cancelSelected();
}

// The name field's placeholder suggests the name of the colour shown, whichever way it
// was picked: a hex typed digit by digit as well as a channel moved.
TEST(ColorPanelFlow, TheSuggestedNameFollowsATypedHex) {
    QWidget host;
    host.resize(800, 600);
    host.show();
    VQColorPicker* picker = VQColorPicker::shared();
    picker->setColor(QColor(255, 0, 0));
    // Turns null when the panel is deleted, which the end of the test relies on.
    QPointer<ColorPanel> panel = new ColorPanel();
    auto* modal = new ModalController();
    modal->present(panel, &host);
    const auto suggested = [](int red, int green, int blue) {
        return QString::fromStdString(colorName(ColorValue(red / 255.0, green / 255.0, blue / 255.0, 1)));
    };
    ASSERT_EQ(panel->nameField()->placeholderText(), suggested(255, 0, 0));
    // If both colours had the same name, the checks below would pass without the placeholder ever
    // changing.
    ASSERT_NE(suggested(255, 0, 0), suggested(0x1E, 0x90, 0xFF));

    // With the old hex selected, the first key replaces it instead of adding to it.
    picker->hexField()->selectAll();
    QTest::keyClicks(picker->hexField(), QStringLiteral("1e90ff"));
    EXPECT_EQ(picker->color(), QColor(0x1E, 0x90, 0xFF));
    EXPECT_EQ(panel->nameField()->placeholderText(), suggested(0x1E, 0x90, 0xFF));
    QTest::keyClick(picker->hexField(), Qt::Key_Return);
    EXPECT_EQ(panel->nameField()->placeholderText(), suggested(0x1E, 0x90, 0xFF)) << "ending the edit keeps it";

    // Once the panel has handed the picker on, a hex typed elsewhere is not its business.
    panel->cancelSelected();
    // Gives the closing animation one second of clock time. The deferred deletions are run only
    // after it.
    testing::testClock().advanceInSteps(1, AnimationEngine::kFrameInterval);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    picker->hexField()->setText(QStringLiteral("00FF00"));
    // Closing may have deleted the panel by now, and then there is no placeholder left to check.
    // If it still exists, it must keep the earlier suggestion and not follow the new hex.
    if (panel != nullptr) {
        EXPECT_EQ(panel->nameField()->placeholderText(), suggested(0x1E, 0x90, 0xFF));
    }
}

TEST(AssetExportNames, SwapOnlyTheExtensionOfThePreviousCut) {
    struct Case {
        const char* name;
        QString typed;
        std::optional<FileCutType> current;
        FileCutType picked;
        QString renamed;
    };
    // The extension is replaced only if it belongs to the cut chosen before, in capitals or not.
    // "v1.2.logo.svg" loses just its last part and becomes "v1.2.logo.png", while "Logo.txt" was
    // typed on purpose and stays. Without an earlier cut there is nothing to compare with, so even
    // "Logo.svg" is kept.
    const Case cases[] = {
        {"the extension of the chosen cut", QStringLiteral("Logo.svg"), FileCutType::svg, FileCutType::pdf,
         QStringLiteral("Logo.pdf")},
        {"dots in the name stay", QStringLiteral("v1.2.logo.svg"), FileCutType::svg, FileCutType::png,
         QStringLiteral("v1.2.logo.png")},
        {"capitals are recognised", QStringLiteral("Logo.SVG"), FileCutType::svg, FileCutType::pdf,
         QStringLiteral("Logo.pdf")},
        {"another typed extension stays", QStringLiteral("Logo.txt"), FileCutType::svg, FileCutType::pdf,
         QStringLiteral("Logo.txt")},
        {"no extension stays", QStringLiteral("Logo"), FileCutType::svg, FileCutType::pdf, QStringLiteral("Logo")},
        {"no cut chosen", QStringLiteral("Logo.svg"), std::nullopt, FileCutType::pdf, QStringLiteral("Logo.svg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AssetExportPanel::renamed(c.typed, c.current, c.picked), c.renamed);
    }
}

}  // namespace
}  // namespace plimo::app

#include <QSignalSpy>
#include <fstream>

#include "tests/support/TempDir.hpp"

namespace plimo::app {
namespace {

TEST_F(ImportWarnings, ExportWritesThePickedCutOrSaysWhyNot) {
    const std::shared_ptr<Asset> asset = placeAsset(*draft, "E1", "Logo", AssetType::png)->asset();
    storeFile(*asset, "png bytes");
    asset->setIsDownloaded(true);
    QWidget host;
    host.resize(700, 500);
    host.show();
    AssetExportPanel* panel = AssetExportPanel::make(asset, &host);
    ASSERT_NE(panel, nullptr);
    ASSERT_FALSE(panel->cuts().empty());
    // The asset's own format comes first, so the panel opens with the file as it is stored.
    EXPECT_EQ(panel->cuts().front(), FileCutType::png);
    EXPECT_EQ(panel->typedName(), QStringLiteral("Logo.png"));
    // There may be just one cut to choose from, so changing the name by picking another is checked
    // only if there is a second.
    if (panel->cuts().size() > 1) {
        panel->pickCut(1);
        EXPECT_EQ(panel->typedName(),
                  QStringLiteral("Logo.") + QString::fromUtf8(fileExtension(panel->cuts()[1]).data()));
        // Back to the asset's own format, since the export below is compared byte for byte with
        // the stored file.
        panel->pickCut(0);
    }
    EXPECT_EQ(panel->chosenCut(), FileCutType::png);

    const test::TempDir folder;
    // Has to exist before the first path is sent, because the result is expected as soon as the
    // emit returns.
    QSignalSpy exported(panel, &AssetExportPanel::exported);
    const QString written = QString::fromStdString((folder.path() / "Logo.png").string());
    // Takes the place of the user choosing a path in the file dialog.
    emit panel->fileSelected(written);
    ASSERT_EQ(exported.count(), 1);
    // The second argument carries the error text, and an empty one means that the file was
    // written.
    EXPECT_EQ(exported.front().at(1).toString(), QString());
    std::ifstream file(folder.path() / "Logo.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "png bytes");

    // Under a file, where no folder can be.
    emit panel->fileSelected(QString::fromStdString((folder.path() / "Logo.png" / "Logo.png").string()));
    ASSERT_EQ(exported.count(), 2);
    // A failed export is reported through the same signal, this time with a text, and the alert
    // below appears on the host as well.
    EXPECT_FALSE(exported.back().at(1).toString().isEmpty());
    EXPECT_NE(host.findChild<AlertController*>(QStringLiteral("exportFailedAlert")), nullptr);
    // The failed attempt must not have turned the file written before into a folder or removed it.
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() / "Logo.png"));
    delete panel;
}

}  // namespace
}  // namespace plimo::app
