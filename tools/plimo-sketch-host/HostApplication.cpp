/*
 * Loads plug-in modules, keeps the list of open documents with their windows, and runs named
 * actions one at a time. Words from the command line, standard input, drops and the Copy and Paste
 * items go into queue_; runNext() takes one entry, calls its handler from actions_, and the reply
 * prints a JSON line and schedules the next. Opening, selecting and closing are passed to
 * observers through notify(). A window with unsaved changes is held back by the event filter until
 * its question is answered, and quitting in window mode closes one window after another along that
 * same path.
 */
#include "tools/plimo-sketch-host/HostApplication.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QKeySequence>
#include <QLibrary>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <iostream>
#include <tuple>

#include <unistd.h>

#include "Platform/Files/UserFolders.hpp"
#include "SketchHost/API/Pasteboard.hpp"
#include "tools/plimo-sketch-host/DocumentWindow.hpp"
#include "tools/plimo-sketch-host/HostDocument.hpp"

namespace sk {
namespace {

const char* const kPluginBundleExtension = ".sketchplugin";
const char* const kModuleFile = "libPlimoSketch.so";

// Puts words back together from index `from` with one space between them, so runs of blanks in the
// original line are not restored. An index past the end gives an empty text.
std::string joinedWords(const std::vector<std::string>& words, std::size_t from) {
    std::string text;
    for (std::size_t i = from; i < words.size(); ++i) {
        text += (text.empty() ? "" : " ") + words[i];
    }
    return text;
}

// Splits at blanks, without quoting or escapes; runs of blanks make no empty words. "select
// a\tb\r" gives select, a and b, so lines that end in CR LF work too.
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

// Why `file` cannot be opened, in a sentence that names it.
std::string refusalSentence(const std::filesystem::path& file, const DocumentRefused& refused) {
    // The branches compare the exact text of the reason carried by the exception. A reason worded
    // differently falls to the last branch, which shows the exception's own message instead.
    const std::string reason = refused.reason();
    std::string why;
    if (reason == "no such file") {
        why = "There is no such file.";
    } else if (reason == "not a zip archive") {
        why = "It is not a design document: the file is not a zip archive.";
    } else if (reason.starts_with("not a file of an accepted kind")) {
        why = "Only design documents (.sketch) can be opened.";
    } else {
        why = "The document is damaged or of another format (" + std::string(refused.what()) + ").";
    }
    // The error code overload keeps a failing lookup of the working directory from throwing here;
    // the sentence then names the path as it was given.
    std::error_code error;
    const std::filesystem::path whole = std::filesystem::absolute(file, error);
    return "The document “" + (error ? file : whole).string() + "” could not be opened. " + why;
}

// Builds the question without showing it, so that the caller can connect to it first.
// askBeforeClosing() finds an open question by its object name and reads the answer from the
// button's role, so the name and the three distinct roles must stay as they are.
QMessageBox* makeUnsavedChangesQuestion(const QString& name, QWidget* window) {
    auto* question =
        new QMessageBox(QMessageBox::Warning, QString(),
                        HostApplication::tr("Do you want to save the changes you made in the document “%1”?").arg(name),
                        QMessageBox::NoButton, window);
    question->setObjectName("UnsavedChangesQuestion");
    question->setInformativeText(HostApplication::tr("Your changes will be lost if you don't save them."));
    QPushButton* save = question->addButton(HostApplication::tr("Save"), QMessageBox::AcceptRole);
    question->addButton(HostApplication::tr("Don't Save"), QMessageBox::DestructiveRole);
    question->addButton(HostApplication::tr("Cancel"), QMessageBox::RejectRole);
    question->setDefaultButton(save);
    question->setWindowModality(Qt::WindowModal);
    return question;
}

HostApplication::HostApplication(HostOptions options, std::string program, std::vector<std::string> arguments)
    : options_(std::move(options)),
      program_(std::move(program)),
      arguments_(std::move(arguments)),
      menuBar_(std::make_unique<QMenuBar>()) {
    // menuBar_ owns this menu and the plug-ins' menu. addMenus() puts the same two menu objects
    // into the bar of each document window, so an item added to them once shows in those windows
    // as well.
    applicationMenu_ = menuBar_->addMenu(tr("Sketch Host"));
    applicationMenu_->addAction(tr("Check for Updates…"));
    applicationMenu_->addSeparator();
    QAction* quitItem = applicationMenu_->addAction(tr("Quit"), this, [this] { quit(); });
    quitItem->setShortcut(QKeySequence::Quit);
    pluginsMenu_ = menuBar_->addMenu(tr("Plugins"));
    addBuiltInActions();
    // A filter on the application object sees events before the widgets they are meant for, which
    // lets eventFilter() stop a close. It needs the QApplication to exist before this object is
    // made, and to outlive it.
    QCoreApplication::instance()->installEventFilter(this);
}

HostApplication::~HostApplication() {
    QCoreApplication::instance()->removeEventFilter(this);
    // The plug-ins' toolbars and storages refer to the documents: they go first.
    stopPlugins();
    // Observers and actions may be functions that plug-ins made. Their modules are still mapped
    // after stopPlugins(), so destroying these functions here still finds its code.
    observers_.clear();
    actions_.clear();
    closed_.clear();
    documents_.clear();
}

// Sets up one of three ways to run: actions from standard input, actions from the command line, or
// windows for a person. Returns true when the event loop has work to do, and false with
// exitStatus_ set when the program should end. A first word such as "a.sketch" is the document to
// open, and the words after it are actions.
bool HostApplication::start() {
    std::vector<std::string> words = options_.commandLine;
    std::optional<std::filesystem::path> file;
    if (!words.empty() && words.front().ends_with(".sketch")) {
        file = words.front();
        words.erase(words.begin());
    }
    commandLineMode_ = !options_.scripted && !words.empty();
    if (!loadPlugins()) {
        exitStatus_ = kExitFailedAction;
        return false;
    }
    if (file) {
        const ActionOutcome opened = openDocument(*file);
        if (!opened.ok) {
            answer("open", opened);
            std::cerr << "plimo-sketch-host: " << opened.errorMessage << std::endl;
            // Set after answer(), which in command-line mode has just stored the status of a
            // failed action; the refused document has a status of its own.
            exitStatus_ = kExitRefusedDocument;
            if (windowMode()) {
                // A person started it: the reason shows, and the program ends once it is read.
                QMessageBox* alert = refusedAlert(*file, opened, nullptr);
                connect(alert, &QMessageBox::finished, this, [this] { quitNow(); });
                alert->open();
                return true;
            }
            return false;
        }
    }
    if (options_.scripted) {
        // The notifier calls back from the event loop when input is there, so windows and plug-ins
        // keep working between two lines.
        input_ = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        connect(input_.get(), &QSocketNotifier::activated, this, [this] { readInput(); });
        return true;
    }
    if (!commandLineMode_) {
        // A design tool started without a document opens a new one.
        if (!options_.headless && documents_.empty()) {
            newDocument();
        }
        return true;
    }
    // Actions of the command line: each word that names an action starts one.
    std::vector<std::string> current;
    // The words select, a, b, save become the entries {select, a, b} and {save}. An argument that
    // equals an action's name therefore starts a new action. Plug-ins have to be loaded by now,
    // since their names count as well. A first word that names no action is still queued, and
    // runNext() answers that it is unknown.
    for (std::string& word : words) {
        if (!current.empty() && actions_.contains(word)) {
            queue_.push_back({std::move(current), false, nullptr});
            current.clear();
        }
        current.push_back(std::move(word));
    }
    if (!current.empty()) {
        queue_.push_back({std::move(current), false, nullptr});
    }
    // The closing quit ends the program after the last action, through the same queue, so it waits
    // for handlers that reply late.
    queue_.push_back({{"quit"}, false, nullptr});
    // Waits for the event loop to start: an exit requested before it runs would have no effect.
    QTimer::singleShot(0, this, [this] { runNext(); });
    return true;
}

// Returns false when no folder can be worked out at all. A folder that is missing or unreadable
// just gives no bundles, because the iterator made with an error code is then already at its end,
// and a bundle that fails to load is logged and passed over.
bool HostApplication::loadPlugins() {
    std::filesystem::path folder = options_.pluginsFolder;
    if (folder.empty()) {
        try {
            folder = plimo::userBaseDirectory("XDG_DATA_HOME", ".local/share") / "plimo-sketch-host/Plugins";
        } catch (const plimo::NoHomeFolder& noHome) {
            // Plug-ins are programs: never load them from wherever the host was started.
            std::cerr << "plimo-sketch-host: " << noHome.what()
                      << "; no plug-in folder to load plug-ins from (name one with --plugins DIR)" << std::endl;
            return false;
        }
    }
    std::error_code error;
    std::vector<std::filesystem::path> bundles;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() == kPluginBundleExtension && entry.is_directory()) {
            bundles.push_back(entry.path());
        }
    }
    // Directory order is unspecified. Sorting makes the load order repeatable, which matters
    // because a later plug-in's action replaces an earlier one of the same name and observers are
    // called in the order they registered.
    std::sort(bundles.begin(), bundles.end());
    for (const auto& bundle : bundles) {
        loadPlugin(bundle);
    }
    return true;
}

void HostApplication::loadPlugin(const std::filesystem::path& bundle) {
    const std::filesystem::path contents = bundle / "Contents/Sketch";
    std::error_code error;
    if (!std::filesystem::is_regular_file(contents / "manifest.json", error)) {
        log("Plug-in " + bundle.filename().string() + " has no manifest; not loaded");
        return;
    }
    auto library = std::make_unique<QLibrary>(QString::fromStdString((contents / kModuleFile).string()));
    // resolve() loads the module if need be and returns null both when loading fails and when the
    // entry function is absent; errorString() tells which.
    auto start = reinterpret_cast<PluginStart>(library->resolve(kPluginEntryName));
    if (start == nullptr) {
        log("Plug-in " + bundle.filename().string() + " cannot be loaded: " + library->errorString().toStdString());
        return;
    }
    // startingBundle_ is set just while the plug-in's start function runs, because that function
    // receives this object and may call back into it.
    startingBundle_ = contents;
    const bool started = start(kHostAPIVersion, this);
    startingBundle_.clear();
    if (!started) {
        log("Plug-in " + bundle.filename().string() + " refused host API version " + std::to_string(kHostAPIVersion));
        // A plug-in that refused is unloaded and not put into plugins_, so stopPlugins() does not
        // call its stop function.
        library->unload();
        return;
    }
    plugins_.push_back(std::move(library));
}

// Stops plug-ins in the reverse of their load order, so one that builds on an earlier plug-in ends
// before it. The stop function is optional. Clearing plugins_ destroys the QLibrary objects, which
// does not unload their modules.
void HostApplication::stopPlugins() {
    for (auto library = plugins_.rbegin(); library != plugins_.rend(); ++library) {
        if (auto stop = reinterpret_cast<PluginStop>((*library)->resolve(kPluginStopName))) {
            stop();
        }
    }
    // The modules stay mapped: objects of theirs may still be released after this.
    plugins_.clear();
}

// Called from the constructor, before plug-ins load, so a plug-in that adds an action of the same
// name replaces the one made here. A handler has to call its reply once on each path: until it
// does, runNext() starts nothing else.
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
        // An untitled document does have a file, but in the temporary folder that newDocument()
        // made, so saving without a path would keep the work in a place that is removed later.
        if (document->untitled() && arguments.empty()) {
            return reply(ActionOutcome::failure(0, "Usage", "save PATH: the document has no file yet."));
        }
        try {
            // Without a path the model saves to its own file. The untitled mark is dropped after
            // save() has returned, so a save that throws leaves the document untitled.
            document->model().save(arguments.empty() ? std::nullopt
                                                     : std::optional<std::filesystem::path>(arguments[0]));
            document->setUntitled(false);
            document->refresh();
            reply(ActionOutcome::success(document->model().file().string()));
        } catch (const std::exception& failure) {
            reply(ActionOutcome::failure(0, "Save failed", failure.what()));
        }
    };
    // The clipboard as the application would write and read it: clipboard-set
    // MIME JSON, clipboard-get MIME (the items, an array).
    actions_["clipboard-set"] = [](const std::vector<std::string>& arguments, ActionReply reply) {
        // The JSON was split at blanks with the rest of the line and is joined again here. Parsing
        // without exceptions gives a discarded value for malformed text, and missing arguments
        // give null, so both end in the usage answer, as does a literal null.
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
        const std::vector<SketchDocument::Page>& allPages = document->model().pages();
        for (std::size_t place = 0; place < allPages.size(); ++place) {
            const SketchDocument::Page& page = allPages[place];
            nlohmann::json layers = nlohmann::json::array();
            for (const SketchDocument::Layer& layer : document->model().layers()) {
                if (layer.page == place) {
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
    // Shared by "select" and "select-all", which capture it by value because it is a local of this
    // function. A layer the model rejects is answered as a failure before the window is refreshed
    // or observers are told.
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
        HostDocument* document = current();
        // Without a document the application's own bar is searched, so "menu" can still reach the
        // application and plug-in menus.
        QMenuBar* bar = document != nullptr ? document->window().menuBar() : menuBar_.get();
        for (QAction* top : bar->actions()) {
            if (top->menu() == nullptr || top->text().toStdString() != arguments[0]) {
                continue;
            }
            for (QAction* item : top->menu()->actions()) {
                if (item->text().toStdString() == arguments[1] && item->isEnabled()) {
                    // Replying first prints the line and clears running_, so an action that the
                    // item queues can start at once and its answer follows this one.
                    reply(ActionOutcome::success({{"menu", arguments[0]}, {"item", arguments[1]}}));
                    item->trigger();
                    return;
                }
            }
        }
        reply(ActionOutcome::failure(0, "No menu item", "No enabled item " + joinedWords(arguments, 0) + "."));
    };
    actions_["quit"] = [this](const std::vector<std::string>&, ActionReply reply) {
        // The answer is written before the exit is scheduled, so whoever reads the output still
        // gets it.
        reply(ActionOutcome::success(nullptr));
        quit();
    };
}

// Adds the document to documents_ and makes its window the last active one before observers hear
// of it, so a plug-in that asks for the current document during the opened event gets this one. A
// refused file changes nothing here. After success the new document is the last in documents_,
// which newDocument() and openInWindow() rely on.
ActionOutcome HostApplication::openDocument(const std::filesystem::path& file, bool untitled) {
    std::unique_ptr<SketchDocument> model;
    try {
        model = SketchDocument::open(file);
    } catch (const DocumentRefused& refused) {
        return ActionOutcome::failure(0, "Document refused", refusalSentence(file, refused));
    }
    auto document = std::make_unique<HostDocument>(std::move(model));
    HostDocument* opened = document.get();
    DocumentWindow* window = &opened->window();
    opened->setUntitled(untitled);
    connect(window, &DocumentWindow::selectionEdited, this, [this, opened](const QStringList& ids) {
        std::vector<std::string> selected;
        for (const QString& id : ids) {
            selected.push_back(id.toStdString());
        }
        // The list already shows the user's selection, so the model and the observers are told but
        // the window is not refreshed.
        opened->model().select(selected);
        notify(*opened, DocumentEvent::selectionChanged);
    });
    connect(window, &DocumentWindow::itemsDropped, this, [this, window](const QByteArray& items) {
        if (actions_.contains("drop")) {
            // The dropped JSON travels as a single word, so its blanks survive. Naming the window
            // makes the action work on the document under the drop, even if another window was
            // active last.
            enqueue({"drop", items.toStdString()}, window);
        }
    });
    connect(window, &DocumentWindow::layerRenamed, this, [opened](const QString& id, const QString& name) {
        if (opened->model().renameLayer(id.toStdString(), name.toStdString())) {
            opened->refreshSoon();
        }
    });
    connect(window, &DocumentWindow::becameKey, this, [this, window] { lastActive_ = window; });
    connect(window, &DocumentWindow::closing, this, [this, opened] { documentClosed(*opened); });
    addMenus(*opened);
    documents_.push_back(std::move(document));
    lastActive_ = window;  // opening a document is using it
    if (showsWindows()) {
        // The qualified call is needed because DocumentWindow::show(document) hides the show() of
        // its base class.
        window->QMainWindow::show();
    }
    notify(*opened, DocumentEvent::opened);
    // What plug-ins record while a document opens they record at every opening:
    // it is kept with the next save, but the document has not changed for the user.
    opened->model().markUnmodified();
    opened->refresh();
    return ActionOutcome::success({{"document", opened->name()}, {"layers", opened->model().layers().size()}});
}

// The handlers remember the window, not the document, and look the document up when an item is
// chosen. Once the document has left documents_ the lookup gives null and the item does nothing.
void HostApplication::addMenus(HostDocument& document) {
    DocumentWindow* window = &document.window();
    QMenuBar* bar = window->menuBar();
    bar->addMenu(applicationMenu_);
    QMenu* file = bar->addMenu(tr("File"));
    // Every key the desktop binds to a command, and those a designer expects
    // wherever the desktop binds none (Ctrl+W, Ctrl+Shift+S).
    const auto keys = [](QKeySequence::StandardKey standard, std::optional<QKeySequence> first = std::nullopt) {
        QList<QKeySequence> all = QKeySequence::keyBindings(standard);
        // Moves `first` to the front without listing it twice. If the desktop bound Close to
        // Ctrl+F4 and Ctrl+W, the list becomes Ctrl+W, Ctrl+F4; if it bound nothing, the list is
        // Ctrl+W alone.
        if (first) {
            all.removeAll(*first);
            all.prepend(*first);  // the one the menu shows
        }
        return all;
    };
    const auto add = [window](QMenu* menu, const QString& title, const QList<QKeySequence>& shortcuts, auto handler) {
        QAction* item = menu->addAction(title);
        item->setShortcuts(shortcuts);
        // The window is the context of the connection, so the handler is disconnected when the
        // window is destroyed.
        connect(item, &QAction::triggered, window, handler);
        return item;
    };
    add(file, tr("New"), keys(QKeySequence::New), [this] { newDocument(); });
    add(file, tr("Open…"), keys(QKeySequence::Open), [this, window] { chooseDocumentToOpen(window); });
    file->addSeparator();
    add(file, tr("Close"), keys(QKeySequence::Close, QKeySequence(Qt::CTRL | Qt::Key_W)),
        [window] { window->close(); });
    add(file, tr("Save"), keys(QKeySequence::Save), [this, window] {
        if (HostDocument* document = documentOf(window)) {
            saveDocument(*document, false);
        }
    });
    add(file, tr("Save As…"), keys(QKeySequence::SaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)),
        [this, window] {
            if (HostDocument* document = documentOf(window)) {
                saveDocument(*document, true);
            }
        });
    // Copy and paste are the plug-ins' ("copy" and "paste" actions) when they offer
    // them, run on this window's document.
    QMenu* edit = bar->addMenu(tr("Edit"));
    add(edit, tr("Delete"), keys(QKeySequence::Delete), [this, window] {
        if (HostDocument* document = documentOf(window); document != nullptr && !document->selection().empty()) {
            document->removeSelection();
            notify(*document, DocumentEvent::selectionChanged);
        }
    });
    for (const auto& [title, shortcut, name] :
         {std::tuple{tr("Copy"), QKeySequence::Copy, "copy"}, std::tuple{tr("Paste"), QKeySequence::Paste, "paste"}}) {
        add(edit, title, keys(shortcut), [this, window, action = std::string(name)] {
            // Looked up when the item is chosen, so a plug-in may add the action after this menu
            // was built. Without such an action the item does nothing.
            if (actions_.contains(action)) {
                enqueue({action}, window);
            }
        });
    }
    bar->addMenu(pluginsMenu_);
}

std::vector<HostDocument*> HostApplication::openDocuments() const {
    std::vector<HostDocument*> open;
    for (const auto& document : documents_) {
        open.push_back(document.get());
    }
    return open;
}

// Gives null for a null window and for one whose document has left documents_, even if the window
// itself still exists. Callers with delayed work use this to test whether the document is still
// open.
HostDocument* HostApplication::documentOf(const QWidget* window) const {
    if (window == nullptr) {
        return nullptr;
    }
    for (const auto& document : documents_) {
        if (&document->window() == window) {
            return document.get();
        }
    }
    return nullptr;
}

// A new document is an empty file written to a temporary folder and opened as untitled. The folder
// is made at first use and removed with this object. The first name is "Untitled" and the second
// "Untitled 2"; the count rises before the file is written, so a failed attempt uses up its
// number. Returns null on failure.
HostDocument* HostApplication::newDocument() {
    if (untitledFolder_ == nullptr) {
        untitledFolder_ = std::make_unique<QTemporaryDir>();
    }
    ++untitledCount_;
    const std::string name = untitledCount_ == 1 ? "Untitled" : "Untitled " + std::to_string(untitledCount_);
    const std::filesystem::path file =
        std::filesystem::path(untitledFolder_->path().toStdString()) / (name + ".sketch");
    try {
        if (!untitledFolder_->isValid()) {
            // Thrown inside the try block so that a missing folder and a failed write are logged
            // in the same way.
            throw std::runtime_error("no temporary folder for new documents");
        }
        SketchDocument::writeEmpty(file);
    } catch (const std::exception& failure) {
        log("Cannot make a new document: " + std::string(failure.what()));
        return nullptr;
    }
    const ActionOutcome opened = openDocument(file, true);
    return opened.ok ? documents_.back().get() : nullptr;
}

void HostApplication::chooseDocumentToOpen(QWidget* parent) {
    auto* dialog = new QFileDialog(parent, tr("Open"));
    dialog->setObjectName("OpenDialog");
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(tr("Design documents (*.sketch)"));
    dialog->setDirectory(startFolder());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    // The dialog is answered long after this function has returned. The QPointer turns null if the
    // parent window is destroyed meanwhile, and openInWindow() accepts a null parent.
    connect(dialog, &QFileDialog::fileSelected, this, [this, parent = QPointer<QWidget>(parent)](const QString& path) {
        lastFolder_ = std::filesystem::path(path.toStdString()).parent_path();
        openInWindow(path.toStdString(), parent);
    });
    dialog->open();
}

// Opens a file for a person: one that is already open has its window brought forward instead of
// getting a second document, and a refusal shows an alert and gives null. Comparing canonical
// paths makes "/a/../b.sketch" and "/b.sketch", or a link and its target, count as the same file.
HostDocument* HostApplication::openInWindow(const std::filesystem::path& file, QWidget* parent) {
    std::error_code error;
    const std::filesystem::path wanted = std::filesystem::weakly_canonical(file, error);
    for (const auto& document : documents_) {
        if (std::filesystem::weakly_canonical(document->model().file(), error) == wanted) {
            document->window().QMainWindow::show();
            document->window().raise();
            document->window().activateWindow();
            return document.get();
        }
    }
    const ActionOutcome opened = openDocument(file);
    if (opened.ok) {
        return documents_.back().get();
    }
    refusedAlert(file, opened, parent)->open();
    return nullptr;
}

// Returns the alert unopened, so that start() can first connect its closing to the end of the
// program. Without a parent it blocks the whole application, as there is no window to attach it
// to.
QMessageBox* HostApplication::refusedAlert(const std::filesystem::path& file, const ActionOutcome& refused,
                                           QWidget* parent) {
    auto* alert = new QMessageBox(
        QMessageBox::Warning, tr("Document refused"),
        tr("The document “%1” could not be opened.").arg(QString::fromStdString(file.filename().string())),
        QMessageBox::Ok, parent);
    alert->setObjectName("OpenFailedAlert");
    alert->setInformativeText(QString::fromStdString(refused.errorMessage));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    return alert;
}

// Writes straight away when the document has a file of its own and no new place is asked for; an
// untitled document asks even for a plain save. `done` may be empty. It learns whether the file
// was written, before this function returns in the direct case and after the dialog's answer
// otherwise.
void HostApplication::saveDocument(HostDocument& document, bool askWhere, std::function<void(bool)> done) {
    if (!askWhere && !document.untitled()) {
        const bool saved = writeDocument(document, std::nullopt);
        if (done) {
            done(saved);
        }
        return;
    }
    DocumentWindow* window = &document.window();
    auto* dialog = new QFileDialog(window, askWhere && !document.untitled() ? tr("Save As") : tr("Save"));
    dialog->setObjectName("SaveDialog");
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(tr("Design documents (*.sketch)"));
    dialog->setDefaultSuffix("sketch");
    const std::filesystem::path folder = document.model().file().parent_path();
    // An untitled document's own folder is the temporary one, so its dialog starts in a folder the
    // user knows.
    dialog->setDirectory(document.untitled() ? startFolder() : QString::fromStdString(folder.string()));
    dialog->selectFile(QString::fromStdString(document.name() + ".sketch"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // The answer comes once: a chosen file, or the dialog closed without one.
    auto answered = std::make_shared<bool>(false);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this, window = QPointer<DocumentWindow>(window), done, answered](const QString& path) {
                *answered = true;
                lastFolder_ = std::filesystem::path(path.toStdString()).parent_path();
                // Looked up again because the document may have been closed while the dialog was
                // open; that counts as not saved.
                HostDocument* saving = documentOf(window);
                const bool saved = saving != nullptr && writeDocument(*saving, path.toStdString());
                if (done) {
                    done(saved);
                }
            });
    // Relies on fileSelected arriving before finished: the shared flag set there keeps `done` from
    // being called a second time with false. The flag is shared because both handlers outlive this
    // function.
    connect(dialog, &QDialog::finished, this, [done, answered] {
        if (!*answered && done) {
            done(false);
        }
    });
    dialog->open();
}

// Without a target the model saves to its own file. Returns false when saving throws, while the
// alert is still on the screen, since open() does not wait for an answer.
bool HostApplication::writeDocument(HostDocument& document, const std::optional<std::filesystem::path>& target) {
    try {
        document.model().save(target);
        document.setUntitled(false);
        document.refresh();
        return true;
    } catch (const std::exception& failure) {
        auto* alert =
            new QMessageBox(QMessageBox::Warning, QString(),
                            tr("The document “%1” could not be saved.").arg(QString::fromStdString(document.name())),
                            QMessageBox::Ok, &document.window());
        alert->setObjectName("SaveFailedAlert");
        alert->setInformativeText(QString::fromStdString(failure.what()));
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->setWindowModality(Qt::WindowModal);
        alert->open();
        return false;
    }
}

// Holds back the close of a window with unsaved changes. Returning true keeps the event from the
// window, so its closeEvent() does not run and `closing` is not emitted. confirmClose() lets the
// next attempt through. Objects that are not document windows find no document and pass on as
// usual.
bool HostApplication::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && showsWindows()) {
        HostDocument* document = documentOf(qobject_cast<QWidget*>(watched));
        if (document != nullptr && document->model().modified() && !document->closeConfirmed()) {
            event->ignore();
            // Once the close is over: closing a window also closes the windows it just opened.
            QTimer::singleShot(0, &document->window(), [this, window = &document->window()] {
                if (HostDocument* asked = documentOf(window)) {
                    askBeforeClosing(*asked);
                }
            });
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void HostApplication::askBeforeClosing(HostDocument& document) {
    DocumentWindow* window = &document.window();
    // A second attempt to close finds the question already open and raises it, so a window has at
    // most one.
    if (auto* asking = window->findChild<QMessageBox*>("UnsavedChangesQuestion")) {
        asking->raise();
        return;
    }
    QMessageBox* question = makeUnsavedChangesQuestion(QString::fromStdString(document.name()), window);
    question->setAttribute(Qt::WA_DeleteOnClose);
    const auto closeWindow = [window = QPointer<DocumentWindow>(window)] {
        // After the question has gone: the window closes outside its own sheet's events.
        QTimer::singleShot(0, window, [window] { window->close(); });
    };
    // Save closes the window after the file is written, Don't Save closes it at once, and Cancel
    // leaves it open. Cancelling or failing to save also clears quitting_, which calls off a quit
    // under way. A question dismissed without a button has an invalid role and is treated like
    // Cancel.
    connect(question, &QMessageBox::finished, this,
            [this, question, closeWindow, window = QPointer<DocumentWindow>(window)] {
                HostDocument* asked = documentOf(window);
                const QMessageBox::ButtonRole chosen = question->buttonRole(question->clickedButton());
                if (asked == nullptr) {
                    return;
                }
                if (chosen == QMessageBox::DestructiveRole) {
                    // Confirmed before the close, or the event filter would see the unsaved
                    // changes and ask again.
                    asked->confirmClose();
                    closeWindow();
                } else if (chosen == QMessageBox::AcceptRole) {
                    saveDocument(*asked, false, [this, closeWindow](bool saved) {
                        if (saved) {
                            closeWindow();
                        } else {
                            quitting_ = false;
                        }
                    });
                } else {
                    quitting_ = false;
                }
            });
    question->open();
}

// Moves the document from documents_ to closed_ before observers hear of it, so it no longer
// counts as open but the reference they receive is still good. A repeated closing signal finds
// nothing and returns. During a quit this also starts the next window's close, from the event
// loop.
void HostApplication::documentClosed(HostDocument& document) {
    const auto found = std::find_if(documents_.begin(), documents_.end(),
                                    [&](const std::unique_ptr<HostDocument>& open) { return open.get() == &document; });
    if (found == documents_.end()) {
        return;
    }
    closed_.push_back(std::move(*found));
    documents_.erase(found);
    notify(document, DocumentEvent::closing);
    // The window is still inside its close event: it goes with the document later.
    QTimer::singleShot(0, this, [this] { closed_.clear(); });
    if (quitting_) {
        QTimer::singleShot(0, this, [this] { closeNextForQuit(); });
    }
}

void HostApplication::requestQuit() {
    quitting_ = true;
    closeNextForQuit();
}

// One step of a quit. Each closed document leads back here through documentClosed(), until none is
// left and the program ends. A cancelled question clears quitting_, so a step that was already
// scheduled returns at once.
void HostApplication::closeNextForQuit() {
    if (!quitting_) {
        return;
    }
    if (documents_.empty()) {
        quitNow();
        return;
    }
    // The window closes now, or once its question is answered; then the next one.
    const auto unsaved = std::find_if(documents_.begin(), documents_.end(), [](const auto& document) {
        return document->model().modified() && !document->closeConfirmed();
    });
    (unsaved != documents_.end() ? *unsaved : documents_.front())->window().close();
}

// Prefers the folder last used in a dialog if it still exists, then the user's documents folder,
// then the home folder.
QString HostApplication::startFolder() const {
    std::error_code error;
    if (!lastFolder_.empty() && std::filesystem::is_directory(lastFolder_, error)) {
        return QString::fromStdString(lastFolder_.string());
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

void HostApplication::enqueue(std::vector<std::string> words, DocumentWindow* target) {
    // The flag tells an action meant for no particular window, which works on the current
    // document, from one whose window has closed since; a null target alone could mean either.
    queue_.push_back({std::move(words), target != nullptr, target});
    if (!running_) {
        runNext();
    }
}

// Starts the next queued action unless one is still running. When the queue is empty, nothing runs
// and standard input has ended, it quits instead.
void HostApplication::runNext() {
    if (running_ || queue_.empty()) {
        if (!running_ && queue_.empty() && inputEnded_) {
            quit();
        }
        return;
    }
    QueuedAction next = std::move(queue_.front());
    queue_.pop_front();
    std::vector<std::string>& words = next.words;
    modifiers_ = Qt::NoModifier;
    // Leading "+alt" and "+shift" words stand for held keys: "+alt +shift paste" runs paste with
    // both set. They are cleared for each entry, and an entry with nothing else in it is skipped
    // without an answer.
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
    // An action aimed at a closed window fails here; otherwise current() would fall back to
    // another document and the action would change that one.
    if (next.targeted && documentOf(next.target) == nullptr) {
        answer(name, ActionOutcome::failure(0, "No document", "The window was closed."));
        return runNext();
    }
    // Set before the handler is called, because the handler may itself queue actions, and these
    // must wait for its reply.
    running_ = true;
    actionTarget_ = next.target;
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
                       actionTarget_ = nullptr;
                       modifiers_ = Qt::NoModifier;
                       // The next action starts from the event loop, after this handler has
                       // returned, so a long queue of immediate replies does not nest calls ever
                       // deeper.
                       QTimer::singleShot(0, this, [this] { runNext(); });
                   });
}

void HostApplication::answer(const std::string& action, const ActionOutcome& outcome) {
    nlohmann::json line = {{"ok", outcome.ok}, {"action", action}};
    if (outcome.ok) {
        line["result"] = outcome.result;
    } else {
        line["error"] = {{"code", outcome.errorCode}, {"title", outcome.errorTitle}, {"message", outcome.errorMessage}};
        // In command-line mode the first failure decides the exit status, and later successes do
        // not clear it. A failed action in scripted mode is told by its line and leaves the status
        // alone.
        if (commandLineMode_ && exitStatus_ == 0) {
            exitStatus_ = kExitFailedAction;
        }
    }
    // Indent -1 keeps the object on one line, so a reader can take it line by line. Invalid UTF-8,
    // possible in file names, is replaced because dump() would otherwise throw, and std::endl
    // flushes so that a reader at a pipe is not kept waiting.
    std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
}

void HostApplication::readInput() {
    char buffer[4096];
    // One read may bring part of a line or several lines. "list\nsel" queues list and keeps "sel";
    // a following "ect a\n" then completes select a.
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count <= 0) {
        // At end of input the descriptor stays readable, so the notifier would keep firing. A read
        // error is treated as the end as well.
        input_->setEnabled(false);
        inputEnded_ = true;
        // A last line without a newline is still run. inputEnded_ is already set, so the program
        // quits once the queue has emptied.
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

// The caller does not own these. A document that is closed is destroyed soon after its closing
// event, so pointers to it have to be dropped at that event.
std::vector<Document*> HostApplication::documents() {
    std::vector<Document*> all;
    for (const auto& document : documents_) {
        all.push_back(document.get());
    }
    return all;
}

Document* HostApplication::currentDocument() { return current(); }

// Picks the window the running action was aimed at, then the window last active, then the document
// opened last, passing over windows whose document has closed. Null means that no document is
// open.
HostDocument* HostApplication::current() const {
    if (HostDocument* target = documentOf(actionTarget_.data())) {
        return target;
    }
    if (HostDocument* used = documentOf(lastActive_.data())) {
        return used;
    }
    return documents_.empty() ? nullptr : documents_.back().get();
}

void HostApplication::log(const std::string& line) { std::cerr << line << std::endl; }

// An existing action of that name is replaced, built-in ones included.
void HostApplication::addAction(const std::string& name, ActionHandler handler) { actions_[name] = std::move(handler); }

// Events share standard output with the answers; a reader tells them apart by the "event" key,
// where an answer has "ok".
void HostApplication::postEvent(const nlohmann::json& event) {
    std::cout << nlohmann::json{{"event", event}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
              << std::endl;
}

// An observer that registers late is told at once of the documents already open, so it needs no
// separate way to find them.
void HostApplication::observeDocuments(std::function<void(Document&, DocumentEvent)> observer) {
    observers_.push_back(std::move(observer));
    for (const auto& document : documents_) {
        observers_.back()(*document, DocumentEvent::opened);
    }
}

// Calls the observers in the order they registered. An observer must not register another during
// this call, as a growing vector would invalidate the loop.
void HostApplication::notify(Document& document, DocumentEvent event) {
    for (const auto& observer : observers_) {
        observer(document, event);
    }
}

// In window mode each unsaved document is asked about, and the quit can be cancelled; otherwise
// the program ends without asking.
void HostApplication::quit() {
    if (windowMode()) {
        requestQuit();
    } else {
        quitNow();
    }
}

// Tells observers of the documents still open; after a quit window by window there are none left,
// as documentClosed() has told them one by one. The exit runs from the event loop, so the caller
// finishes first, and it uses the status as it stands now.
void HostApplication::quitNow() {
    quitting_ = false;
    for (const auto& document : documents_) {
        notify(*document, DocumentEvent::closing);
    }
    QTimer::singleShot(0, qApp, [status = exitStatus_] { QApplication::exit(status); });
}

void HostApplication::setValue(const nlohmann::ordered_json& value, const std::string& key, Document& document,
                               const std::string& pluginID) {
    // The document is matched by address against the open ones, so a value for a document that has
    // been closed is dropped without an error.
    for (const auto& open : documents_) {
        if (open.get() == &document) {
            open->model().setUserValue(pluginID, key, value);
            open->refreshSoon();
        }
    }
}

}  // namespace sk
