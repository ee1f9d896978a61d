// The stand-in design tool: opens documents, loads the plug-ins of its plug-in
// folder and runs actions, from its command line or, in scripted mode, one per
// line of standard input with one JSON answer line each:
//   {"ok": true, "action": <name>, "result": <value>}
//   {"ok": false, "action": <name>, "error": {"code", "title", "message"}}
// and {"event": ...} lines for later outcomes. Actions run one after another; an
// action that answers later holds the next one back.
//
// With windows it behaves as a desktop design tool does: each document window has
// File (New, Open…, Close, Save, Save As…) and Edit (Copy, Paste) menus that act on
// that window's document, and closing a window whose document has unsaved changes
// (or quitting) first asks whether to save them. The current document, which
// plug-ins and scripted actions work on, is the one of the window last used, else
// the one opened last.
//
// Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "SketchHost/API/HostAPI.hpp"

class QLibrary;
class QMenu;
class QMessageBox;
class QMenuBar;
class QSocketNotifier;
class QTemporaryDir;
class QWidget;

namespace sk {

class DocumentWindow;
class HostDocument;

struct HostOptions {
    std::filesystem::path pluginsFolder;
    int supportVersion = 52;
    bool scripted = false;
    bool headless = false;
    std::vector<std::string> commandLine;  // [FILE] [ACTION ARGS]...
};

// Exit statuses of the program.
inline constexpr int kExitFailedAction = 1;
inline constexpr int kExitRefusedDocument = 2;

// The question asked before the unsaved changes of the document `name` are lost:
// Save (the default), Don't Save and Cancel (Escape), as a sheet over `window`.
QMessageBox* makeUnsavedChangesQuestion(const QString& name, QWidget* window);

class HostApplication : public QObject, public HostAPI, public PluginCommand {
    Q_OBJECT
public:
    HostApplication(HostOptions options, std::string program, std::vector<std::string> arguments);
    // Stops the plug-ins before the documents go, whether or not the program ran.
    ~HostApplication() override;

    // Loads the plug-ins, then opens the file and queues the actions of the command
    // line (or starts reading standard input, or, with windows and no file, opens a
    // new document). Returns false when the program is to end at once with
    // exitStatus().
    bool start();
    int exitStatus() const { return exitStatus_; }

    // Runs one action line (name and arguments) after the ones queued; with
    // `target`, on that window's document (skipped when the window closed first).
    void enqueue(std::vector<std::string> words, DocumentWindow* target = nullptr);

    // The open documents, in the order they were opened.
    std::vector<HostDocument*> openDocuments() const;
    // The document shown in `window`; none for another window.
    HostDocument* documentOf(const QWidget* window) const;

    // File ▸ New: an untitled document in a window of its own.
    HostDocument* newDocument();
    // File ▸ Open…: asks for a document and opens it (or shows its window when it
    // is open already); a refused one is explained in an alert over `parent`.
    void chooseDocumentToOpen(QWidget* parent);
    // Opens `file` in a window, or shows its window when it is open already; an
    // alert over `parent` says why a refused one was not opened.
    HostDocument* openInWindow(const std::filesystem::path& file, QWidget* parent);
    // File ▸ Save (asking where for an untitled document) and Save As… (always
    // asking); `done` hears whether the document was saved. A failure is explained
    // in an alert over the window.
    void saveDocument(HostDocument& document, bool askWhere, std::function<void(bool saved)> done = {});
    // Quit with windows: closes every window, asking for each document with unsaved
    // changes; a "Cancel" stops the quitting.
    void requestQuit();

    // HostAPI
    int supportVersion() const override { return options_.supportVersion; }
    std::filesystem::path bundleFolder() const override { return startingBundle_; }
    std::vector<Document*> documents() override;
    Document* currentDocument() override;
    PluginCommand& pluginCommand() override { return *this; }
    QMenu* pluginsMenu() override { return pluginsMenu_; }
    Qt::KeyboardModifiers currentModifiers() const override { return modifiers_; }
    void log(const std::string& line) override;
    void addAction(const std::string& name, ActionHandler handler) override;
    void postEvent(const nlohmann::json& event) override;
    void observeDocuments(std::function<void(Document&, DocumentEvent)> observer) override;
    std::string program() const override { return program_; }
    std::vector<std::string> arguments() const override { return arguments_; }
    // With windows, as requestQuit(); scripted or from the command line, at once.
    void quit() override;

    // PluginCommand
    void setValue(const nlohmann::ordered_json& value, const std::string& key, Document& document,
                  const std::string& pluginID) override;

protected:
    // Asks before a window with unsaved changes closes, ahead of everyone else who
    // watches the window close (plug-ins take their toolbars down then).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct QueuedAction {
        std::vector<std::string> words;
        bool targeted = false;
        QPointer<DocumentWindow> target;
    };

    // Documents show in windows (a person may use them, also beside a script).
    bool showsWindows() const { return !options_.headless && !commandLineMode_; }
    // Windows are all there is: no script and no command-line actions.
    bool windowMode() const { return showsWindows() && !options_.scripted; }
    // False, having said why, when there is no plug-in folder to load from.
    bool loadPlugins();
    void loadPlugin(const std::filesystem::path& bundle);
    void stopPlugins();
    void addBuiltInActions();
    void runNext();
    void answer(const std::string& action, const ActionOutcome& outcome);
    void readInput();
    // Opens `file`, refusing it with kExitRefusedDocument outside scripted mode.
    ActionOutcome openDocument(const std::filesystem::path& file, bool untitled = false);
    HostDocument* current() const;
    void notify(Document& document, DocumentEvent event);
    void addMenus(HostDocument& document);
    // The alert that `file` was refused (`refused` says why), over `parent` or on its own.
    QMessageBox* refusedAlert(const std::filesystem::path& file, const ActionOutcome& refused, QWidget* parent);
    // Writes `document` to `target` (its own file when none); false, after an
    // alert, when that fails.
    bool writeDocument(HostDocument& document, const std::optional<std::filesystem::path>& target);
    void askBeforeClosing(HostDocument& document);
    // The window of `document` closed: the plug-ins hear of it, and the document
    // goes once this event is over.
    void documentClosed(HostDocument& document);
    // Quitting: the next window to close, those with unsaved changes first, so a
    // Cancel there leaves every window open.
    void closeNextForQuit();
    void quitNow();
    // Where the Open and Save dialogs start: the folder used last, else the documents folder.
    QString startFolder() const;

    HostOptions options_;
    std::string program_;
    std::vector<std::string> arguments_;
    std::filesystem::path startingBundle_;
    std::vector<std::unique_ptr<QLibrary>> plugins_;
    std::vector<std::unique_ptr<HostDocument>> documents_;
    std::vector<std::unique_ptr<HostDocument>> closed_;  // closed, released after the closing event
    std::map<std::string, ActionHandler> actions_;
    std::vector<std::function<void(Document&, DocumentEvent)>> observers_;
    std::deque<QueuedAction> queue_;
    bool running_ = false;     // an action has not answered yet
    bool inputEnded_ = false;  // scripted: standard input closed
    bool commandLineMode_ = false;
    bool quitting_ = false;  // requestQuit() is closing the windows
    int exitStatus_ = 0;
    int untitledCount_ = 0;
    Qt::KeyboardModifiers modifiers_ = Qt::NoModifier;
    QPointer<DocumentWindow> actionTarget_;  // the window of the action running
    QPointer<DocumentWindow> lastActive_;    // the document window used last
    std::unique_ptr<QMenuBar> menuBar_;      // the menus while no document is open
    QMenu* applicationMenu_ = nullptr;
    QMenu* pluginsMenu_ = nullptr;
    std::unique_ptr<QTemporaryDir> untitledFolder_;
    std::filesystem::path lastFolder_;  // where the last document was opened or saved
    std::unique_ptr<QSocketNotifier> input_;
    std::string inputBuffer_;
};

}  // namespace sk
