/*
 * Checks the format choice that is attached to a file dialog when exporting. One shared controller
 * fills the dialog's filter list from the cuts offered, follows the user's choice and passes it to
 * the handler of the latest export. Each test opens a dialog through the fixture, acts on its real
 * widgets or on the controller, and compares the recorded choices with the selected type.
 */
#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "PlimoApp/UI/Panels/ExportAccessory/ExportViewController.hpp"

namespace plimo::app {
namespace {

// Upper limit in milliseconds for the waits on the dialog and its popup; they end as soon as the
// condition holds.
constexpr int kExportDialogDeadline = 30'000;

// An export dialog as the export panel opens one, with the accessory attached and the
// asset's cuts offered. Choices go through the dialog's own filter list.
class ExportAccessoryTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QFileDialog dialog;
    std::vector<FileCutType> chosen;

    ExportAccessoryTest() {
        // Qt's own dialog is needed: a native one has no child widgets, so the filter list and the
        // name field could not be found by name.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // An empty temporary folder means that saving meets no existing file and so raises no
        // question about overwriting.
        dialog.setDirectory(folder.path());
    }

    ExportViewController& openExport(const std::vector<FileCutType>& types, std::vector<FileCutType>& into) {
        // The controller is shared between exports and the handler keeps a reference to the
        // caller's vector, so that vector must outlive every choice reported to it.
        ExportViewController& accessory =
            ExportViewController::shared([&into](FileCutType type) { into.push_back(type); });
        accessory.attach(dialog);
        accessory.setTypes(types);
        dialog.open();
        return accessory;
    }

    QComboBox& filterList() {
        auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        EXPECT_NE(combo, nullptr);
        return *combo;
    }

    QStringList offeredFilters() {
        QStringList filters;
        // Reads the rows the dialog really shows, not the controller's own list, so a filter that
        // never reached the dialog would be noticed.
        for (int row = 0; row < filterList().count(); ++row) {
            filters.append(filterList().itemText(row));
        }
        return filters;
    }

    // Picks `row` in the dialog's filter list with the mouse, as a user does.
    void pickFilter(int row) {
        QComboBox& combo = filterList();
        combo.showPopup();
        QAbstractItemView* list = combo.view();
        // The row has a usable position only once the popup is on screen. Its rectangle is in
        // viewport coordinates, which is why the click goes to the viewport and not to the list.
        QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), kExportDialogDeadline);
        const QRect item = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
        // Waits for the popup to close, so that the choice has been made and a second pick can
        // open the list afresh.
        QTRY_VERIFY_WITH_TIMEOUT(!list->isVisible(), kExportDialogDeadline);
    }
};

TEST_F(ExportAccessoryTest, OffersOneFilterPerCutAndSelectsTheFirst) {
    ExportViewController& accessory =
        openExport({FileCutType::svg, FileCutType::pdf, FileCutType::sketch, FileCutType::woff2}, chosen);

    EXPECT_EQ(offeredFilters(), (QStringList{"SVG (*.svg)", "PDF (*.pdf)", "Sketch (*.json)", "WOFF2 (*.woff2)"}));
    EXPECT_EQ(accessory.selectedType(), FileCutType::svg);
    // Offering the cuts selects the first one silently; the handler hears only choices made
    // afterwards.
    EXPECT_TRUE(chosen.empty());
}

TEST_F(ExportAccessoryTest, AnEmptyListOffersNothingAndSelectsNothing) {
    ExportViewController& accessory = openExport({FileCutType::png}, chosen);
    // Replaces the png offered a moment ago, so the earlier selection has to be cleared as well.
    accessory.setTypes({});

    EXPECT_TRUE(accessory.nameFilters().isEmpty());
    EXPECT_EQ(accessory.selectedType(), std::nullopt);
    accessory.selectFormat(QString());
    EXPECT_TRUE(chosen.empty());
}

TEST_F(ExportAccessoryTest, ChoosingSketchYieldsTheSketchCut) {
    ExportViewController& accessory = openExport({FileCutType::svg, FileCutType::sketch}, chosen);

    pickFilter(1);

    EXPECT_EQ(accessory.selectedType(), FileCutType::sketch);
    EXPECT_EQ(chosen, std::vector<FileCutType>{FileCutType::sketch});
}

TEST_F(ExportAccessoryTest, ChoosingTheSelectedEntryAgainCallsTheHandlerAgain) {
    openExport({FileCutType::svg, FileCutType::pdf}, chosen);

    pickFilter(1);
    // The list's current row does not change this time, so a handler tied to index changes would
    // miss the second pick.
    pickFilter(1);

    EXPECT_EQ(chosen, (std::vector<FileCutType>{FileCutType::pdf, FileCutType::pdf}));
}

TEST_F(ExportAccessoryTest, SavingHandsOverTheFilterInPlace) {
    // A dialog that reports no filter changes still hands over the final choice.
    ExportViewController& accessory = openExport({FileCutType::svg, FileCutType::eps}, chosen);
    // Sets the filter from code, not by a user's pick. The single eps recorded at the end shows
    // that accepting the dialog hands the choice over, and does so once.
    dialog.selectNameFilter(QStringLiteral("EPS (*.eps)"));
    auto* fileName = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(fileName, nullptr);
    fileName->setText(QStringLiteral("Logo.eps"));

    // Return in the name field accepts the dialog, as the save button would.
    QTest::keyClick(fileName, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), kExportDialogDeadline);

    EXPECT_EQ(accessory.selectedType(), FileCutType::eps);
    EXPECT_EQ(chosen, std::vector<FileCutType>{FileCutType::eps});
}

TEST_F(ExportAccessoryTest, ASecondExportsHandlerAloneHearsTheChoices) {
    std::vector<FileCutType> firstExport;
    openExport({FileCutType::svg, FileCutType::png}, firstExport);
    // Cancelling the first export reports no choice, so its vector stays empty to the end.
    dialog.reject();

    QFileDialog second;
    second.setOption(QFileDialog::DontUseNativeDialog);
    second.setDirectory(folder.path());
    ExportViewController& accessory =
        ExportViewController::shared([this](FileCutType type) { chosen.push_back(type); });
    // Attaching to the second dialog also lets go of the first: the PNG signal sent from the old
    // dialog below reaches neither handler.
    accessory.attach(second);
    accessory.setTypes({FileCutType::jpg, FileCutType::tiff});
    // The first export's dialog no longer reports here.
    emit dialog.filterSelected(QStringLiteral("PNG (*.png)"));
    emit second.filterSelected(QStringLiteral("TIFF (*.tiff)"));

    EXPECT_TRUE(firstExport.empty());
    EXPECT_EQ(chosen, std::vector<FileCutType>{FileCutType::tiff});
    EXPECT_EQ(accessory.selectedType(), FileCutType::tiff);
}

TEST_F(ExportAccessoryTest, FiltersThatNameNoCutChangeNothing) {
    ExportViewController& accessory = openExport({FileCutType::svg}, chosen);

    // The three cases are an empty filter, one with a title that is no cut although its patterns
    // are known endings, and SVGZ, which shows that a title merely beginning with SVG is not
    // enough.
    for (const char* filter : {"", "Images (*.png *.jpg)", "SVGZ (*.svgz)"}) {
        accessory.selectFormat(QString::fromUtf8(filter));
    }
    // Only svg was offered, yet tiff is accepted, so the text is matched against the known cuts
    // and not against the current list.
    accessory.selectFormat(QStringLiteral("tiff"));  // a bare title, in any case

    EXPECT_EQ(chosen, std::vector<FileCutType>{FileCutType::tiff});
}

TEST(FileCutTypesContain, FindsTheTypeAnywhereAndNothingInAnEmptyList) {
    // Written out by hand, so a cut added to the type is tried here only once it is also added to
    // this list.
    const std::vector<FileCutType> all = {FileCutType::svg,  FileCutType::pdf,  FileCutType::jpg,   FileCutType::eps,
                                          FileCutType::png,  FileCutType::tiff, FileCutType::color, FileCutType::sketch,
                                          FileCutType::gif,  FileCutType::otf,  FileCutType::ttf,   FileCutType::ttc,
                                          FileCutType::woff, FileCutType::woff2};
    for (FileCutType type : all) {
        EXPECT_FALSE(fileCutTypesContain({}, type));
        EXPECT_TRUE(fileCutTypesContain(all, type));
    }
    // The values are compared whole: woff in the list does not stand for woff2.
    EXPECT_FALSE(fileCutTypesContain({FileCutType::woff}, FileCutType::woff2));
}

}  // namespace
}  // namespace plimo::app
