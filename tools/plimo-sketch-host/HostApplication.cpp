#include "tools/plimo-sketch-host/HostApplication.hpp"

#include <QApplication>
#include <QKeySequence>
#include <QLibrary>
#include <QMenu>
#include <QMenuBar>
#include <QSocketNotifier>
#include <QTimer>
#include <iostream>
#include <tuple>

#include <unistd.h>

#include "SketchHost/API/Pasteboard.hpp"
#include "tools/plimo-sketch-host/DocumentWindow.hpp"
#include "tools/plimo-sketch-host/HostDocument.hpp"

namespace sk {
namespace {

const char* const kPluginBundleExtension = ".sketchplugin";
const char* const kModuleFile = "libPlimoSketch.so";

std::string joinedWords(const std::vector<std::string>& words, std::size_t from) {
    std::string text;
    for (std::size_t i = from; i < words.size(); ++i) {
        text += (text.empty() ? "" : " ") + words[i];
    }
    return text;
}

std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (c == ' ' || c == '\t' || c == '\r') {
            if (!word.empty()) {
                words.push_back(std::move(word));
                word.clear();
            }
        } else {
            word += c;
        }
    }
    if (!word.empty()) {
        words.push_back(std::move(word));
    }
    return words;
}

}  // namespace

HostApplication::HostApplication(HostOptions options, std::string program, std::vector<std::string> arguments)
    : options_(std::move(options)),
      program_(std::move(program)),
      arguments_(std::move(arguments)),
      menuBar_(std::make_unique<QMenuBar>()) {
    QMenu* application = menuBar_->addMenu(tr("Sketch Host"));
    application->addAction(tr("Check for Updates…"));
    application->addAction(tr("Quit"), this, [this] { quit(); });
    // Copy and paste are the plug-ins' ("copy" and "paste" actions) when they offer them.
    editMenu_ = menuBar_->addMenu(tr("Edit"));
    for (const auto& [title, shortcut, name] : {std::tuple{tr("Copy"), QKeySequence(QKeySequence::Copy), "copy"},
                                                std::tuple{tr("Paste"), QKeySequence(QKeySequence::Paste), "paste"}}) {
        QAction* item = editMenu_->addAction(title);
        item->setShortcut(shortcut);
        connect(item, &QAction::triggered, this, [this, action = std::string(name)] {
            if (actions_.contains(action)) {
                enqueue({action});
            }
        });
    }
    pluginsMenu_ = menuBar_->addMenu(tr("Plugins"));
    addBuiltInActions();
}

HostApplication::~HostApplication() {
    // Documents go before the modules whose code observes them.
    documents_.clear();
    observers_.clear();
    actions_.clear();
}

bool HostApplication::start() {
    loadPlugins();
    std::vector<std::string> words = options_.commandLine;
    if (!words.empty() && words.front().ends_with(".sketch")) {
        const ActionOutcome opened = openDocument(words.front());
        if (!opened.ok) {
            answer("open", opened);
            exitStatus_ = kExitRefusedDocument;
            return false;
        }
        words.erase(words.begin());
    }
    if (options_.scripted) {
        input_ = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        connect(input_.get(), &QSocketNotifier::activated, this, [this] { readInput(); });
        // With a display, a script and a person can work on the same windows.
        if (!options_.headless) {
            for (const auto& document : documents_) {
                document->window().QMainWindow::show();
            }
        }
        return true;
    }
    // Actions of the command line: each word that names an action starts one.
    std::vector<std::string> current;
    for (std::string& word : words) {
        if (!current.empty() && actions_.contains(word)) {
            queue_.push_back(std::move(current));
            current.clear();
        }
        current.push_back(std::move(word));
    }
    if (!current.empty()) {
        queue_.push_back(std::move(current));
    }
    commandLineMode_ = !queue_.empty();
    if (commandLineMode_) {
        queue_.push_back({"quit"});
        QTimer::singleShot(0, this, [this] { runNext(); });
    } else if (!options_.headless) {
        for (const auto& document : documents_) {
            document->window().QMainWindow::show();
        }
    }
    return true;
}

void HostApplication::loadPlugins() {
    std::filesystem::path folder = options_.pluginsFolder;
    if (folder.empty()) {
        const char* data = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        folder = (data != nullptr && *data != '\0')
                     ? std::filesystem::path(data)
                     : std::filesystem::path(home != nullptr ? home : ".") / ".local/share";
        folder /= "plimo-sketch-host/Plugins";
    }
    std::error_code error;
    std::vector<std::filesystem::path> bundles;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() == kPluginBundleExtension && entry.is_directory()) {
            bundles.push_back(entry.path());
        }
    }
    std::sort(bundles.begin(), bundles.end());
    for (const auto& bundle : bundles) {
        loadPlugin(bundle);
    }
}

void HostApplication::loadPlugin(const std::filesystem::path& bundle) {
    const std::filesystem::path contents = bundle / "Contents/Sketch";
    std::error_code error;
    if (!std::filesystem::is_regular_file(contents / "manifest.json", error)) {
        log("Plug-in " + bundle.filename().string() + " has no manifest; not loaded");
        return;
    }
    auto library = std::make_unique<QLibrary>(QString::fromStdString((contents / kModuleFile).string()));
    auto start = reinterpret_cast<PluginStart>(library->resolve(kPluginEntryName));
    if (start == nullptr) {
        log("Plug-in " + bundle.filename().string() + " cannot be loaded: " + library->errorString().toStdString());
        return;
    }
    startingBundle_ = contents;
    const bool started = start(kHostAPIVersion, this);
    startingBundle_.clear();
    if (!started) {
        log("Plug-in " + bundle.filename().string() + " refused host API version " + std::to_string(kHostAPIVersion));
        library->unload();
        return;
    }
    plugins_.push_back(std::move(library));
}

void HostApplication::addBuiltInActions() {
    actions_["open"] = [this](const std::vector<std::string>& arguments, ActionReply reply) {
        if (arguments.size() != 1) {
            return reply(ActionOutcome::failure(0, "Usage", "open PATH"));
        }
        reply(openDocument(arguments[0]));
    };
    actions_["save"] = [this](const std::vector<std::string>& arguments, ActionReply reply) {
        HostDocument* document = current();
        if (document == nullptr) {
            return reply(ActionOutcome::failure(0, "No document", "Open a document first."));
        }
        try {
            document->model().save(arguments.empty() ? std::nullopt
                                                     : std::optional<std::filesystem::path>(arguments[0]));
            document->refresh();
            reply(ActionOutcome::success(document->model().file().string()));
        } catch (const std::exception& failure) {
            reply(ActionOutcome::failure(0, "Save failed", failure.what()));
        }
    };
    // The clipboard as the application would write and read it: clipboard-set
    // MIME JSON, clipboard-get MIME (the items, an array).
    actions_["clipboard-set"] = [](const std::vector<std::string>& arguments, ActionReply reply) {
        const nlohmann::json value =
            arguments.size() >= 2 ? nlohmann::json::parse(joinedWords(arguments, 1), nullptr, false) : nlohmann::json();
        if (value.is_discarded() || value.is_null()) {
            return reply(ActionOutcome::failure(0, "Usage", "clipboard-set MIME JSON"));
        }
        Pasteboard::setData(arguments[0].c_str(), value);
        reply(ActionOutcome::success(nullptr));
    };
    actions_["clipboard-get"] = [](const std::vector<std::string>& arguments, ActionReply reply) {
        if (arguments.size() != 1) {
            return reply(ActionOutcome::failure(0, "Usage", "clipboard-get MIME"));
        }
        reply(ActionOutcome::success(Pasteboard::items(arguments[0].c_str())));
    };
    actions_["list"] = [this](const std::vector<std::string>&, ActionReply reply) {
        HostDocument* document = current();
        if (document == nullptr) {
            return reply(ActionOutcome::failure(0, "No document", "Open a document first."));
        }
        nlohmann::json pages = nlohmann::json::array();
        for (const SketchDocument::Page& page : document->model().pages()) {
            nlohmann::json layers = nlohmann::json::array();
            for (const SketchDocument::Layer& layer : document->model().layers()) {
                if (layer.pageID == page.objectID) {
                    layers.push_back({{"id", layer.objectID},
                                      {"name", layer.name},
                                      {"class", layer.className},
                                      {"depth", layer.depth}});
                }
            }
            pages.push_back({{"id", page.objectID}, {"name", page.name}, {"layers", layers}});
        }
        reply(ActionOutcome::success({{"document", document->name()}, {"pages", pages}}));
    };
    const auto select = [this](const std::vector<std::string>& ids, bool all, const ActionReply& reply) {
        HostDocument* document = current();
        if (document == nullptr) {
            return reply(ActionOutcome::failure(0, "No document", "Open a document first."));
        }
        try {
            all ? document->model().selectAll() : document->model().select(ids);
        } catch (const std::invalid_argument& unknown) {
            return reply(ActionOutcome::failure(0, "Unknown layer", unknown.what()));
        }
        document->refresh();
        notify(*document, DocumentEvent::selectionChanged);
        reply(ActionOutcome::success(document->model().selection()));
    };
    actions_["select"] = [select](const std::vector<std::string>& ids, ActionReply reply) {
        select(ids, false, reply);
    };
    actions_["select-all"] = [select](const std::vector<std::string>&, ActionReply reply) { select({}, true, reply); };
    actions_["selection"] = [this](const std::vector<std::string>&, ActionReply reply) {
        HostDocument* document = current();
        reply(document == nullptr ? ActionOutcome::failure(0, "No document", "Open a document first.")
                                  : ActionOutcome::success(document->model().selection()));
    };
    // Chooses a menu item as a user would ("menu Edit Paste"): what the item starts
    // answers on its own line after this one.
    actions_["menu"] = [this](const std::vector<std::string>& arguments, ActionReply reply) {
        if (arguments.size() != 2) {
            return reply(ActionOutcome::failure(0, "Usage", "menu MENU ITEM"));
        }
        for (QAction* top : menuBar_->actions()) {
            if (top->menu() == nullptr || top->text().toStdString() != arguments[0]) {
                continue;
            }
            for (QAction* item : top->menu()->actions()) {
                if (item->text().toStdString() == arguments[1] && item->isEnabled()) {
                    reply(ActionOutcome::success({{"menu", arguments[0]}, {"item", arguments[1]}}));
                    item->trigger();
                    return;
                }
            }
        }
        reply(ActionOutcome::failure(0, "No menu item", "No enabled item " + joinedWords(arguments, 0) + "."));
    };
    actions_["quit"] = [this](const std::vector<std::string>&, ActionReply reply) {
        reply(ActionOutcome::success(nullptr));
        quit();
    };
}

ActionOutcome HostApplication::openDocument(const std::filesystem::path& file) {
    try {
        auto document = std::make_unique<HostDocument>(SketchDocument::open(file));
        HostDocument* opened = document.get();
        connect(&opened->window(), &DocumentWindow::selectionEdited, this, [this, opened](const QStringList& ids) {
            std::vector<std::string> selected;
            for (const QString& id : ids) {
                selected.push_back(id.toStdString());
            }
            opened->model().select(selected);
            notify(*opened, DocumentEvent::selectionChanged);
        });
        connect(&opened->window(), &DocumentWindow::itemsDropped, this, [this](const QByteArray& items) {
            if (actions_.contains("drop")) {
                enqueue({"drop", items.toStdString()});
            }
        });
        connect(&opened->window(), &DocumentWindow::closing, this,
                [this, opened] { notify(*opened, DocumentEvent::closing); });
        opened->window().menuBar()->addMenu(menuBar_->actions().front()->menu());
        opened->window().menuBar()->addMenu(editMenu_);
        opened->window().menuBar()->addMenu(pluginsMenu_);
        documents_.push_back(std::move(document));
        if (!options_.headless && !commandLineMode_) {
            opened->window().QMainWindow::show();
        }
        notify(*opened, DocumentEvent::opened);
        return ActionOutcome::success({{"document", opened->name()}, {"layers", opened->model().layers().size()}});
    } catch (const DocumentRefused& refused) {
        return ActionOutcome::failure(0, "Document refused", refused.what());
    }
}

void HostApplication::enqueue(std::vector<std::string> words) {
    queue_.push_back(std::move(words));
    if (!running_) {
        runNext();
    }
}

void HostApplication::runNext() {
    if (running_ || queue_.empty()) {
        if (!running_ && queue_.empty() && inputEnded_) {
            quit();
        }
        return;
    }
    std::vector<std::string> words = std::move(queue_.front());
    queue_.pop_front();
    modifiers_ = Qt::NoModifier;
    while (!words.empty() && (words.front() == "+alt" || words.front() == "+shift")) {
        modifiers_ |= words.front() == "+alt" ? Qt::AltModifier : Qt::ShiftModifier;
        words.erase(words.begin());
    }
    if (words.empty()) {
        return runNext();
    }
    const std::string name = words.front();
    const auto action = actions_.find(name);
    if (action == actions_.end()) {
        answer(name, ActionOutcome::failure(0, "Unknown action", "No action \"" + joinedWords(words, 0) + "\"."));
        return runNext();
    }
    running_ = true;
    // The handler may answer now or later, but only once.
    auto answered = std::make_shared<bool>(false);
    action->second(std::vector<std::string>(words.begin() + 1, words.end()),
                   [this, name, answered](ActionOutcome outcome) {
                       if (*answered) {
                           return;
                       }
                       *answered = true;
                       answer(name, outcome);
                       running_ = false;
                       modifiers_ = Qt::NoModifier;
                       QTimer::singleShot(0, this, [this] { runNext(); });
                   });
}

void HostApplication::answer(const std::string& action, const ActionOutcome& outcome) {
    nlohmann::json line = {{"ok", outcome.ok}, {"action", action}};
    if (outcome.ok) {
        line["result"] = outcome.result;
    } else {
        line["error"] = {{"code", outcome.errorCode}, {"title", outcome.errorTitle}, {"message", outcome.errorMessage}};
        if (commandLineMode_ && exitStatus_ == 0) {
            exitStatus_ = kExitFailedAction;
        }
    }
    std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
}

void HostApplication::readInput() {
    char buffer[4096];
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count <= 0) {
        input_->setEnabled(false);
        inputEnded_ = true;
        if (!inputBuffer_.empty()) {
            enqueue(splitWords(inputBuffer_));
            inputBuffer_.clear();
        }
        if (!running_) {
            runNext();
        }
        return;
    }
    inputBuffer_.append(buffer, static_cast<std::size_t>(count));
    for (std::size_t end = inputBuffer_.find('\n'); end != std::string::npos; end = inputBuffer_.find('\n')) {
        std::vector<std::string> words = splitWords(inputBuffer_.substr(0, end));
        inputBuffer_.erase(0, end + 1);
        if (!words.empty()) {
            enqueue(std::move(words));
        }
    }
}

std::vector<Document*> HostApplication::documents() {
    std::vector<Document*> all;
    for (const auto& document : documents_) {
        all.push_back(document.get());
    }
    return all;
}

Document* HostApplication::currentDocument() { return current(); }

HostDocument* HostApplication::current() { return documents_.empty() ? nullptr : documents_.back().get(); }

void HostApplication::log(const std::string& line) { std::cerr << line << std::endl; }

void HostApplication::addAction(const std::string& name, ActionHandler handler) { actions_[name] = std::move(handler); }

void HostApplication::postEvent(const nlohmann::json& event) {
    std::cout << nlohmann::json{{"event", event}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
              << std::endl;
}

void HostApplication::observeDocuments(std::function<void(Document&, DocumentEvent)> observer) {
    observers_.push_back(std::move(observer));
    for (const auto& document : documents_) {
        observers_.back()(*document, DocumentEvent::opened);
    }
}

void HostApplication::notify(Document& document, DocumentEvent event) {
    for (const auto& observer : observers_) {
        observer(document, event);
    }
}

void HostApplication::quit() {
    for (const auto& document : documents_) {
        notify(*document, DocumentEvent::closing);
    }
    QTimer::singleShot(0, qApp, [status = exitStatus_] { QApplication::exit(status); });
}

void HostApplication::setValue(const nlohmann::ordered_json& value, const std::string& key, Document& document,
                               const std::string& pluginID) {
    for (const auto& open : documents_) {
        if (open.get() == &document) {
            open->model().setUserValue(pluginID, key, value);
            open->refresh();
        }
    }
}

}  // namespace sk
