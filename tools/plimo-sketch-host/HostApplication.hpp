// The stand-in design tool: opens documents, loads the plug-ins of its plug-in
// folder and runs actions, from its command line or, in scripted mode, one per
// line of standard input with one JSON answer line each:
//   {"ok": true, "action": <name>, "result": <value>}
//   {"ok": false, "action": <name>, "error": {"code", "title", "message"}}
// and {"event": ...} lines for later outcomes. Actions run one after another; an
// action that answers later holds the next one back.
//
// Main thread only.
#pragma once

#include <QObject>
#include <QStringList>
#include <deque>
#include <map>
#include <memory>
#include <optional>

#include "SketchHost/API/HostAPI.hpp"

class QLibrary;
class QMenuBar;
class QSocketNotifier;

namespace sk {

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

class HostApplication : public QObject, public HostAPI, public PluginCommand {
    Q_OBJECT
public:
    HostApplication(HostOptions options, std::string program, std::vector<std::string> arguments);
    ~HostApplication() override;

    // Loads the plug-ins, then opens the file and queues the actions of the command
    // line (or starts reading standard input). Returns false when the program is to
    // end at once with exitStatus().
    bool start();
    int exitStatus() const { return exitStatus_; }

    // Runs one action line (name and arguments) after the ones queued.
    void enqueue(std::vector<std::string> words);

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
    void quit() override;

    // PluginCommand
    void setValue(const nlohmann::ordered_json& value, const std::string& key, Document& document,
                  const std::string& pluginID) override;

private:
    void loadPlugins();
    void loadPlugin(const std::filesystem::path& bundle);
    void addBuiltInActions();
    void runNext();
    void answer(const std::string& action, const ActionOutcome& outcome);
    void readInput();
    // Opens `file`, refusing it with kExitRefusedDocument outside scripted mode.
    ActionOutcome openDocument(const std::filesystem::path& file);
    HostDocument* current();
    void notify(Document& document, DocumentEvent event);

    HostOptions options_;
    std::string program_;
    std::vector<std::string> arguments_;
    std::filesystem::path startingBundle_;
    std::vector<std::unique_ptr<QLibrary>> plugins_;
    std::vector<std::unique_ptr<HostDocument>> documents_;
    std::map<std::string, ActionHandler> actions_;
    std::vector<std::function<void(Document&, DocumentEvent)>> observers_;
    std::deque<std::vector<std::string>> queue_;
    bool running_ = false;     // an action has not answered yet
    bool inputEnded_ = false;  // scripted: standard input closed
    bool commandLineMode_ = false;
    int exitStatus_ = 0;
    Qt::KeyboardModifiers modifiers_ = Qt::NoModifier;
    std::unique_ptr<QMenuBar> menuBar_;
    QMenu* editMenu_ = nullptr;
    QMenu* pluginsMenu_ = nullptr;
    std::unique_ptr<QSocketNotifier> input_;
    std::string inputBuffer_;
};

}  // namespace sk
