// The drop overlay: its three refusals, the allowed picture and frame, the frame's
// outline at small sizes, clicks passing through it, and its place in a navigator.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <string>

#include <gtest/gtest.h>

#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/DropOverlay.hpp"
#include "tests/PlimoApp/Kits/KitsDashboardFixture.hpp"

namespace plimo::app {
namespace {

class DropOverlayVerdicts : public test::SpaceKitFixture {
protected:
    DropOverlayVerdicts() { overlay.resize(600, 400); }

    // "title | detail", or "allowed" while no text shows.
    std::string shown() const {
        if (overlay.allowed()) {
            return overlay.titleLabel()->isHidden() ? "allowed" : "allowed with texts";
        }
        return (overlay.titleLabel()->text() + " | " + overlay.detailLabel()->text()).toStdString();
    }

    DropOverlay overlay;
};

TEST_F(DropOverlayVerdicts, SaysWhyADropIsRefused) {
    const auto scope = space("s1");
    const auto editable = kit(scope, "k1", "view,edit_content");
    const auto readOnly = kit(scope, "k2", "view");
    const auto revoked = kit(scope, "k3", "view,edit_content", {{"accessStatus", Value(std::string("revoked"))}});
    struct Case {
        const char* name;
        std::shared_ptr<ScopeKit> kit;
        std::string shown;
    };
    const Case cases[] = {
        {"no kit", nullptr, "You can't do that here | Open a Kit then try again"},
        {"no right", readOnly, "YOU DON'T HAVE\nPERMISSION | Ask a kit admin to update\nyour permission for this Kit"},
        {"editable", editable, "allowed"},
        {"revoked after allowed", revoked, "KIT UNAVAILABLE | You do not have access to this Kit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        overlay.configure(c.kit);
        EXPECT_EQ(shown(), c.shown);
    }
    // The frame of the allowed verdict stays behind the later refusal.
    EXPECT_TRUE(overlay.showsBorder());
    EXPECT_FALSE(overlay.imageView()->image().isNull());
}

TEST_F(DropOverlayVerdicts, RefusalLaysOutPictureThenTexts) {
    overlay.showNoKitMessage();
    EXPECT_FALSE(overlay.showsBorder());  // never allowed yet
    const QRect image = overlay.imageView()->geometry();
    EXPECT_EQ(image.size(), QSize(180, 90));
    EXPECT_EQ(image.center().y() + 1, 200 - 60);
    EXPECT_EQ(overlay.titleLabel()->y(), image.bottom() + 1 + 8);
    EXPECT_EQ(overlay.detailLabel()->y(), overlay.titleLabel()->geometry().bottom() + 1 + 2);
    EXPECT_EQ(overlay.titleLabel()->x(), 12);
    EXPECT_EQ(overlay.titleLabel()->width(), 600 - 24);
}

TEST(DropOverlayFrame, KeepsItsOutlineWhenTooSmall) {
    DropOverlay overlay;
    overlay.show();  // a hidden widget hears of its size only when shown
    overlay.resize(39, 39);
    ASSERT_TRUE(overlay.borderRect().has_value());
    EXPECT_EQ(*overlay.borderRect(), QRectF(16, 16, 7, 7));
    overlay.resize(38, 38);  // 6 × 6 inside: the outline stays
    EXPECT_EQ(*overlay.borderRect(), QRectF(16, 16, 7, 7));
    overlay.resize(100, 60);
    EXPECT_EQ(*overlay.borderRect(), QRectF(16, 16, 68, 28));
}

TEST(DropOverlayFrame, ClicksPassThrough) {
    QWidget page;
    page.resize(300, 200);
    auto* button = new QPushButton(QStringLiteral("Below"), &page);
    button->setGeometry(100, 80, 100, 40);
    auto* overlay = new DropOverlay(&page);
    overlay->setGeometry(page.rect());
    overlay->showNoKitMessage();
    overlay->raise();
    page.show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QWidget* target = page.childAt(QPoint(150, 100));
    ASSERT_EQ(target, button);  // the overlay is not hit
    QTest::mouseClick(target, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace plimo::app
