// The kit card over a store of its own: what it shows of its kit, the star, the
// cover that arrives after the card moved on, and the selection border's colour.
#include <QLabel>
#include <QTest>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Models/Accounts/Purchase.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoApp/PUIKit/ImageLoading.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/ThemeManager.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"
#include "PlimoApp/UI/CollectionViewCells/KitCell.hpp"
#include "tests/PlimoApp/Kits/KitsDashboardFixture.hpp"

namespace plimo::app {
namespace {

// Covers that arrive only when the test answers them.
class HeldCovers : public ImageLoading {
public:
    // Stores the completion instead of calling it, so a test chooses when a cover arrives, even
    // after the card has changed its kit. The progress callback is dropped.
    void loadImage(const QString& url, Progress, Completion completion) override {
        pending.emplace_back(url, std::move(completion));
    }
    // In order of request, so the front entry belongs to the earliest cover asked for.
    std::vector<std::pair<QString, Completion>> pending;
};

QImage kitCellSolid(QColor colour) {
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// One cell is reused for several kits within a test, as a list does with its cells, so what an
// earlier kit left behind would show up here.
class KitCard : public test::SpaceKitFixture {
protected:
    KitCard() {
        testing::setUpKitsTestConfig();
        session->setSyncEnabled(false);
        // Set before any kit is given to the cell, so that the first cover request already lands
        // in the held list.
        cell.setImageSource(&covers);
        cell.cellView()->show();
    }
    // The theme manager is shared by the whole process. Resetting it here keeps a changed theme
    // out of later tests, even when a test stops early at a failed assertion.
    ~KitCard() override { ThemeManager::shared().setCurrent(PlimoTheme::makeDefault()); }

    std::shared_ptr<ScopeKit> made(const std::string& id, const Values& values) {
        // The space is made on first use and then shared by all kits of the test.
        if (!shownSpace) {
            shownSpace = space("s1");
        }
        auto made = kit(shownSpace, id, "view", values);
        main().save();  // the card follows saved kits, as the list shows them
        return made;
    }

    // WindowText is the palette role a QLabel draws its text with.
    static QColor textColor(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

    std::shared_ptr<Scope> shownSpace;
    HeldCovers covers;
    // Declared after the covers and so destroyed before them, since it was given a pointer to
    // them.
    KitCell cell;
};

TEST_F(KitCard, ShowsNameCreatorAndUsers) {
    const auto stored = made("k1", {{"name", Value(std::string("Icons"))}, {"count_members", Value(1)}});
    // The creator's line comes from the purchase: its last value, "Ada Studio", is shown as "by
    // Ada Studio".
    stored->setPurchase(Purchase{Date(std::chrono::seconds(1'000'000'000)), "7", "p1", std::nullopt, "Ada Studio"});
    const auto plain = made("k2", {{"name", Value(std::string("Brand"))}, {"count_members", Value(0)}});

    cell.setKit(stored);
    EXPECT_EQ(cell.titleLabel()->text(), "Icons");
    EXPECT_EQ(cell.statsLabel()->text(), "1 users");  // as written, for every count
    EXPECT_FALSE(cell.detailLabel()->isHidden());
    EXPECT_EQ(cell.detailLabel()->text(), "by Ada Studio");
    EXPECT_EQ(textColor(cell.titleLabel()), style::darkTextColor());

    // The second kit has no purchase, so the reused cell must hide the line it filled for the
    // first.
    cell.setKit(plain);
    EXPECT_EQ(cell.statsLabel()->text(), "0 users");
    EXPECT_TRUE(cell.detailLabel()->isHidden());
}

TEST_F(KitCard, FollowsItsKitAndTurnsRedOnASyncError) {
    const auto shown = made("k1", {{"name", Value(std::string("Icons"))}});
    cell.setKit(shown);
    shown->setName("Glyphs");
    shown->setSyncErrorCode(SyncError::Code::permissionDenied);
    main().save();
    // The card catches up with the save only once events are processed. Name and error were saved
    // together, so the colour is checked right after the name has changed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cell.titleLabel()->text() == "Glyphs"; }, 10'000));
    EXPECT_EQ(textColor(cell.titleLabel()), style::errorColor());
}

TEST_F(KitCard, StarTogglesTheFavorite) {
    const auto shown = made("k1", {{"name", Value(std::string("Icons"))}});
    cell.setKit(shown);
    // Kept for comparison: the test asks only that the star's picture changes, not which picture
    // it becomes.
    const QImage plainStar = cell.favoriteButton()->sourceImage();
    QTest::mouseClick(cell.favoriteButton(), Qt::LeftButton);
    // The kit itself changes within the click, while the button's picture may follow later and is
    // waited for.
    EXPECT_TRUE(shown->accessIsFavorite());
    EXPECT_TRUE(QTest::qWaitFor([&] { return cell.favoriteButton()->sourceImage() != plainStar; }, 10'000));
}

TEST_F(KitCard, CoverOfAnEarlierKitNeverShows) {
    const Values withCover{{"name", Value(std::string("Icons"))}};
    const auto first = made("k1", withCover);
    first->setMedia(StringMap{{"cover", "https://example.com/first.png"}});
    const auto second = made("k2", {{"name", Value(std::string("Brand"))}});
    cell.setKit(first);
    // Exactly one request must be held, which also makes front() below valid.
    ASSERT_EQ(covers.pending.size(), 1u);
    cell.setKit(second);
    const QImage placeholder = cell.imageView()->image();
    // Answers the first kit's request while the card already shows the second. Taking the late
    // picture would put the wrong cover on the card, so the placeholder has to stay.
    covers.pending.front().second(ImageResult::success(kitCellSolid(Qt::red)));
    // Delivers anything the completion may have posted, so that a delayed change of picture would
    // be caught as well.
    QCoreApplication::processEvents();
    EXPECT_EQ(cell.imageView()->image(), placeholder);
    EXPECT_EQ(cell.imageView()->imageURL(), std::nullopt);
}

TEST_F(KitCard, SelectionBorderFollowsTheTheme) {
    cell.setKit(made("k1", {{"name", Value(std::string("Icons"))}}));
    EXPECT_EQ(cell.borderView()->borderWidth(), 1);
    EXPECT_EQ(cell.borderView()->borderColor(), style::fillColor());
    cell.setSelected(true, false);
    EXPECT_EQ(cell.borderView()->borderWidth(), 2);
    EXPECT_EQ(cell.borderView()->borderColor(), ThemeManager::shared().current()->primaryColor());

    // The first colour of the set is the one the selected border is expected to take.
    PlimoTheme::ColorSet blue{QColor(20, 90, 240), QColor(10, 60, 200), QColor(200, 210, 250), Qt::white};
    ThemeManager::shared().setCurrent(PlimoTheme(blue, PlimoTheme::ColorSet::grey()));
    // Nothing touches the cell between the theme change and this check, and no events are
    // processed, so the cell has to react to the change by itself and at once.
    EXPECT_EQ(cell.borderView()->borderColor(), QColor(20, 90, 240));
    cell.setSelected(false, false);
    // Without a selection the border returns to the neutral fill colour, whatever the theme.
    EXPECT_EQ(cell.borderView()->borderColor(), style::fillColor());
}

}  // namespace
}  // namespace plimo::app
