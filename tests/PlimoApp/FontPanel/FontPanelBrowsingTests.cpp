// The font panel's browsing: sources, the family list and its stale answers, the
// faces of a family and the rules of checking them, over providers that answer
// from lists.
#include <QLabel>
#include <QTest>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/LoadingOverlay.hpp"
#include "PlimoApp/PUIKit/Toast.hpp"
#include "PlimoApp/PUIKit/VQBorderedButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "tests/PlimoApp/FontPanel/FontPanelTestSupport.hpp"

namespace plimo::app {
namespace {

using testing::FontPanelHost;
using testing::listedFamily;
using testing::ListedFontProvider;

// Opens the panel over two fixed sets of families and checks what it lists, which faces it lets
// the user check and when the add button is enabled. Opening hands the panel a factory that builds
// one ListedFontProvider for the source it asks for and keeps a pointer to it, so a test can later
// hold back answers or make a family unreadable. The flag for deferred answers is read when the
// provider is built, so it has to be set before the web source is first shown. Clicks and row
// reading come from FontPanelHost.
class FontPanelBrowsing : public ::testing::Test, protected FontPanelHost {
protected:
    // Non-owning: the factory hands the provider itself to the panel. An entry appears when the
    // panel first asks for that source, so at() throws for a source not yet shown.
    std::map<std::string, ListedFontProvider*> providers;
    // The order of the faces matters, because the tests check them by row: in Alpha Sans row 0 is
    // Regular, 1 is Bold and 2 is Italic.
    std::vector<FontFamily> installed = {
        listedFamily("Alpha Sans", "file", {"Regular", "Bold", "Italic"}),
        listedFamily("Beta Serif", "file", {"Book", "Bold"}),
        listedFamily("Gamma Mono", "file", {"Regular"}),
    };
    std::vector<FontFamily> catalogue = {
        listedFamily("Nova Round", "google-fonts", {"Light", "Regular"}),
        listedFamily("Alpha Web", "google-fonts", {"Regular"}),
    };
    bool deferWeb = false;

    FontPanel& open(FontPanel::Action action) {
        return present(std::move(action), [this](const std::string& identifier) {
            // The provider copies its list here, so changing catalogue or installed afterwards
            // does not reach it. An identifier other than google-fonts gets the installed
            // families.
            auto provider = std::make_unique<ListedFontProvider>(identifier == "google-fonts" ? catalogue : installed);
            provider->deferred = identifier == "google-fonts" && deferWeb;
            // Taken before the unique_ptr is returned; the move leaves the provider at the same
            // address, so the pointer stays good while its new owner keeps it.
            providers[identifier] = provider.get();
            return provider;
        });
    }
    // The flag tells a text style (true, one face) from plain fonts (false, several faces). The
    // null section is enough here because these tests stop short of pressing the add button.
    FontPanel& openForFonts() { return open(FontPanel::Create{InsertMark::section(nullptr), false}); }
    FontPanel& openForTextStyle() { return open(FontPanel::Create{InsertMark::section(nullptr), true}); }

    void type(const QString& text) { QTest::keyClicks(panel->searchBar().textField(), text); }
    bool addEnabled() const { return panel->createButton()->isEnabled(); }
};

TEST_F(FontPanelBrowsing, OpensOnTheInstalledFamiliesWithTheInstalledSourceMarked) {
    FontPanel& shown = openForFonts();

    EXPECT_EQ(shown.titleLabel()->text(), "Add a Font");
    EXPECT_EQ(shown.createButton()->title(), "Add Font");
    EXPECT_FALSE(addEnabled());
    EXPECT_EQ(rowTitles(), (QStringList{"Alpha Sans", "Beta Serif", "Gamma Mono"}));
    // The bottom border is what marks the current source; the buttons are found by the object name
    // "source-" plus the identifier.
    const auto marked = [&](const char* identifier) {
        return shown.sourceToolbar()
            ->findChild<VQBorderedButton*>(QStringLiteral("source-") + QString::fromLatin1(identifier))
            ->bottomBorder();
    };
    EXPECT_TRUE(marked("file"));
    EXPECT_FALSE(marked("choose"));
    EXPECT_FALSE(marked("google-fonts"));

    type(QStringLiteral("zzz"));
    EXPECT_EQ(placeholder(), "no results");
    // The empty list still has one row, the cell that carries the message, and that cell fills the
    // height of the viewport.
    EXPECT_EQ(model().rowCount(), 1);
    EXPECT_EQ(cellAt(0)->frame().height(), shown.collectionView()->viewport()->height());
}

TEST_F(FontPanelBrowsing, TextStylesTakeOneFaceThatStaysChecked) {
    openForTextStyle();
    openFamily(QStringLiteral("Alpha Sans"));
    ASSERT_EQ(rowTitles(), (QStringList{"Regular", "Bold", "Italic"}));
    EXPECT_FALSE(addEnabled());

    clickRow(0);
    // The second click moves the check rather than adding one, so the result is {1} and not {0,
    // 1}.
    clickRow(1);
    EXPECT_EQ(shownChecks(), std::vector<int>{1});
    clickRow(1);  // the checked face cannot be unchecked

    EXPECT_EQ(shownChecks(), std::vector<int>{1});
    // The second half of the selection holds positions within the family's faces, so 1 stands for
    // Bold.
    EXPECT_EQ(panel->selectedFonts()->second, std::set<int>{1});
    EXPECT_TRUE(addEnabled());
}

TEST_F(FontPanelBrowsing, FontsTakeAnyNumberOfFacesAndTheLastUncheckDisablesAdding) {
    openForFonts();
    openFamily(QStringLiteral("Alpha Sans"));

    clickRow(0);
    clickRow(2);
    EXPECT_EQ(shownChecks(), (std::vector<int>{0, 2}));
    EXPECT_TRUE(addEnabled());
    // Clicking a checked row unchecks it: {0, 2} becomes {2} and then the empty set, which turns
    // the button off.
    clickRow(0);
    clickRow(2);

    EXPECT_TRUE(shownChecks().empty());
    EXPECT_FALSE(addEnabled());
}

TEST_F(FontPanelBrowsing, ChecksSurviveChangeBackToTheirFamilyAndGoWithAnother) {
    openForFonts();
    openFamily(QStringLiteral("Alpha Sans"));
    clickRow(0);
    clickRow(1);

    pressChange();
    EXPECT_EQ(rowTitles(), (QStringList{"Alpha Sans", "Beta Serif", "Gamma Mono"}));
    // The checks are kept while the family list is up, but adding stays off until their family is
    // open again.
    EXPECT_FALSE(addEnabled());
    openFamily(QStringLiteral("Alpha Sans"));
    EXPECT_EQ(shownChecks(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(addEnabled());

    pressChange();
    openFamily(QStringLiteral("Beta Serif"));
    EXPECT_TRUE(shownChecks().empty());
    EXPECT_FALSE(addEnabled());
    clickRow(1);
    EXPECT_EQ(panel->selectedFonts()->first.name, "Beta Serif");
    EXPECT_EQ(panel->selectedFonts()->second, std::set<int>{1});
    pressChange();
    // Alpha Sans had rows 0 and 1 checked before Beta Serif was used; coming back now finds none
    // of them.
    openFamily(QStringLiteral("Alpha Sans"));
    EXPECT_TRUE(shownChecks().empty());
}

TEST_F(FontPanelBrowsing, OnlyTheAnswerToTheLatestQueryOfTheCurrentSourceCounts) {
    // Has to come before the web source is opened, since the factory copies the flag into the
    // provider.
    deferWeb = true;
    openForFonts();
    pressSource("google-fonts");
    ListedFontProvider& web = *providers.at("google-fonts");
    EXPECT_EQ(placeholder(), "loading");
    type(QStringLiteral("a"));
    // One request came from switching the source, with an empty query, and one from typing "a".
    ASSERT_EQ(web.pending.size(), 2U);

    web.answer(1);  // "a", the latest
    EXPECT_EQ(rowTitles(), (QStringList{"Nova Round", "Alpha Web"}));
    web.answer(0);  // "", earlier: dropped
    EXPECT_EQ(rowTitles(), (QStringList{"Nova Round", "Alpha Web"}));

    type(QStringLiteral("lph"));  // three more requests
    pressSource("file");          // the installed fonts answer at once
    // Each key made a request, so pending grew from 2 to 5 and this answers index 4, "alph". Had
    // the panel taken it, the list would show just Alpha Web.
    web.answer(web.pending.size() - 1);

    EXPECT_EQ(panel->providerID(), "file");
    EXPECT_EQ(rowTitles(), (QStringList{"Alpha Sans", "Beta Serif", "Gamma Mono"}));
}

TEST_F(FontPanelBrowsing, SwitchingSourceFromAFamilyEmptiesTheSearch) {
    deferWeb = true;
    openForFonts();
    type(QStringLiteral("Alpha"));
    openFamily(QStringLiteral("Alpha Sans"));

    pressSource("google-fonts");

    EXPECT_TRUE(panel->searchBar().textField()->text().isEmpty());
    EXPECT_EQ(placeholder(), "loading");
    // Nova Round does not hold "Alpha", so both rows can appear only if the request went out
    // without the old search text.
    providers.at("google-fonts")->answer(0);
    EXPECT_EQ(rowTitles(), (QStringList{"Nova Round", "Alpha Web"}));

    // From the family list the typed text stays, and all families come.
    type(QStringLiteral("Nova"));
    pressSource("file");
    EXPECT_EQ(panel->searchBar().textField()->text(), "Nova");
    EXPECT_EQ(rowTitles(), (QStringList{"Alpha Sans", "Beta Serif", "Gamma Mono"}));
}

TEST_F(FontPanelBrowsing, EscapeClosesFromAnEmptySearchAndOtherwiseClearsIt) {
    openForFonts();
    type(QStringLiteral("Beta"));
    ASSERT_EQ(rowTitles(), QStringList{"Beta Serif"});

    // The first Escape finds text and only clears it, which brings the full list back; the second
    // finds the field empty and closes the panel.
    QTest::keyClick(panel->searchBar().textField(), Qt::Key_Escape);
    EXPECT_FALSE(closing());
    EXPECT_TRUE(panel->searchBar().textField()->text().isEmpty());
    EXPECT_EQ(rowTitles(), (QStringList{"Alpha Sans", "Beta Serif", "Gamma Mono"}));

    QTest::keyClick(panel->searchBar().textField(), Qt::Key_Escape);
    EXPECT_TRUE(closing());
}

TEST_F(FontPanelBrowsing, AnUnreadableFamilyShowsAToastAndStaysOnTheList) {
    openForFonts();
    // Possible only after opening, when the provider exists. The family stays listed, but asking
    // for its faces now gives an error.
    providers.at("file")->unreadable.insert("Gamma Mono");

    openFamily(QStringLiteral("Gamma Mono"));

    EXPECT_FALSE(panel->selectedFamily().has_value());
    auto* toast = panel->findChild<Toast*>();
    ASSERT_NE(toast, nullptr);
    // The toast has the panel's own wording, not the message of the provider's error.
    EXPECT_EQ(toast->titleLabel()->text(), "Font file not supported");
}

}  // namespace
}  // namespace plimo::app
