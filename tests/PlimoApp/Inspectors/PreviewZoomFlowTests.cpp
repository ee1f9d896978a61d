// The quick preview of "Brand Basics" as a user opens it with Space and closes it
// with Escape: the grid cell's own picture hides under the copy that zooms, and a
// text style's sample glides between its card and the middle of the preview.
#include <QPointF>
#include <QTest>

#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/UI/CollectionViewCells/AssetCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/TextStyleCell.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSectionPage.hpp"
#include "PlimoApp/UI/Dashboard/PreviewView.hpp"
#include "PlimoApp/UI/Preview/TextStylePreviewCell.hpp"
#include "tests/PlimoApp/Inspectors/BrandBasicsFlow.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

class PreviewZoomFlow : public testing::BrandBasicsFlow {
protected:
    CollectionCell* gridCell(int row) {
        const auto* cells = qobject_cast<const CellDelegate*>(sectionPage()->grid()->itemDelegate());
        return cells != nullptr ? cells->cellForIndex(index(row)) : nullptr;
    }
    // Selects the row and opens the preview on it with Space.
    void openPreview(int row) {
        click(row);
        sectionPage()->grid()->setFocus();
        QTest::keyClick(sectionPage()->grid(), Qt::Key_Space);
        ASSERT_TRUE(sectionPage()->isPreviewing());
    }
    AssetPreviewCell* previewCell() { return sectionPage()->previewView()->currentCell(); }
    // Moves the UI clock on by `share` of the zoom.
    static void runZoom(double share) {
        testing::testClock().advanceInSteps(PreviewView::kTransitionDuration * share, AnimationEngine::kFrameInterval);
    }
    // Runs the zoom to its end.
    bool finishZoom() {
        return waitFor([&] {
            runZoom(0.25);
            return !previewCell()->isTransitioning();
        });
    }
};

TEST_F(PreviewZoomFlow, TheGridPictureHidesUnderTheZoomAndTheSampleGlides) {
    openSection("Colour & Type", "Plimo Orange", false);
    ASSERT_FALSE(HasFatalFailure());

    // A colour's swatch: its cell shows none while the copy zooms out and back.
    const int orange = rowOf("Plimo Orange");
    ASSERT_GE(orange, 0);
    openPreview(orange);
    auto* swatch = qobject_cast<AssetCell*>(gridCell(orange));
    ASSERT_NE(swatch, nullptr);
    EXPECT_TRUE(swatch->contentView().isImageHidden()) << "hidden under the opening zoom";
    ASSERT_TRUE(finishZoom());
    EXPECT_FALSE(swatch->contentView().isImageHidden());
    QTest::keyClick(sectionPage()->previewView(), Qt::Key_Escape);
    EXPECT_TRUE(swatch->contentView().isImageHidden()) << "hidden under the closing zoom";
    ASSERT_TRUE(finishZoom());
    EXPECT_FALSE(swatch->contentView().isImageHidden());

    // A text style: the sample leaves its card and glides to the middle.
    const int body = rowOf("Body");
    ASSERT_GE(body, 0);
    openPreview(body);
    auto* card = qobject_cast<TextStyleCell*>(gridCell(body));
    auto* preview = qobject_cast<TextStylePreviewCell*>(previewCell());
    ASSERT_NE(card, nullptr);
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(card->isSampleHidden());
    const QPointF start = preview->textFrame().topLeft();
    EXPECT_EQ(start, card->sampleFrame().topLeft()) << "it starts where the card shows it";
    runZoom(0.5);
    const QPointF halfway = preview->textFrame().topLeft();
    ASSERT_TRUE(finishZoom());
    const QPointF middle = preview->textFrame().topLeft();
    EXPECT_DOUBLE_EQ(middle.x(), (preview->width() - preview->textFrame().width()) / 2);
    EXPECT_GT(halfway.x(), start.x()) << "on its way, not left behind";
    EXPECT_LT(halfway.x(), middle.x()) << "on its way, not there at once";
    EXPECT_FALSE(card->isSampleHidden());

    // Closing, it glides back onto the card.
    QTest::keyClick(sectionPage()->previewView(), Qt::Key_Escape);
    EXPECT_TRUE(card->isSampleHidden());
    runZoom(0.5);
    const QPointF returning = preview->textFrame().topLeft();
    EXPECT_LT(returning.x(), middle.x());
    EXPECT_GT(returning.x(), card->sampleFrame().left());
    ASSERT_TRUE(finishZoom());
    EXPECT_FALSE(card->isSampleHidden());
}

}  // namespace
}  // namespace plimo::app
