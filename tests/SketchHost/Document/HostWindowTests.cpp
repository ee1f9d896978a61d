// The stand-in host with windows, as a designer uses it: the File and Edit menus
// and their keys, the file dialogs, the question before changes are lost, and
// which document the Edit menu and drops act on.
#include "tools/plimo-sketch-host/HostApplication.hpp"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SketchHost/Document/SketchDocument.hpp"
#include "tests/SketchHost/Document/SketchArchive.hpp"
#include "tests/support/TempDir.hpp"
#include "tools/plimo-sketch-host/DocumentWindow.hpp"
#include "tools/plimo-sketch-host/HostDocument.hpp"

namespace sk {
namespace {

namespace fs = std::filesystem;
using plimo::test::TempDir;

// Handles events until `condition` holds; false after a generous deadline.
template <typename Condition>
bool eventually(Condition condition) {
    // The 30,000 ms are an upper bound: qWaitFor returns as soon as the condition holds, so the
    // long deadline costs time only in a run that fails.
    return QTest::qWaitFor(condition, 30000);
}

// A host with windows and no plug-ins, as `plimo-sketch-host [FILE]` starts.
class HostWindows : public testing::Test {
protected:
    // googletest builds a new fixture for each test, so the archives are written afresh and no
    // test sees another's saves. Both files hold the same sample entries, with 3 layers.
    HostWindows() {
        fs::create_directories(folder / "plugins");
        test::writeArchive(folder / "Card.sketch", test::sampleDocumentEntries());
        test::writeArchive(folder / "Poster.sketch", test::sampleDocumentEntries());
    }
    ~HostWindows() override {
        // Questions and dialogs left open go with their windows.
        host.reset();
    }

    // Builds and starts the host with the given files to open; with none it comes up with one
    // untitled document. The fixture owns the host, and the reference is good until it is reset.
    // EXPECT is used because googletest's ASSERT macros need a function that returns void.
    HostApplication& start(std::vector<std::string> commandLine = {}) {
        HostOptions options;
        // The fixture's own folder, empty unless a test copies a bundle into it before calling
        // start.
        options.pluginsFolder = folder / "plugins";
        options.commandLine = std::move(commandLine);
        host = std::make_unique<HostApplication>(options, "plimo-sketch-host", std::vector<std::string>());
        EXPECT_TRUE(host->start());
        return *host;
    }

    // Brings `document`'s window to the front, as a click on it would.
    static void use(HostDocument& document) {
        // Activation is asynchronous, and Qt matches a window's shortcuts against the active
        // window, so keys sent before the wait ends could miss their menu item.
        document.window().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&document.window()));
    }

    // Compares the whole text, so the ellipsis in Open… has to be the single character. Returns
    // null when nothing matches, and the callers trigger the result without checking it.
    static QAction* menuItem(HostDocument& document, const QString& menu, const QString& item) {
        for (QAction* top : document.window().menuBar()->actions()) {
            if (top->menu() != nullptr && top->text() == menu) {
                for (QAction* entry : top->menu()->actions()) {
                    if (entry->text() == item) {
                        return entry;
                    }
                }
            }
        }
        return nullptr;
    }

    // Waits for the file dialog `name` over `document`'s window, types `path` into
    // it and presses Return.
    static void answerFileDialog(HostDocument& document, const char* name, const fs::path& path) {
        // Runs after the key or menu item that opened the dialog has returned, so the host must
        // open its dialogs without blocking; one run with exec() would hold the test there. A
        // failed ASSERT leaves this helper only, and the calling test goes on.
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(eventually([&] { return (dialog = document.window().findChild<QFileDialog*>(name)) != nullptr; }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        // The object name of the text field in Qt's own file dialog. A native platform dialog has
        // no such child.
        auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(field, nullptr);
        // Emptied first, so the path is not typed onto the end of a suggested name.
        field->clear();
        QTest::keyClicks(field, QString::fromStdString(path.string()));
        QTest::keyClick(field, Qt::Key_Return);
    }

    // Waits for the unsaved-changes question over `window` and clicks `button`.
    static void answerQuestion(DocumentWindow& window, const QString& button) {
        SCOPED_TRACE(button.toStdString());
        QMessageBox* question = nullptr;
        ASSERT_TRUE(eventually(
            [&] { return (question = window.findChild<QMessageBox*>("UnsavedChangesQuestion")) != nullptr; }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(question));
        // windowTitle returns a copy, so removing the mark does not touch the window: the title
        // "Card *" means the question has to mention "Card".
        EXPECT_TRUE(question->text().contains(window.windowTitle().remove(" *")));
        for (QAbstractButton* choice : question->buttons()) {
            if (choice->text() == button) {
                // Returns right after the click. A caller that goes on to ask again must first
                // wait for this question to go.
                QTest::mouseClick(choice, Qt::LeftButton);
                return;
            }
        }
        FAIL() << "no button " << button.toStdString();
    }

    // Adds one layer per call, which the tests count in the saved files, and leaves the document
    // with unsaved changes.
    static void change(HostDocument& document) {
        document.addLayer({{"_class", "rectangle"}, {"name", "Added"}}, std::nullopt);
    }

    // Declared before the host, so the folder is still there while the host is destroyed.
    TempDir folder;
    std::unique_ptr<HostApplication> host;
};

TEST_F(HostWindows, NewSaveCloseAndOpenWorkAsInADesktopTool) {
    HostApplication& app = start();
    // Started without a document: a new one.
    ASSERT_EQ(app.openDocuments().size(), 1u);
    // The same object stays in use through the save: its name goes from Untitled to Flyer, and no
    // second document is made.
    HostDocument& untitled = *app.openDocuments().front();
    EXPECT_TRUE(untitled.untitled());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&untitled.window()));
    EXPECT_EQ(untitled.window().windowTitle(), "Untitled");
    use(untitled);
    change(untitled);
    ASSERT_TRUE(eventually([&] { return untitled.window().windowTitle() == QString("Untitled *"); }));

    // Save asks where, then the window shows the file's name.
    QTest::keyClick(&untitled.window(), Qt::Key_S, Qt::ControlModifier);
    // The name is typed without an extension, and the file is then found as Flyer.sketch.
    answerFileDialog(untitled, "SaveDialog", folder / "Flyer");
    ASSERT_TRUE(eventually([&] { return untitled.window().windowTitle() == QString("Flyer"); }));
    EXPECT_FALSE(untitled.untitled());
    // Read back from disk as a separate document: the new one started empty and got one layer.
    EXPECT_EQ(SketchDocument::open(folder / "Flyer.sketch")->layers().size(), 1u);

    // A second change, saved with the key, goes to the same file without a dialog.
    change(untitled);
    ASSERT_TRUE(eventually([&] { return untitled.window().windowTitle() == QString("Flyer *"); }));
    // The file dialog may have taken the activation, so the window is made active again before the
    // key.
    use(untitled);
    QTest::keyClick(&untitled.window(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(eventually([&] { return untitled.window().windowTitle() == QString("Flyer"); }));
    EXPECT_EQ(SketchDocument::open(folder / "Flyer.sketch")->layers().size(), 2u);

    // Open… another document; opening it again shows the same window.
    use(untitled);
    QTest::keyClick(&untitled.window(), Qt::Key_O, Qt::ControlModifier);
    answerFileDialog(untitled, "OpenDialog", folder / "Card.sketch");
    ASSERT_TRUE(eventually([&] { return app.openDocuments().size() == 2u; }));
    HostDocument& card = *app.openDocuments().back();
    EXPECT_EQ(card.window().windowTitle(), "Card");
    // The path is already open, so the existing document comes back and the count stays at 2.
    EXPECT_EQ(app.openInWindow(folder / "Card.sketch", nullptr), &card);
    EXPECT_EQ(app.openDocuments().size(), 2u);

    // File ▸ New makes "Untitled 2"; Close with nothing changed asks nothing.
    menuItem(card, "File", "New")->trigger();
    ASSERT_EQ(app.openDocuments().size(), 3u);
    // The first untitled document is called Flyer by now, yet its number is not used again.
    EXPECT_EQ(app.openDocuments().back()->name(), "Untitled 2");
    use(card);
    QTest::keyClick(&card.window(), Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(eventually([&] { return app.openDocuments().size() == 2u; }));
    // Of Flyer, Card and Untitled 2, Card has gone and the other two remain, with Flyer still
    // first.
    EXPECT_EQ(app.openDocuments().front()->name(), "Flyer");
}

TEST_F(HostWindows, ClosingAWindowWithChangesAsksFirst) {
    HostApplication& app = start({(folder / "Card.sketch").string()});
    ASSERT_EQ(app.openDocuments().size(), 1u);
    HostDocument* card = app.openDocuments().front();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card->window()));
    EXPECT_EQ(card->window().windowTitle(), "Card");
    use(*card);
    change(*card);
    ASSERT_TRUE(eventually([&] { return card->window().windowTitle() == QString("Card *"); }));

    // Cancel keeps the window and the change.
    card->window().close();
    answerQuestion(card->window(), "Cancel");
    // The next answerQuestion finds its box by the same name, so the cancelled one has to be gone
    // before another is asked for.
    ASSERT_TRUE(
        eventually([&] { return card->window().findChild<QMessageBox*>("UnsavedChangesQuestion") == nullptr; }));
    EXPECT_TRUE(card->window().isVisible());
    ASSERT_EQ(app.openDocuments().size(), 1u);

    // Save writes the change, then the window closes.
    menuItem(*card, "File", "Close")->trigger();
    answerQuestion(card->window(), "Save");
    ASSERT_TRUE(eventually([&] { return app.openDocuments().empty(); }));
    // The sample's 3 layers and the added one.
    EXPECT_EQ(SketchDocument::open(folder / "Card.sketch")->layers().size(), 4u);

    // Don't Save closes and loses the change.
    HostDocument* poster = app.openInWindow(folder / "Poster.sketch", nullptr);
    ASSERT_NE(poster, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&poster->window()));
    change(*poster);
    // Quitting asks the same question as closing the window does.
    app.requestQuit();
    answerQuestion(poster->window(), "Don't Save");
    ASSERT_TRUE(eventually([&] { return app.openDocuments().empty(); }));
    // Still the 3 layers of the sample: the added one never reached the file.
    EXPECT_EQ(SketchDocument::open(folder / "Poster.sketch")->layers().size(), 3u);
}

// The changes a designer makes by hand: renaming a layer in the list and deleting
// the selected ones.
TEST_F(HostWindows, OpenAndSaveAsStartWhereTheUserWorksAndSayWhatTheyDo) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The folder may not exist on a test machine; mkpath also succeeds when it is already there.
    ASSERT_TRUE(QDir().mkpath(documents));
    HostApplication& app = start({(folder / "Card.sketch").string()});
    HostDocument& card = *app.openDocuments().front();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card.window()));
    // Returns the dialog itself, or null after the deadline, which is why the callers assert on
    // it. Like start, it has to use EXPECT because it returns a value.
    const auto dialogFolder = [&](const char* name) {
        QFileDialog* dialog = nullptr;
        EXPECT_TRUE(eventually([&] { return (dialog = card.window().findChild<QFileDialog*>(name)) != nullptr; }));
        return dialog;
    };

    // The first Open… starts in the documents folder, not wherever the program was started.
    use(card);
    menuItem(card, "File", "Open…")->trigger();
    QFileDialog* open = dialogFolder("OpenDialog");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->directory().absolutePath(), QDir(documents).absolutePath());
    EXPECT_EQ(open->windowTitle(), "Open");
    open->reject();
    // A dialog still on its way out would be found again under the same name by the later Open….
    ASSERT_TRUE(eventually([&] { return card.window().findChild<QFileDialog*>("OpenDialog") == nullptr; }));

    // Save As… says so, and where it saved is where the next Open… starts.
    fs::create_directories(folder / "Posters");
    menuItem(card, "File", "Save As…")->trigger();
    QFileDialog* save = dialogFolder("SaveDialog");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->windowTitle(), "Save As");
    // The typed path is absolute, so it leads to Posters wherever the dialog started. That folder
    // was made just before, and the window takes the name of the new file.
    answerFileDialog(card, "SaveDialog", folder / "Posters" / "Card Copy");
    ASSERT_TRUE(eventually([&] { return card.window().windowTitle() == QString("Card Copy"); }));
    menuItem(card, "File", "Open…")->trigger();
    open = dialogFolder("OpenDialog");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->directory().absolutePath(), QString::fromStdString((folder / "Posters").string()));
    // No wait here: the fixture's destructor takes down whatever is still open.
    open->reject();
}

TEST_F(HostWindows, QuittingAsksAboutUnsavedChangesBeforeClosingAnyWindowAndCancelKeepsThemAll) {
    HostApplication& app = start({(folder / "Card.sketch").string()});
    HostDocument* poster = app.openInWindow(folder / "Poster.sketch", nullptr);
    ASSERT_NE(poster, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&poster->window()));
    // With the unchanged Card in front, a host that closed windows as it went would have lost Card
    // before asking about Poster.
    change(*poster);  // the saved Card comes first among the windows
    app.requestQuit();
    answerQuestion(poster->window(), "Cancel");
    ASSERT_TRUE(
        eventually([&] { return poster->window().findChild<QMessageBox*>("UnsavedChangesQuestion") == nullptr; }));
    // Gives a close that is still queued the chance to happen before the windows are counted.
    QApplication::processEvents();
    ASSERT_EQ(app.openDocuments().size(), 2u);
    EXPECT_TRUE(app.openDocuments().front()->window().isVisible());
    EXPECT_TRUE(poster->window().isVisible());

    // Don't Save closes them all.
    app.requestQuit();
    answerQuestion(poster->window(), "Don't Save");
    ASSERT_TRUE(eventually([&] { return app.openDocuments().empty(); }));
}

TEST_F(HostWindows, ARefusedDocumentSaysWhichAndWhyInASentence) {
    plimo::test::writeFile(folder / "junk.sketch", "not a zip");
    HostApplication& app = start();
    HostDocument& untitled = *app.openDocuments().front();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&untitled.window()));
    // The refusal shows at once as a null result. The window passed in becomes the parent of the
    // alert, which is where the search below looks.
    EXPECT_EQ(app.openInWindow(folder / "junk.sketch", &untitled.window()), nullptr);
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(
        eventually([&] { return (alert = untitled.window().findChild<QMessageBox*>("OpenFailedAlert")) != nullptr; }));
    EXPECT_EQ(alert->text(), "The document “junk.sketch” could not be opened.");
    // The short text names the file alone; this one gives its full path and the reason.
    EXPECT_EQ(alert->informativeText().toStdString(), "The document “" + (folder / "junk.sketch").string() +
                                                          "” could not be opened. It is not a design document: the "
                                                          "file is not a zip archive.");
}

TEST_F(HostWindows, LayersAreRenamedInTheListAndDeletedFromTheEditMenu) {
    HostApplication& app = start({(folder / "Card.sketch").string()});
    HostDocument& card = *app.openDocuments().front();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card.window()));
    use(card);
    QTreeWidget& list = card.window().layerList();
    const auto found = list.findItems("Title", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    const QPoint title = list.visualItemRect(found.front()).center();
    // The first click selects the row and the double click then opens its editor, a line edit that
    // the view creates inside its viewport.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, title);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, title);
    QLineEdit* editor = nullptr;
    ASSERT_TRUE(eventually([&] { return (editor = list.viewport()->findChild<QLineEdit*>()) != nullptr; }));
    // Selects the old name, so typing replaces it; Return then commits the edit.
    editor->selectAll();
    QTest::keyClicks(editor, "Headline");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return card.window().windowTitle() == QString("Card *"); }));
    // Looked up by id: a rename changes the name and leaves T1 as it was.
    EXPECT_EQ(card.model().layerJSON("T1")["name"], "Headline");

    // The row is found again by its new name, because the rename may have rebuilt or moved the
    // list's items.
    QTest::mouseClick(
        list.viewport(), Qt::LeftButton, {},
        list.visualItemRect(list.findItems("Headline", Qt::MatchExactly | Qt::MatchRecursive).front()).center());
    // Delete works on the selection, so this has to hold before the menu item is triggered.
    ASSERT_EQ(card.model().selection(), std::vector<std::string>{"T1"});
    menuItem(card, "Edit", "Delete")->trigger();
    // The JSON of an id that is no longer in the document is null.
    EXPECT_TRUE(card.model().layerJSON("T1").is_null());
    EXPECT_TRUE(list.findItems("Headline", Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
}

// Copy, Paste and drops run the plug-ins' actions on the document of the window
// where they happen, whichever was opened last.
TEST_F(HostWindows, EditMenuAndDropsActOnTheWindowUsed) {
    HostApplication& app = start({(folder / "Card.sketch").string()});
    HostDocument* poster = app.openInWindow(folder / "Poster.sketch", nullptr);
    ASSERT_NE(poster, nullptr);
    // Documents are listed in the order they were opened, so Card from the command line is first
    // and Poster, opened last, is not the one used first.
    HostDocument* card = app.openDocuments().front();
    std::vector<std::string> ranOn;
    for (const char* action : {"copy", "paste", "drop"}) {
        // Notes which document is current at the moment the action runs, then reports success
        // through the reply. The action name is captured by value because the loop variable is
        // gone by then.
        app.addAction(action, [&app, &ranOn, action](const std::vector<std::string>&, ActionReply reply) {
            ranOn.push_back(std::string(action) + " " + app.currentDocument()->name());
            reply(ActionOutcome::success(nullptr));
        });
    }
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card->window()));
    use(*card);
    QTest::keyClick(&card->window(), Qt::Key_V, Qt::ControlModifier);
    // Waiting after each step keeps the entries in the order of the gestures, even if an action
    // runs later than the event that asked for it.
    ASSERT_TRUE(eventually([&] { return ranOn.size() == 1u; }));
    menuItem(*card, "Edit", "Copy")->trigger();
    ASSERT_TRUE(eventually([&] { return ranOn.size() == 2u; }));

    QMimeData items;
    items.setData(kItemMimeType, R"([{"id": "I1", "version": 0, "type": "SKETCH_SYMBOL"}])");
    const QPoint at = card->window().rect().center();
    // A drag enters the window before it drops, so both events are sent, as in a real drag.
    QDragEnterEvent enter(at, Qt::CopyAction, &items, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&card->window(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &items, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&card->window(), &drop);
    ASSERT_TRUE(eventually([&] { return ranOn.size() == 3u; }));

    use(*poster);
    QTest::keyClick(&poster->window(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(eventually([&] { return ranOn.size() == 4u; }));
    EXPECT_EQ(ranOn, (std::vector<std::string>{"paste Card", "copy Card", "drop Card", "paste Poster"}));
    EXPECT_EQ(app.currentDocument()->name(), "Poster") << "the window used last is the current one";
}

#ifdef PLIMO_SKETCH_MODULE_PATH
// The plug-in records its bookkeeping in every document it opens (in a process of
// its own: a module starts once per process).
TEST_F(HostWindows, ADocumentOpenedAndNotChangedShowsUnchangedWithThePluginPerProcess) {
    // Three steps up from the module: its file name and two folders come off, which leaves the
    // bundle itself.
    const fs::path bundle = fs::path(PLIMO_SKETCH_MODULE_PATH).parent_path().parent_path().parent_path();
    // Copied before start, so the bundle is in place when the host looks for plug-ins.
    fs::copy(bundle, folder / "plugins" / "Plimo.sketchplugin", fs::copy_options::recursive);
    HostApplication& app = start({(folder / "Card.sketch").string()});
    ASSERT_EQ(app.openDocuments().size(), 1u);
    HostDocument& card = *app.openDocuments().front();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card.window()));
    ASSERT_NE(card.window().findChild<QWidget*>("SKPToolbarWindow"), nullptr) << "the plug-in shows its toolbar";
    // Shows that the plug-in did write to the document; without this, the unchanged title below
    // would prove nothing.
    EXPECT_FALSE(card.model().userInfo("com.plimoapp.plimo").empty()) << "the plug-in recorded its versions";
    // Lets events that are already queued run, so a late change to the title would be seen.
    QTest::qWait(0);
    EXPECT_EQ(card.window().windowTitle(), "Card");
    EXPECT_FALSE(card.model().modified());
}
#endif

}  // namespace
}  // namespace sk
