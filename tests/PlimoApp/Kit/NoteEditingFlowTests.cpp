// A signed-in user edits the demo kit's note and a heading in place: Return on a
// selected note opens its Markdown, Ctrl+B and Ctrl+Shift+U mark it up, Escape
// commits and the stand-in service holds the new text after the push; a double
// click opens a heading, whose Return ends editing; a note cleared goes to the trash.
#include <QAction>
#include <QApplication>
#include <QFont>
#include <QMenuBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <csignal>
#include <string>
#include <gtest/gtest.h>

#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/ItemType.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Session/SessionConfig.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/UI/CollectionViewCells/InlineNoteCell.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSectionPage.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "PlimoApp/UI/Shell/ShellAlert.hpp"
#include "PlimoApp/UI/Shell/TerminationSignals.hpp"
#include "PlimoApp/UI/Shell/VQWindow.hpp"
#include "tests/support/app/AppCloudFlow.hpp"
#include "tests/support/cloud/CloudStandIn.hpp"

namespace plimo::app {
namespace {

class NoteEditingFlow : public testing::AppCloudFlow {
protected:
    NoteEditingFlow() : AppCloudFlow({.signedInDemoUser = true}) {}

    void seedCloud() override {
        cloud_.data().addTextItem(demo_.iconsKitID, 0, cloud_.data().sectionIDs(demo_.iconsKitID, 0).front(), "heading",
                                  "Glyphs");
    }

    void SetUp() override {
        AppCloudFlow::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        openIconsKit();
    }

    // Opens the demo's icon kit (a draft only) on its section: a file, a colour, a
    // note and a heading added here, and waits for its items.
    void openIconsKit() {
        std::shared_ptr<ScopeKit> kit;
        ASSERT_TRUE(waitFor([&] {
            kit = ScopeKit::fetch(demo_.iconsKitID, demo_.spaceID);
            return kit != nullptr;
        }));
        kit_ = qobject_cast<KitController*>(dashboard()->navigate(NavPoint::kit(kit)));
        ASSERT_NE(kit_, nullptr);
        ASSERT_TRUE(waitFor([&] {
            KitSectionPage* shown = page();
            return shown != nullptr && shown->canEdit() && textItem(ItemType::inlineNote) &&
                   textItem(ItemType::heading);
        })) << "the kit's draft arrives with its sync";
        page()->window()->resize(1200, 900);
        QCoreApplication::processEvents();
    }

    KitSectionPage* page() { return dynamic_cast<KitSectionPage*>(kit_->contentPageController()->currentPage()); }

    std::shared_ptr<Item> textItem(ItemType type) {
        for (const std::shared_ptr<Item>& item : page()->items()) {
            if (item->itemType() == type) {
                return item;
            }
        }
        return nullptr;
    }

    // The cell showing `item`, scrolled into view.
    InlineNoteCell* cellOf(const Item& item) {
        const QModelIndex index = page()->indexOf(item);
        page()->grid()->scrollTo(index);
        auto* cells = qobject_cast<CellDelegate*>(page()->grid()->itemDelegate());
        InlineNoteCell* cell = nullptr;
        EXPECT_TRUE(waitFor([&] {
            cell = cells != nullptr ? dynamic_cast<InlineNoteCell*>(cells->cellForIndex(index)) : nullptr;
            return cell != nullptr;
        }));
        return cell;
    }

    // The seeded note with " Mind the gap." typed at its end.
    static constexpr const char* kNoteAsTyped = "Draw new icons on the 24 × 16 grid. Mind the gap.";

    // The seeded note opened with " Mind the gap." typed at its end, still editing;
    // null when it did not open.
    std::shared_ptr<Item> noteBeingTyped() {
        std::shared_ptr<Item> note = textItem(ItemType::inlineNote);
        InlineNoteCell* cell = note ? openAndType(*note, QStringLiteral(" Mind the gap.")) : nullptr;
        return cell != nullptr && cell->isEditingText() ? note : nullptr;
    }

    // The content the current session's store holds for the draft's item `id`.
    static std::string storedContent(const std::string& id) {
        const std::shared_ptr<Item> stored = Item::fetch(id, 0);
        const std::optional<std::string> content = stored ? stored->content() : std::nullopt;
        return content.value_or("(none)");
    }

    // Opens `note` in the active window with Return and types `text` at its end;
    // the note's cell, left editing.
    InlineNoteCell* openAndType(const Item& note, const QString& text) {
        InlineNoteCell* cell = cellOf(note);
        EXPECT_NE(cell, nullptr);
        if (cell == nullptr) {
            return nullptr;
        }
        FlowGridView* grid = page()->grid();
        grid->window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(grid->window()));
        grid->setFocus();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(*cell));
        QTest::keyClick(grid, Qt::Key_Return);
        InlineNoteEditor* editor = cell->editor();
        EXPECT_TRUE(cell->isEditingText() && editor != nullptr);
        if (editor != nullptr) {
            editor->moveCursor(QTextCursor::End);
            QTest::keyClicks(editor, text);
        }
        return cell;
    }

    // The middle of the text of `item`'s cell (below a later heading's band).
    QPoint centreOf(InlineNoteCell& cell) {
        return page()->grid()->itemFrame(cell.index()).topLeft() + cell.contentRect().center();
    }

    // The stand-in's copy of an item: its content, "(missing)" once it is gone.
    std::string serviceText(const std::string& id) {
        const nlohmann::json body = cloud_.data().itemBody(demo_.iconsKitID, 0, id);
        if (!body.is_object()) {
            return "(missing)";
        }
        const nlohmann::json content = body.value("data", nlohmann::json::object()).value("content", nlohmann::json());
        return content.is_string() ? content.get<std::string>() : std::string("(none)");
    }

    KitController* kit_ = nullptr;
};

TEST_F(NoteEditingFlow, ReturnOnANoteEditsItsMarkupAndThePushCarriesIt) {
    const std::shared_ptr<Item> note = textItem(ItemType::inlineNote);
    InlineNoteCell* cell = cellOf(*note);
    ASSERT_NE(cell, nullptr);
    FlowGridView* grid = page()->grid();
    grid->setFocus();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(*cell));
    ASSERT_TRUE(grid->selectionModel()->isSelected(page()->indexOf(*note)));
    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_TRUE(cell->isEditingText()) << "Return on the one selected note opens it";
    InlineNoteEditor* editor = cell->editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Draw new icons on the 24 × 16 grid."));

    QTextCursor cursor(editor->document());
    const int word = static_cast<int>(editor->toPlainText().indexOf(QStringLiteral("icons")));
    cursor.setPosition(word);
    cursor.setPosition(word + 5, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    QTest::keyClick(editor, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    // The item holds the typed text while editing; the row grows for the strip.
    EXPECT_EQ(note->currentContent(), std::optional<std::string>("* Draw new **icons** on the 24 × 16 grid."));
    QTest::keyClick(editor, Qt::Key_Escape);

    EXPECT_FALSE(cell->isEditingText());
    EXPECT_TRUE(grid->hasFocus()) << "the grid takes the keys back";
    EXPECT_EQ(note->content(), std::optional<std::string>("* Draw new **icons** on the 24 × 16 grid."));
    EXPECT_TRUE(waitFor([&] { return serviceText(note->id()) == "* Draw new **icons** on the 24 × 16 grid."; }))
        << serviceText(note->id());

    // At rest the Markdown shows as formatting: a list item with the word in bold.
    const QTextDocument* shown = cell->textDocument();
    ASSERT_NE(shown, nullptr);
    const QString plain = shown->toPlainText();
    EXPECT_EQ(plain, QStringLiteral("• Draw new icons on the 24 × 16 grid.")) << plain.toStdString();
    const auto weightOf = [&](const QString& word) {
        const int position = static_cast<int>(plain.indexOf(word));
        const QTextBlock block = shown->findBlock(position);
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            if (fragment.fragment().contains(position)) {
                return fragment.fragment().charFormat().fontWeight();
            }
        }
        return -1;
    };
    EXPECT_EQ(weightOf(QStringLiteral("icons")), QFont::Bold);
    EXPECT_EQ(weightOf(QStringLiteral("Draw")), QFont::Normal);
}

// Quitting while a note is open keeps what was typed: the edit ends first, so the
// text is stored (and the question about unsynced changes sees it) and pushed.
TEST_F(NoteEditingFlow, QuittingWhileANoteIsOpenKeepsWhatWasTyped) {
    const std::shared_ptr<Item> note = textItem(ItemType::inlineNote);
    InlineNoteCell* cell = openAndType(*note, QStringLiteral(" Mind the gap."));
    ASSERT_TRUE(cell != nullptr && cell->isEditingText());
    const std::string typed = kNoteAsTyped;

    EXPECT_FALSE(delegate_->shouldTerminate()) << "the typed text is not on the service yet";
    EXPECT_FALSE(cell->isEditingText());
    EXPECT_EQ(note->content(), std::optional<std::string>(typed));

    // The question about unsynced changes offers "Finish Syncing" first: Return keeps
    // the app running while the push goes on.
    auto* question = windowController().window()->findChild<AlertController*>(ShellAlert::kObjectName);
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(waitFor([&] { return question->isVisible(); }));
    const int highlighted = question->activeActionIndex();
    ASSERT_GE(highlighted, 0);
    EXPECT_EQ(question->actions()[std::size_t(highlighted)]->title, QStringLiteral("Finish Syncing"));
    QTest::keyClick(question, Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return serviceText(note->id()) == typed; })) << serviceText(note->id());
}

// Logging out while a note is open keeps what was typed: the edit ends and is stored
// before the session closes; the user's store keeps it, and the sync after the next
// sign-in sends it.
TEST_F(NoteEditingFlow, LoggingOutWhileANoteIsOpenKeepsWhatWasTyped) {
    const std::shared_ptr<Item> note = noteBeingTyped();
    ASSERT_NE(note, nullptr);
    const std::string noteID = note->id();
    const std::string typed = kNoteAsTyped;

    auto* logOut = delegate_->menuBar()->findChild<QAction*>(QStringLiteral("logoutAction"));
    ASSERT_NE(logOut, nullptr);
    logOut->trigger();
    ASSERT_NE(login(), nullptr) << "Log Out asks nothing";
    EXPECT_EQ(Session::current(), nullptr);

    logInAndSync(QString::fromLatin1(kDemoEmail), QString::fromLatin1(kDemoPassword));
    EXPECT_TRUE(waitFor([&] { return serviceText(noteID) == typed; })) << serviceText(noteID);
    EXPECT_EQ(storedContent(noteID), typed);
}

// A termination signal (a desktop session ending, `kill`) while a note is open ends
// the program without the question about unsynced changes, and stores what was typed
// for the next start. Its own process: the signal handlers stay, and the event loop
// has run its course.
class NoteEditingExit : public NoteEditingFlow {};

TEST_F(NoteEditingExit, ATerminationSignalStoresAnOpenNoteAndQuitsWithoutAsking) {
    const std::shared_ptr<Item> note = noteBeingTyped();
    ASSERT_NE(note, nullptr);
    const std::string noteID = note->id();
    const std::string typed = kNoteAsTyped;

    quitOnTerminationSignals();
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    // Held by the question, the loop would run on: it ends after the deadline instead.
    QTimer::singleShot(testing::kFlowDeadlineMilliseconds, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QApplication::exec(), 0) << "the program ended without asking";
    EXPECT_EQ(Session::current(), nullptr);

    // The next start opens the remembered user's library, which holds the text.
    const std::optional<SessionConfig> remembered = SessionConfig::lastUsed();
    ASSERT_TRUE(remembered.has_value());
    ASSERT_NE(Session::setCurrent(*remembered), nullptr);
    EXPECT_EQ(storedContent(noteID), typed);
}

TEST_F(NoteEditingFlow, ADoubleClickOpensAHeadingAndReturnEndsIt) {
    const std::shared_ptr<Item> heading = textItem(ItemType::heading);
    InlineNoteCell* cell = cellOf(*heading);
    ASSERT_NE(cell, nullptr);
    QTest::mouseClick(page()->grid()->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(*cell));
    QTest::mouseDClick(page()->grid()->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(*cell));
    ASSERT_TRUE(cell->isEditingText());
    InlineNoteEditor* editor = cell->editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->formattingNote(), nullptr) << "only a note shows the formatting strip";
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("  Glyphs   and   marks "));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(cell->isEditingText()) << "a heading is one line";
    EXPECT_EQ(heading->content(), std::optional<std::string>("Glyphs and marks"))
        << "trimmed, its runs of spaces single";
    EXPECT_EQ(cell->textDocument()->toPlainText(), QStringLiteral("Glyphs and marks"))
        << "the cell shows what was stored, not what was typed";
    EXPECT_TRUE(waitFor([&] { return serviceText(heading->id()) == "Glyphs and marks"; }))
        << serviceText(heading->id());
}

TEST_F(NoteEditingFlow, ANoteLeftEmptyGoesToTheTrash) {
    const std::shared_ptr<Item> note = textItem(ItemType::inlineNote);
    const std::string id = note->id();
    ASSERT_TRUE(page()->beginEditing(page()->indexOf(*note), true));
    InlineNoteCell* cell = cellOf(*note);
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->editor(), nullptr);
    EXPECT_EQ(cell->editor()->textCursor().selectedText(), cell->editor()->toPlainText()) << "all selected";
    QTest::keyClick(cell->editor(), Qt::Key_Delete);
    QTest::keyClick(cell->editor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(waitFor([&] { return !page()->indexOf(*note).isValid(); })) << "the row leaves the section";
    EXPECT_TRUE(waitFor([&] {
        const nlohmann::json body = cloud_.data().itemBody(demo_.iconsKitID, 0, id);
        return body.is_object() && body.value("status", std::string()) == "trashed";
    })) << cloud_.data().itemBody(demo_.iconsKitID, 0, id).dump();
}

}  // namespace
}  // namespace plimo::app
