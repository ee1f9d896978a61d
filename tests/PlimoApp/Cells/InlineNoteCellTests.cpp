/*
 * Exercises note and heading cells in a live grid, from opening the editor through typing to the
 * committed item. Typed text goes from the editor to the cell, from there to the page delegate,
 * which stores it as editing content, and it becomes the item's content only when the end of
 * editing is reported. At rest the cell paints a text document built from the Markdown, while the
 * editor shows the Markdown itself. The fixture swaps the process-wide link opener for one that
 * records addresses, and puts the old one back at the end.
 */
#include <chrono>

#include <QMenu>
#include <QStandardItemModel>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Utilities/Browser.hpp"
#include "PlimoApp/Extensions/SyncedLinks.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/UI/CollectionViewCells/InlineNoteCell.hpp"
#include "tests/PlimoApp/Cells/CellGridFixture.hpp"
#include "tests/support/KitFixture.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

// At 460 points in a grid 480 wide, only one item fits on a line, so the rows stack. The height
// can be changed, but the grid notices only at its next layout.
class NoteRows : public FlowGridLayoutSource {
public:
    QSize itemSize(const QModelIndex&, int) const override { return {460, height}; }
    int height = 120;
};

// Does what the section page does with the cell's reports: keeps the typed text
// as editing content and commits it when editing ends.
class NotePage : public QObject, public InlineNoteCellDelegate {
public:
    void inlineNoteCellDidBeginEditing(InlineNoteCell&) override { ++began; }
    // The report carries the whole text, not the last change, so each one simply replaces the
    // editing content before it.
    void inlineNoteCellDidChangeText(InlineNoteCell& cell, const QString& text) override {
        reported = text;
        cell.item()->setEditingContent(text.toStdString());
    }
    void inlineNoteCellDidEndEditing(InlineNoteCell& cell) override {
        ++ended;
        (void)cell.item()->commitEditingContent();
    }
    // Titles are collected here because the menu is already filled at this point but not yet on
    // screen.
    void inlineNoteCellWillShowMenu(InlineNoteCell&, QMenu& menu) override {
        for (QAction* action : menu.actions()) {
            menuTitles << action->text();
        }
    }
    int began = 0;
    int ended = 0;
    QString reported;
    QStringList menuTitles;
};

class NoteGrid : public testing::CellGridFixture<InlineNoteCell, NoteRows> {
protected:
    NoteGrid() {
        // The callback reads the fixture's items at the time a row is bound, so a test may replace
        // them through show() and get the new ones.
        cells->setConfigure([this](CollectionCell& cell, const QModelIndex& index) {
            auto& note = static_cast<InlineNoteCell&>(cell);
            note.setDelegate(&page);
            note.configure(items[index.row()], canEdit);
        });
        grid.resize(480, 400);
        grid.show();
        // Returning true tells the caller that the address was opened, without starting a browser.
        previousOpener = Browser::setOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    // The recording opener captures this fixture, so leaving it installed would let a later call
    // reach a destroyed object.
    ~NoteGrid() override { Browser::setOpener(previousOpener); }

    std::shared_ptr<Item> textItem(const std::string& id, ItemType type, const std::string& text) {
        std::shared_ptr<Item> item = makeItem(*draft, id, type);
        item->setContent(text);
        return item;
    }
    // The first call puts both anchor and caret at the start, and the second moves only the caret.
    // For "plain word", start 6 and length 4 select "word".
    void select(InlineNoteEditor& editor, int start, int length) {
        QTextCursor cursor(editor.document());
        cursor.setPosition(start);
        cursor.setPosition(start + length, QTextCursor::KeepAnchor);
        editor.setTextCursor(cursor);
    }

    NotePage page;
    std::vector<std::string> opened;
    Browser::Opener previousOpener;
};

TEST_F(NoteGrid, MarkupTypedWithCommandsIsReportedAndCommittedAtEscape) {
    std::shared_ptr<Item> note = textItem("note", ItemType::inlineNote, "plain word");
    show({note});
    InlineNoteCell& shown = cell(0);
    ASSERT_TRUE(shown.beginEditing(false));
    InlineNoteEditor* editor = shown.editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(shown.isEditingText());
    EXPECT_EQ(page.began, 1);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("plain word"));
    // "plain word" has ten characters, so position 10 lies behind the last one.
    EXPECT_EQ(editor->textCursor().position(), 10) << "the caret starts at the end";
    ASSERT_NE(editor->formattingNote(), nullptr);
    EXPECT_TRUE(editor->formattingNote()->isVisible());

    select(*editor, 6, 4);
    QTest::keyClick(editor, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("plain **word**"));
    // The selection stays on the word inside the new marks, so a further command would apply to
    // the same text.
    EXPECT_EQ(editor->textCursor().selectedText(), QStringLiteral("word"));
    QTest::keyClick(editor, Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    // The list command marks the whole line, so its star lands at the start although only "word"
    // was selected.
    EXPECT_EQ(page.reported, QStringLiteral("* plain **word**"));
    // Return in a note is a new line, not the end.
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    // The caret was moved to the end first, since Return would otherwise replace any text still
    // selected.
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("* next"));
    EXPECT_TRUE(shown.isEditingText());
    QTest::keyClick(editor, Qt::Key_Escape);

    EXPECT_FALSE(shown.isEditingText());
    EXPECT_EQ(page.ended, 1);
    // Escape keeps the typed text: the cell reports the end, and the page then commits the editing
    // content to the item.
    EXPECT_EQ(note->content(), std::optional<std::string>("* plain **word**\n* next"));
    ASSERT_NE(shown.textDocument(), nullptr);
    EXPECT_FALSE(shown.textDocument()->toPlainText().startsWith(QStringLiteral("* ")))
        << shown.textDocument()->toPlainText().toStdString() << "at rest the Markdown shows as formatting";
}

TEST_F(NoteGrid, TheEditorFollowsItsRowWhenTheRowGrows) {
    show({textItem("note", ItemType::inlineNote, "one\ntwo\nthree")});
    InlineNoteCell& shown = cell(0);
    ASSERT_TRUE(shown.beginEditing(false));
    ASSERT_NE(shown.editor(), nullptr);
    EXPECT_EQ(shown.editor()->height(), 120);
    // The page makes room for the formatting strip: the row grows under the editor.
    source.height = 200;
    // Changing the height field alone moves nothing. This layout pass hands the new size to the
    // row, and the open editor has to follow it.
    grid.relayout();
    EXPECT_EQ(shown.editor()->height(), 200);
    EXPECT_EQ(shown.editor()->geometry().top(), grid.visualRect(grid.model()->index(0, 0)).top());
}

// The text sits the text system's padding in from the cell's sides, at rest and in
// the editor laid over the whole cell alike: it clears the selection border and
// does not jump when editing begins.
TEST_F(NoteGrid, TheTextKeepsItsInsetAtRestAndWhileEditing) {
    show({textItem("note", ItemType::inlineNote, "Wide margins")});
    InlineNoteCell& shown = cell(0);
    const QRect row = grid.visualRect(model.index(0, 0));
    // The first column from the cell's left with dark text in the row's first line.
    const auto firstInk = [&] {
        // The grab renders the viewport with its child widgets, so the same probe sees the painted
        // text at rest and the editor's text later.
        const QImage image = grid.viewport()->grab().toImage();
        // Columns form the outer loop, so the first hit is the leftmost dark pixel in any of the
        // 16 lines. With nothing dark the result is -1, which fails the inset check below.
        for (int x = row.left(); x < row.right(); ++x) {
            for (int y = row.top(); y < row.top() + 16; ++y) {
                if (image.pixelColor(x, y).lightness() < 128) {
                    return x - row.left();
                }
            }
        }
        return -1;
    };
    const int atRest = firstInk();
    EXPECT_GE(atRest, InlineNoteCell::kTextInset);
    ASSERT_TRUE(shown.beginEditing(false));
    ASSERT_NE(shown.editor(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.editor()->geometry(), row) << "the editor covers the cell";
    // One pixel of difference is allowed, as the text is drawn by two different routes.
    EXPECT_NEAR(firstInk(), atRest, 1);
}

TEST_F(NoteGrid, ALongNoteAtRestWrapsInsideItsInsets) {
    QString words;
    for (int i = 0; i < 120; ++i) {
        words += QStringLiteral("ab ");
    }
    show({textItem("note", ItemType::inlineNote, words.toStdString())});
    const QTextDocument* shown = cell(0).textDocument();
    ASSERT_NE(shown, nullptr);
    // Laid out wider than the room between the insets, its lines' ends are cut off.
    const int room = grid.visualRect(model.index(0, 0)).width() - 2 * InlineNoteCell::kTextInset;
    // An unset text width is -1 in Qt and would pass this check. The ideal width then covers it:
    // unwrapped, the 120 words form a single line far wider than the room.
    EXPECT_LE(shown->textWidth(), room);
    EXPECT_LE(shown->idealWidth(), room);
}

TEST_F(NoteGrid, ReturnEndsAHeadingAndCtrlReturnEndsANote) {
    struct Case {
        const char* name;
        ItemType type;
        Qt::KeyboardModifiers modifiers;
        bool ends;
    };
    const Case cases[] = {
        {"Return in a heading", ItemType::heading, Qt::NoModifier, true},
        {"Return in a note", ItemType::inlineNote, Qt::NoModifier, false},
        {"Ctrl+Return in a note", ItemType::inlineNote, Qt::ControlModifier, true},
        {"Ctrl+Return in a heading", ItemType::heading, Qt::ControlModifier, true},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case shows a fresh item with its own id, so the text committed by one case cannot
        // affect the next.
        show({textItem("text" + std::to_string(made++), c.type, "Colours")});
        InlineNoteCell& shown = cell(0);
        ASSERT_TRUE(shown.beginEditing(false));
        QTest::keyClick(shown.editor(), Qt::Key_Return, c.modifiers);
        EXPECT_EQ(!shown.isEditingText(), c.ends);
        // In three of the cases editing is already over here, so a second call has to be harmless.
        // In the remaining one it closes the editor before the next round.
        shown.endEditing();
        EXPECT_FALSE(shown.isEditingText());
    }
}

TEST_F(NoteGrid, SelectAllReplacesTheTextAndAClearedNoteGoesToTheTrash) {
    std::shared_ptr<Item> note = textItem("note", ItemType::inlineNote, "Old text");
    show({note});
    InlineNoteCell& shown = cell(0);
    // Passing true selects the whole text, so a single Delete clears it. The commit that follows
    // finds blank text and trashes the item instead of storing an empty note.
    ASSERT_TRUE(shown.beginEditing(true));
    EXPECT_EQ(shown.editor()->textCursor().selectedText(), QStringLiteral("Old text"));
    QTest::keyClick(shown.editor(), Qt::Key_Delete);
    QTest::keyClick(shown.editor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(note->trashStatus(), TrashStatus::trashed) << "blank text moves the note to the trash";
}

TEST_F(NoteGrid, LinksOpenAtRestOnlyForWebAddresses) {
    std::shared_ptr<Item> note = textItem("note", ItemType::inlineNote, "https://plimo.example/docs");
    show({note});
    InlineNoteCell& shown = cell(0);
    // The link fills the note's first line, and 20 points in and 6 down lies on its text.
    const QPoint onLink = grid.visualRect(model.index(0, 0)).topLeft() + QPoint(20, 6);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, onLink);
    EXPECT_EQ(opened, std::vector<std::string>{"https://plimo.example/docs"});

    // While editing, a click places the caret and opens nothing.
    ASSERT_TRUE(shown.beginEditing(false));
    QTest::mouseClick(shown.editor()->viewport(), Qt::LeftButton, {}, QPoint(20, 6));
    // The count is still the one from the click at rest.
    EXPECT_EQ(opened.size(), 1u);

    const struct {
        const char* url;
        bool opens;
    } schemes[] = {
        {"https://plimo.example", true}, {"http://plimo.example", true}, {"mailto:team@plimo.example", true},
        {"file:///etc/passwd", false},   {"javascript:alert(1)", false}, {"smb://server/share", false},
    };
    for (const auto& scheme : schemes) {
        SCOPED_TRACE(scheme.url);
        // The result says whether the address was passed on. Web and mail schemes are, while
        // files, scripts and network shares are refused, since note text can arrive through sync.
        EXPECT_EQ(openSyncedLink(QUrl(QString::fromUtf8(scheme.url))), scheme.opens);
    }
}

TEST_F(NoteGrid, ANoteAtRestShowsItsEmphasisInItalics) {
    show({textItem("note", ItemType::inlineNote, "Use *thin* strokes, **never** _heavy_ ones")});
    const QTextDocument* shown = cell(0).textDocument();
    ASSERT_NE(shown, nullptr);
    const QString plain = shown->toPlainText();
    EXPECT_EQ(plain, QStringLiteral("Use thin strokes, never heavy ones"));
    const auto formatOf = [&](const QString& word) {
        QTextCursor cursor(const_cast<QTextDocument*>(shown));
        // A cursor reports the format of the character before it, so it has to stand one past the
        // word's first letter. "thin" begins at 4, and the cursor goes to 5.
        cursor.setPosition(static_cast<int>(plain.indexOf(word)) + 1);
        return cursor.charFormat();
    };
    EXPECT_TRUE(formatOf(QStringLiteral("thin")).fontItalic());
    EXPECT_TRUE(formatOf(QStringLiteral("heavy")).fontItalic());
    EXPECT_FALSE(formatOf(QStringLiteral("never")).fontItalic());
    EXPECT_EQ(formatOf(QStringLiteral("never")).fontWeight(), QFont::Bold);
    EXPECT_FALSE(formatOf(QStringLiteral("strokes")).fontItalic());
}

// Text changed outside editing (the service's record, a paste) reaches the cell
// at rest formatted from the new Markdown, not from the text it replaced.
TEST_F(NoteGrid, ANoteAtRestShowsContentChangedOutsideEditing) {
    std::shared_ptr<Item> note = textItem("note", ItemType::inlineNote, "Use the *old* mark");
    // Saving first makes the later change an update to a stored note, not part of its creation.
    main().save();
    show({note});
    ASSERT_NE(cell(0).textDocument(), nullptr);
    EXPECT_EQ(cell(0).textDocument()->toPlainText(), QStringLiteral("Use the old mark"));

    note->setContent("Use the **new** mark");
    // The change is announced when pending changes are processed, and the event loop then delivers
    // whatever was queued for the cell.
    main().processPendingChanges();
    QCoreApplication::processEvents();
    const QTextDocument* shown = cell(0).textDocument();
    ASSERT_NE(shown, nullptr);
    const QString plain = shown->toPlainText();
    EXPECT_EQ(plain, QStringLiteral("Use the new mark"));
    // "new" stands at position 8, just where the italic "old" stood, so formatting left from the
    // replaced text would show up here as italics.
    QTextCursor cursor(const_cast<QTextDocument*>(shown));
    cursor.setPosition(static_cast<int>(plain.indexOf(QStringLiteral("new"))) + 1);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
    EXPECT_FALSE(cursor.charFormat().fontItalic());
}

TEST_F(NoteGrid, LaterHeadingsKeepABandThatOnlyClearsTheSelection) {
    show({textItem("first", ItemType::heading, "First"), textItem("second", ItemType::heading, "Second")});
    EXPECT_EQ(cell(0).contentRect().top(), 0);
    EXPECT_EQ(cell(1).contentRect().top(), InlineNoteCell::kHeadingBand);
    // Another row is selected first, so the click has something to clear. The empty selection
    // afterwards also shows that the band does not select its own heading.
    grid.selectionModel()->select(model.index(0, 0), QItemSelectionModel::ClearAndSelect);
    const QPoint inBand = grid.visualRect(model.index(1, 0)).topLeft() + QPoint(30, 10);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, inBand);
    EXPECT_FALSE(grid.selectionModel()->hasSelection());
}

TEST_F(NoteGrid, TheEditingMenuOffersCutCopyPaste) {
    show({textItem("note", ItemType::inlineNote, "Text")});
    InlineNoteCell& shown = cell(0);
    ASSERT_TRUE(shown.beginEditing(false));
    shown.showEditorMenu(shown.editor()->mapToGlobal(QPoint(5, 5)));
    EXPECT_EQ(page.menuTitles, (QStringList{QStringLiteral("Cut"), QStringLiteral("Copy"), QStringLiteral("Paste")}));
    // The menu stays open after the call returns, so it is closed here and does not outlast the
    // test.
    for (QMenu* menu : shown.editor()->findChildren<QMenu*>()) {
        menu->close();
    }
}

TEST_F(NoteGrid, ARowLeavingWhileEditedKeepsWhatWasTyped) {
    std::shared_ptr<Item> note = textItem("note", ItemType::inlineNote, "Draft");
    show({note});
    InlineNoteCell& shown = cell(0);
    ASSERT_TRUE(shown.beginEditing(false));
    QTest::keyClicks(shown.editor(), QStringLiteral(" two"));
    // Showing another item takes the edited row away without any key press, so the cell itself
    // must end the editing and report it while it still holds the old item.
    show({textItem("other", ItemType::heading, "Other")});
    EXPECT_EQ(page.ended, 1);
    EXPECT_EQ(note->content(), std::optional<std::string>("Draft two"));
}

TEST_F(NoteGrid, TypingKeepsWhatASyncOfTheNoteLeavesAndCommitsAtEscape) {
    std::shared_ptr<Item> note = textItem("note", ItemType::inlineNote, "Draft");
    // The note is saved before editing because the background context looks it up by its id.
    main().save();
    show({note});
    InlineNoteCell& shown = cell(0);
    ASSERT_TRUE(shown.beginEditing(false));
    QTest::keyClicks(shown.editor(), QStringLiteral(" two"));

    // A sync pull marks the note synced between the last key and Escape.
    const ObjectID id = note->objectID();
    // The wait makes sure the background save is finished before the main queue is drained for it.
    background().performAndWait([&] {
        auto copy = background().existingObject(id);
        ASSERT_TRUE(copy);
        copy->setValue("lastSync", at(60));
        EXPECT_EQ(stack->saveBackgroundContext(), std::nullopt);
    });
    // The synced date reaches the main context's note through the main queue, so the loop runs
    // until it is visible there, for 30 seconds at most.
    ASSERT_TRUE(drainMainQueueUntil([&] { return note->lastSync().has_value(); }, std::chrono::seconds(30)));

    // No key between the sync and Escape: the commit has only what was kept.
    QTest::keyClick(shown.editor(), Qt::Key_Escape);
    EXPECT_EQ(page.ended, 1);
    EXPECT_EQ(note->content(), std::optional<std::string>("Draft two"));
}

}  // namespace
}  // namespace plimo::app
