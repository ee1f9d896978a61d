// The member rows' e-mail actions, the engaged background and the header's columns.
#include <QApplication>
#include <QClipboard>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlimoCore/Utilities/Browser.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/UI/CollectionViewCells/MemberListCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/MemberListHeader.hpp"

namespace plimo::app {
namespace {

// Records what would have been opened, for the length of a test.
class OpenedAddresses {
public:
    // The opener holds a pointer to this object, so it must be put back before the object goes,
    // which the destructor does. Returning true reports each address as opened, which lets
    // openEmail() succeed without starting a program.
    OpenedAddresses() {
        previous_ = Browser::setOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    ~OpenedAddresses() { Browser::setOpener(previous_); }
    std::vector<std::string> opened;

private:
    Browser::Opener previous_;
};

TEST(MemberEmail, MailtoTakesOnlyAPlainAddress) {
    struct Case {
        const char* email;
        const char* url;  // "" when nothing opens
    };
    const Case cases[] = {
        {"ada@example.com", "mailto:ada@example.com"},
        {"  ada@example.com \n", "mailto:ada@example.com"},
        {"ada+work@example.com", "mailto:ada+work@example.com"},
        {"", ""},
        {"   ", ""},
        {"ada.example.com", ""},             // no "@"
        {"ada@example.com?subject=hi", ""},  // parameters
        {"ada@example.com&cc=eve@example.com", ""},
        {"ada@example.com\nbcc: eve@example.com", ""},  // a line break inside
        {"ada@example.com#frag", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email);
        // A new recorder for each case, so addresses don't carry over from the one before.
        OpenedAddresses browser;
        const bool opened = MemberListCell::openEmail(QString::fromUtf8(c.email));
        // The result and the recorded addresses must agree: a refused address returns false and
        // also never reaches the opener.
        EXPECT_EQ(opened, std::string(c.url) != "");
        EXPECT_EQ(browser.opened,
                  std::string(c.url).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.url});
    }
}

TEST(MemberEmail, CopiesTheTrimmedAddressOnly) {
    // A known text on the clipboard shows whether the refused copy left it alone.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    EXPECT_FALSE(MemberListCell::copyEmail(QStringLiteral(" \t ")));
    EXPECT_EQ(QApplication::clipboard()->text(), "before");  // a blank address writes nothing
    EXPECT_TRUE(MemberListCell::copyEmail(QStringLiteral("  ada@example.com ")));
    EXPECT_EQ(QApplication::clipboard()->text(), "ada@example.com");
}

TEST(MemberRow, EngagedBackgroundAndHeaderColumns) {
    EXPECT_EQ(MemberListCell::background(true), style::lightFillColor());
    EXPECT_EQ(MemberListCell::background(false), QColor(Qt::white));
    // The widths add up to the header: 12 + 250 + 46 + 150 + 12 = 470. QRect::right() is the last
    // pixel inside, so the name column ends at 12 + 250 − 1 = 261, the role column starts at 308,
    // and the gap is 308 − 261 − 1 = 46.
    const QRect header(0, 0, 470, 24);
    const QRect name = MemberListHeader::nameColumn(header);
    const QRect role = MemberListHeader::roleColumn(header);
    EXPECT_EQ(name.left(), 12);
    EXPECT_EQ(role.right(), 470 - 12 - 1);
    EXPECT_EQ(role.left() - name.right() - 1, 46);
    EXPECT_EQ(name.width(), 250);  // (470 − 24 − 46) / 1.6
    EXPECT_EQ(role.width(), 150);  // 0.6 of the name column
}

}  // namespace
}  // namespace plimo::app
