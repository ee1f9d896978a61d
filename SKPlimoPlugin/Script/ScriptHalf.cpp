/*
 * Connects the design host with the plug-in's manager: document events keep the toolbars in step,
 * actions raised by toolbars and sessions are carried out on the document, and script commands
 * drive the toolbar as clicks would. Actions enter through callAction and find their document
 * through documentOf; script commands find their toolbar through currentToolbar, which prefers the
 * document chosen with "drive". Session work may run on a worker, so documents are looked up and
 * their files read on the main thread. The sync object is created before the handlers that use it,
 * and the destructor cuts the ties that call back into this object.
 */
#include "SKPlimoPlugin/Script/ScriptHalf.hpp"

#include <QDesktopServices>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <any>
#include <chrono>
#include <stdexcept>

#include "SKPlimoPlugin/Core/SKPLog.hpp"
#include "SKPlimoPlugin/Core/SKPManager.hpp"
#include "SKPlimoPlugin/Script/FlowActions.hpp"
#include "SKPlimoPlugin/Script/ScriptedSync.hpp"
#include "SKPlimoPlugin/Script/SessionActions.hpp"
#include "SKPlimoPlugin/Sync/LocalFiles.hpp"
#include "SKPlimoPlugin/Sync/SKPPullSession.hpp"
#include "SKPlimoPlugin/Sync/SKPPushSession.hpp"
#include "SKPlimoPlugin/Sync/SKPStorage.hpp"
#include "SKPlimoPlugin/Toolbar/SKPKitPicker.hpp"
#include "SKPlimoPlugin/Toolbar/SKPToolbarController.hpp"
#include "SKPlimoPlugin/Toolbar/SKPToolbarWindow.hpp"
#include "SKPlimoPlugin/UIElements/SKPButton.hpp"

namespace skp {

ScriptHalf::ScriptHalf(sk::HostAPI& host, SKPManager& manager) : host_(host), manager_(manager) {
    manager_.setActionHandler(this);
    manager_.setDebugMode(false);
    if (QMenu* plugins = host_.pluginsMenu()) {
        // Brings back the current document's toolbar, also after its ✕ closed it.
        pluginsItem_ = plugins->addAction("Plimo");
        QObject::connect(pluginsItem_, &QAction::triggered, [this] { showCurrentToolbar(); });
    }
    manager_.checkManifestVersion(host_.bundleFolder());
    sync_ = std::make_unique<ScriptedSync>(host_, manager_);
    // Batches of earlier runs that ended before their clean-up.
    removeStaleBatches(std::chrono::hours(1));
    // A document without a window (a headless host) gets no toolbar.
    manager_.setToolbarFactory([this](sk::Document& document) -> std::unique_ptr<SKPToolbar> {
        // Callers therefore have to expect no toolbar, which is why each lookup in this class is
        // tested before use.
        if (document.documentWindow() == nullptr) {
            return nullptr;
        }
        auto toolbar = std::make_unique<SKPToolbarWindow>(document, host_.pluginCommand(), manager_);
        // Scripts see the links the toolbar opens, as a person sees Plimo come forward.
        toolbar->toolbarController().openURL = [this](const QUrl& url) {
            // The event goes out before the link is opened, so scripts hear of it whatever the
            // desktop does with the link.
            host_.postEvent({{"opened", url.toString().toStdString()}});
            QDesktopServices::openUrl(url);
        };
        return toolbar;
    });
    host_.observeDocuments([this](sk::Document& document, sk::DocumentEvent event) {
        if (event == sk::DocumentEvent::opened) {
            manager_.setCurrentDocument(&document);
            // The cast also gives null when there is no toolbar, so a document without a window
            // skips the whole block.
            if (auto* toolbar = dynamic_cast<SKPToolbarWindow*>(manager_.toolbarForDocument(document))) {
                // This script changes nothing in documents it opens, so the
                // storage's own migrations follow at once.
                toolbar->toolbarController().didVersionMigrations();
                toolbar->toolbarController().show();
                // A document may open with layers selected.
                selectionDidChange(document);
            }
        } else if (event == sk::DocumentEvent::selectionChanged) {
            selectionDidChange(document);
        } else if (event == sk::DocumentEvent::closing) {
            // The pointer is dropped while the document is closing, or currentToolbar would later
            // use a document that is gone. The script commands then go back to the host's current
            // document.
            if (drivenDocument_ == &document) {
                drivenDocument_ = nullptr;
            }
            manager_.removeToolbar(document);
            sync_->forget(document);
        }
    });
    // Scripts see status changes as they happen, not only when they ask.
    statusEvents_ = QObject::connect(&manager_, &SKPManager::statusChanged, [this](int status) {
        // This connection has no receiver that would end it, so its handle is kept for the
        // destructor to cut.
        host_.postEvent({{"status", status}, {"name", pluginStatusName(status)}});
    });
    host_.addAction("status", [this](const std::vector<std::string>&, sk::ActionReply reply) { status(reply); });
    host_.addAction("kits", [this](const std::vector<std::string>&, sk::ActionReply reply) { kits(reply); });
    addToolbarActions();
    // The flows get a function rather than a toolbar, so each use finds the toolbar that is driven
    // or current at that moment.
    addFlowActions(host_, *sync_, [this] { return currentToolbar(); });
}

// Undoes what would otherwise call into a destroyed object. Deleting the menu item also ends its
// click connection, which holds this object's address.
ScriptHalf::~ScriptHalf() {
    // The host's menu outlives the plug-in.
    delete pluginsItem_.data();
    QObject::disconnect(statusEvents_);
    sync_.reset();
    manager_.setActionHandler(nullptr);
}

// Handles the two simple actions here and offers the rest to callSessionAction, whose false answer
// means the name is unknown to both.
void ScriptHalf::callAction(SKPAction& action) {
    if (action.name() == SKPAction::CurrentDocumentName) {
        sk::Document* document = host_.currentDocument();
        // With no document open the answer is an empty name, not an error.
        action.success(document != nullptr ? document->name() : std::string());
    } else if (action.name() == SKPAction::RemoveSelectionName) {
        if (sk::Document* document = documentOf(action)) {
            document->removeSelection();
            // Brings the toolbar's count up to date at once instead of relying on a selection
            // event from the host.
            selectionDidChange(*document);
        }
    } else if (callSessionAction(action)) {
        return;
    } else {
        SKPLog("No script for action " + action.name());
        action.errorWithTitle("Error", "This action is not available in this version of the plugin.");
    }
}

namespace {

template <typename T>
std::shared_ptr<T> actionObject(const SKPAction& action) {
    // The pointer form of any_cast gives null for another type instead of throwing, so each caller
    // can say what it was missing.
    if (const auto* object = std::any_cast<std::shared_ptr<T>>(&action.object())) {
        return *object;
    }
    return nullptr;
}

}  // namespace

// Returns true for each name it knows, also when the work failed, since the failure has then been
// reported through the action. False leaves the answer to callAction.
bool ScriptHalf::callSessionAction(SKPAction& action) {
    const std::string& name = action.name();
    // This list and the branches below have to agree: a name added here without a branch would
    // count as handled and get no answer.
    const bool known = name == SKPAction::PreparePushSessionName || name == SKPAction::PopulatePullSessionName ||
                       name == SKPAction::AddToDocumentName || name == SKPAction::BundleForSyncObjectName ||
                       name == SKPAction::PreparePasteboardName || name == SKPAction::ProcessPushDuplicatesName ||
                       name == SKPAction::CreateSharedObjectInstanceName || name == SKPAction::GeneratePreviewName;
    if (!known) {
        return false;
    }
    // Everything below may throw to give up; the handler at the end logs the message and makes it
    // the action's error.
    try {
        // Bundling comes before the document lookup because it works from the sync object. An open
        // document matters only for the images its layers name, so without one this can still go
        // on.
        if (name == SKPAction::BundleForSyncObjectName) {
            const auto object = actionObject<SKPSyncObject>(action);
            if (!object) {
                throw std::invalid_argument("no object to bundle");
            }
            action.success(bundleForSyncObject(*object, documentImages(action)));
            return true;
        }
        // A preview can be asked for in two ways: with an archive in the action's info, drawn here
        // without the document, or by an object's id, looked up in the document further down.
        if (name == SKPAction::GeneratePreviewName && action.info.contains("archive")) {
            // The object as its session gathered it, which is what its bundle will show.
            const nlohmann::json archive =
                nlohmann::json::parse(action.info.value("archive", std::string()), nullptr, false);
            // Parsing was told not to throw, so malformed text arrives as a discarded value. It
            // gives an empty picture, and with that the same error as an object with nothing to
            // draw.
            std::string png =
                archive.is_discarded()
                    ? std::string()
                    : generatePreview(archive, action.info.value("type", std::string()), documentImages(action));
            if (png.empty()) {
                action.errorWithTitle("Error", "There is no preview of this object.");
            } else {
                action.success(std::move(png));
            }
            return true;
        }
        // The document is read on the main thread; a push gathers from its worker.
        sk::Document* document = nullptr;
        // Capturing by reference works because the call waits until the main thread has filled in
        // the pointer.
        runMainAndWait([&] { document = documentOf(action); });
        if (document == nullptr) {
            throw std::runtime_error("No document is open.");
        }
        if (name == SKPAction::PreparePushSessionName) {
            const auto session = actionObject<SKPPushSession>(action);
            if (!session) {
                throw std::invalid_argument("no push session");
            }
            // Status codes are passed on to the action while the session is being prepared;
            // success follows only when the call has returned.
            preparePushSession(*document, *session, [&](int code) { action.status(code); });
            action.success(std::any());
        } else if (name == SKPAction::PopulatePullSessionName) {
            const auto session = actionObject<SKPPullSession>(action);
            if (!session) {
                throw std::invalid_argument("no pull session");
            }
            populatePullSession(*document, *session);
            action.success(std::any());
        } else if (name == SKPAction::AddToDocumentName) {
            const auto session = actionObject<SKPPullSession>(action);
            if (!session) {
                throw std::invalid_argument("no pull session");
            }
            // What addToDocument returns becomes the action's result, unlike the branches that
            // answer with an empty value.
            action.success(addToDocument(*document, *session));
        } else if (name == SKPAction::PreparePasteboardName) {
            const auto session = actionObject<SKPPushSession>(action);
            if (!session) {
                throw std::invalid_argument("no copy session");
            }
            preparePasteboard(*document, *session, action.info);
            action.success(std::any());
        } else if (name == SKPAction::ProcessPushDuplicatesName) {
            // The document's pairing is one to one, so two objects never share an id here.
            action.success(std::any());
        } else if (name == SKPAction::CreateSharedObjectInstanceName) {
            const auto object = actionObject<SKPSyncObject>(action);
            // The toolbar's storage: it holds what its pulls paired since the document opened.
            const auto storage = action.storage() ? action.storage() : sync_->storageFor(*document);
            // The selection count is refreshed only when an instance was really made.
            if (object && createSharedObjectInstance(*document, *storage, *object)) {
                selectionDidChange(*document);
            }
        } else if (name == SKPAction::GeneratePreviewName) {
            // Here the action's object is the id itself. Anything else gives null and ends in the
            // same error as an empty picture.
            const auto* documentID = std::any_cast<std::string>(&action.object());
            const auto storage = action.storage() ? action.storage() : sync_->storageFor(*document);
            std::string png = documentID != nullptr
                                  ? generatePreview(*document, *storage, *documentID,
                                                    action.info.value("type", std::string()), documentImages(action))
                                  : std::string();
            if (png.empty()) {
                action.errorWithTitle("Error", "There is no preview of this object.");
            } else {
                action.success(std::move(png));
            }
        }
    } catch (const std::exception& failure) {
        SKPLog("Action " + name + " failed: " + failure.what());
        action.errorWithTitle("Error", failure.what());
    }
    return true;
}

// The loader keeps a reference to the action, so it must not be used after the action is gone; the
// callers here use it within their own call. It looks the document up again for each image, so a
// document closed in the middle of a push gives no bytes instead of a dangling pointer.
drawing::ImageLoader ScriptHalf::documentImages(const SKPAction& action) {
    return [this, &action](const std::string& name) {
        std::optional<std::string> bytes;
        // Documents are read on the main thread; a push draws on its worker.
        runMainAndWait([&] {
            if (const sk::Document* document = documentOf(action)) {
                bytes = document->fileData(name);
            }
        });
        return bytes;
    };
}

// Answers with the plug-in's status and a "signedIn" that has three values: true, false, or null
// while it can't be told.
void ScriptHalf::status(const sk::ActionReply& reply) {
    manager_.checkPlimoStatus([this, reply](int status) {
        nlohmann::json result = {{"status", status}, {"name", pluginStatusName(status)}, {"signedIn", nullptr}};
        // Without a ready status there is no point in asking for data, so the answer goes out with
        // "signedIn" still null.
        if (status != ready) {
            return reply(sk::ActionOutcome::success(result));
        }
        // Whether someone is signed in shows in the answer of a route that needs a session.
        manager_.makeDataRequest(
            "GET", "/v1/spaces", std::nullopt,
            [reply, result](const std::optional<nlohmann::json>& spaces, const std::optional<SKPError>& error) mutable {
                // An answer with spaces proves a session and a 401 proves there is none. Any other
                // error, such as a failed connection, says nothing about it and leaves null.
                if (spaces) {
                    result["signedIn"] = true;
                } else if (error && error->code == 401) {
                    result["signedIn"] = false;
                }
                reply(sk::ActionOutcome::success(result));
            });
    });
}

sk::Document* ScriptHalf::documentOf(const SKPAction& action) {
    // A toolbar's action is about its own document, which need not be the host's
    // current one: another window may have opened since, or be in front. A toolbar
    // the manager no longer keeps went with its document, which is not to be
    // mistaken for another.
    if (action.toolbar() != nullptr) {
        // The action's toolbar is only compared by address here, and its document is read only
        // after a match, so a toolbar that has already been destroyed is never followed.
        for (sk::Document* document : host_.documents()) {
            if (manager_.existingToolbarForDocument(*document) == action.toolbar()) {
                return action.document();
            }
        }
        return nullptr;
    }
    // Actions that come without a toolbar are about whatever document the host has in front.
    return host_.currentDocument();
}

// Goes by the host's current document and not by the driven one, as the menu belongs to the person
// at the screen.
void ScriptHalf::showCurrentToolbar() {
    sk::Document* document = host_.currentDocument();
    if (document == nullptr) {
        return;
    }
    // The manager keeps a closed toolbar: asked again, it gives the same one, and
    // showing attaches it to its window anew.
    if (auto* toolbar = dynamic_cast<SKPToolbarWindow*>(manager_.toolbarForDocument(*document))) {
        toolbar->toolbarController().show();
    }
}

// Looks only for a toolbar that is already there. A document without one is left alone.
void ScriptHalf::selectionDidChange(sk::Document& document) {
    if (auto* toolbar = dynamic_cast<SKPToolbarWindow*>(manager_.existingToolbarForDocument(document))) {
        toolbar->toolbarController().setSelectionCount(static_cast<int>(document.selection().size()));
    }
}

// The driven document comes first, then the host's current one. The stored pointer can be used
// directly because the closing event clears it.
SKPToolbarWindow* ScriptHalf::currentToolbar() {
    sk::Document* document = drivenDocument_ != nullptr ? drivenDocument_ : host_.currentDocument();
    return document != nullptr ? dynamic_cast<SKPToolbarWindow*>(manager_.existingToolbarForDocument(*document))
                               : nullptr;
}

// Registers the script commands that work on a toolbar. Apart from "drive", each is wrapped in
// onToolbar, which finds the toolbar or answers with a failure before the command's own code runs.
void ScriptHalf::addToolbarActions() {
    // "drive N": the toolbar actions below and the flows go to the toolbar of the
    // host's Nth open document (from 0), as clicks in that window's toolbar would,
    // while the host's current document stays what it is; "drive" alone goes back
    // to the current document's.
    host_.addAction("drive", [this](const std::vector<std::string>& arguments, sk::ActionReply reply) {
        const std::vector<sk::Document*> documents = host_.documents();
        // Starting at the number of documents makes the index out of range until a valid number
        // replaces it, so missing and unreadable numbers fail the same test below.
        std::size_t index = documents.size();
        try {
            index = arguments.size() == 1 ? std::stoul(arguments[0]) : index;
        } catch (const std::exception&) {
            index = documents.size();
        }
        // With three documents open, "drive 2" picks the last and "drive 3" fails. No argument at
        // all passes, and its out-of-range index is then not used.
        if (arguments.size() > 1 || (arguments.size() == 1 && index >= documents.size())) {
            return reply(
                sk::ActionOutcome::failure(0, "No Such Document", "Name an open document by its place: drive N."));
        }
        drivenDocument_ = arguments.empty() ? nullptr : documents[index];
        sk::Document* driven = drivenDocument_ != nullptr ? drivenDocument_ : host_.currentDocument();
        reply(sk::ActionOutcome::success({{"document", driven != nullptr ? driven->name() : std::string()}}));
    });
    // Each runs on the driven (else the current) document's toolbar, as a click there would.
    const auto onToolbar =
        [this](std::function<void(SKPToolbarWindow&, const std::vector<std::string>&, const sk::ActionReply&)> work) {
            // The toolbar is looked up on each call, not when the command is registered, because
            // the driven or current document may have changed in between.
            return [this, work = std::move(work)](const std::vector<std::string>& arguments, sk::ActionReply reply) {
                SKPToolbarWindow* toolbar = currentToolbar();
                if (toolbar == nullptr) {
                    return reply(sk::ActionOutcome::failure(0, "No Toolbar", "The current document has no toolbar."));
                }
                work(*toolbar, arguments, reply);
            };
        };
    // Shared by commands that report the toolbar as it stands: the controller's visible state with
    // the panel's own visibility added.
    const auto answerState = [](SKPToolbarWindow& toolbar, const sk::ActionReply& reply) {
        nlohmann::json state = toolbar.toolbarController().visibleState();
        // Whether the toolbar is up over its window (its ✕ takes it down), shown or not.
        state["shown"] = !toolbar.panel().isHidden();
        reply(sk::ActionOutcome::success(state));
    };
    host_.addAction("toolbar", onToolbar([answerState](SKPToolbarWindow& toolbar, const std::vector<std::string>&,
                                                       const sk::ActionReply& reply) { answerState(toolbar, reply); }));
    host_.addAction("connect", onToolbar([](SKPToolbarWindow& toolbar, const std::vector<std::string>& arguments,
                                            const sk::ActionReply& reply) {
                        SKPKitPicker* picker = toolbar.toolbarController().kitPicker();
                        // The order matters: the picker must exist and be showing before it is
                        // asked to click, and the click comes last because it is the step that
                        // acts.
                        if (arguments.size() != 2 || picker == nullptr ||
                            !toolbar.toolbarController().showingPopover() ||
                            !picker->clickKit(arguments[0], arguments[1])) {
                            return reply(sk::ActionOutcome::failure(0, "No Such Kit",
                                                                    "Open the kit picker with \"kits\" and name a "
                                                                    "kit it lists: connect SPACE_ID KIT_UUID."));
                        }
                        reply(sk::ActionOutcome::success(toolbar.toolbarController().visibleState()));
                    }));
    host_.addAction("version", onToolbar([](SKPToolbarWindow& toolbar, const std::vector<std::string>& arguments,
                                            const sk::ActionReply& reply) {
                        SKPToolbarController& controller = toolbar.toolbarController();
                        const std::optional<SKPKit>& kit = controller.kit();
                        long long number = 0;
                        try {
                            // A missing or unreadable number becomes -1, which is then looked up
                            // like any other and normally matches no version.
                            number = arguments.size() == 1 ? std::stoll(arguments[0]) : -1;
                        } catch (const std::exception&) {
                            number = -1;
                        }
                        int index = -1;
                        // The controller takes a version's place in the list, not its number. With
                        // versions 7, 5 and 3, the argument 5 gives index 1. Without a connected
                        // kit the loop doesn't run and the index stays -1.
                        for (std::size_t i = 0; kit && i < kit->versions().size(); ++i) {
                            if (kit->versions()[i].version() == number) {
                                index = static_cast<int>(i);
                            }
                        }
                        if (index < 0) {
                            return reply(sk::ActionOutcome::failure(0, "No Such Version",
                                                                    "Name a version number of the connected kit."));
                        }
                        controller.versionSelected(index);
                        reply(sk::ActionOutcome::success(controller.visibleState()));
                    }));
    host_.addAction("open-kit", onToolbar([](SKPToolbarWindow& toolbar, const std::vector<std::string>&,
                                             const sk::ActionReply& reply) {
                        // Sends the kit button a click with Alt held; the same call without a
                        // modifier is what opens the picker for "kits".
                        toolbar.toolbarController().kitButtonSelected(Qt::AltModifier);
                        reply(sk::ActionOutcome::success(toolbar.toolbarController().visibleState()));
                    }));
    host_.addAction("close-toolbar", onToolbar([](SKPToolbarWindow& toolbar, const std::vector<std::string>&,
                                                  const sk::ActionReply& reply) {
                        toolbar.toolbarController().closeSelected(Qt::NoModifier);
                        reply(sk::ActionOutcome::success(nlohmann::json{{"shown", !toolbar.panel().isHidden()}}));
                    }));
    // "kit-menu" lists the kit button's menu; "kit-menu ITEM…" chooses the item of that title.
    host_.addAction("kit-menu", onToolbar([](SKPToolbarWindow& toolbar, const std::vector<std::string>& arguments,
                                             const sk::ActionReply& reply) {
                        QMenu* menu = toolbar.toolbarController().makeKitMenu();
                        std::string wanted;
                        // A script's arguments arrive split into words, so they are joined with
                        // single spaces again to match a title of several words.
                        for (const std::string& word : arguments) {
                            wanted += (wanted.empty() ? "" : " ") + word;
                        }
                        nlohmann::json items = nlohmann::json::array();
                        for (QAction* item : menu->actions()) {
                            if (item->isSeparator()) {
                                continue;
                            }
                            const std::string title = item->text().toStdString();
                            // The title has to match exactly, and the first item that does decides
                            // the outcome, even when it is disabled.
                            if (!wanted.empty() && title == wanted) {
                                if (!item->isEnabled()) {
                                    return reply(sk::ActionOutcome::failure(0, "Not Available",
                                                                            "\"" + title + "\" is not available now."));
                                }
                                // The reply goes out before the item is triggered, so the script
                                // doesn't have to wait for whatever the item sets off.
                                reply(sk::ActionOutcome::success({{"chose", title}}));
                                item->trigger();
                                return;
                            }
                            items.push_back({{"title", title}, {"enabled", item->isEnabled()}});
                        }
                        // Reaching this point with a title means that no item had it, so the list
                        // gathered so far is dropped.
                        if (!wanted.empty()) {
                            return reply(sk::ActionOutcome::failure(0, "No Such Item",
                                                                    "The kit menu has no item \"" + wanted + "\"."));
                        }
                        reply(sk::ActionOutcome::success(items));
                    }));
    host_.addAction("debug-clicks",
                    onToolbar([this](SKPToolbarWindow& toolbar, const std::vector<std::string>& arguments,
                                     const sk::ActionReply& reply) {
                        int clicks = 0;
                        try {
                            // Keeps the count between 0 and 100; with no readable number nothing
                            // is clicked and the command only reports the debug mode.
                            clicks = arguments.size() == 1 ? std::clamp(std::stoi(arguments[0]), 0, 100) : 0;
                        } catch (const std::exception&) {
                            clicks = 0;
                        }
                        for (int i = 0; i < clicks; ++i) {
                            // Each round is an Alt-click on the close button, the same call
                            // "close-toolbar" makes without a modifier.
                            toolbar.toolbarController().closeSelected(Qt::AltModifier);
                        }
                        reply(sk::ActionOutcome::success(nlohmann::json{{"debug", manager_.debugMode()}}));
                    }));
}

// Asks for the spaces before touching the toolbar, so a failed request is answered with its own
// error and the picker isn't opened. A document without a toolbar gets the list made from the
// answer itself.
void ScriptHalf::kits(const sk::ActionReply& reply) {
    manager_.makeDataRequest(
        "GET", "/v1/spaces", std::nullopt,
        [this, reply](const std::optional<nlohmann::json>& result, const std::optional<SKPError>& error) {
            if (result) {
                // With a toolbar, its kit picker opens and its rows are the answer.
                if (SKPToolbarWindow* toolbar = currentToolbar()) {
                    return answerWithPickerRows(*toolbar, reply);
                }
            }
            listKits(result, error, reply);
        });
}

// Opens the kit picker as a click would and answers once it has loaded. Waiting is done with a
// timer instead of a loop, so the main thread stays free to receive the kits.
void ScriptHalf::answerWithPickerRows(SKPToolbarWindow& toolbar, const sk::ActionReply& reply) {
    SKPToolbarController& controller = toolbar.toolbarController();
    controller.kitButtonSelected(Qt::NoModifier);
    // The counter is shared because the timer is given a copy of the function; a plain captured
    // number would start again in each copy.
    auto waited = std::make_shared<int>(0);
    // The function holds a pointer to itself so that it can be scheduled again. Both ways of
    // finishing clear it, which breaks that ring; otherwise the function and the reply it holds
    // would never be freed. Clearing comes last, since it may destroy the captured values.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [picker = QPointer<SKPKitPicker>(controller.kitPicker()), reply, waited, poll] {
        // The picker pointer turns null by itself if the picker is destroyed meanwhile. The first
        // check is immediate and later ones come 50 ms apart, so after 600 tries, about 30
        // seconds, it gives up.
        if (picker == nullptr || ++*waited > 600) {
            reply(sk::ActionOutcome::failure(0, "Error", "The kit picker did not load."));
            *poll = nullptr;
        } else if (!picker->loading()) {
            reply(sk::ActionOutcome::success(picker->rows()));
            *poll = nullptr;
        } else {
            QTimer::singleShot(50, *poll);
        }
    };
    (*poll)();
}

// Answers without a toolbar: one flat row for each kit, or the request's error.
void ScriptHalf::listKits(const std::optional<nlohmann::json>& result, const std::optional<SKPError>& error,
                          const sk::ActionReply& reply) {
    if (!result) {
        // Should a request fail without saying why, latestVersionError stands in, so the script
        // still gets a title and a message.
        const SKPError failure = error.value_or(latestVersionError());
        return reply(
            sk::ActionOutcome::failure(static_cast<std::int64_t>(failure.code), failure.title, failure.message));
    }
    nlohmann::json kits = nlohmann::json::array();
    const auto spaces = result->find("spaces");
    // A missing or mistyped list of spaces counts as an empty one, so the answer is then an empty
    // list and not a failure.
    for (const nlohmann::json& space :
         spaces != result->end() && spaces->is_array() ? *spaces : nlohmann::json::array()) {
        const auto list = space.find("kits");
        if (list == space.end() || !list->is_array()) {
            continue;
        }
        for (const nlohmann::json& kit : *list) {
            // The space's id and name are repeated on each of its kits, so a space with two kits
            // gives two rows and a row can be read alone. Fields the answer lacks become null.
            kits.push_back({{"space_id", space.value("space_id", nlohmann::json())},
                            {"space", space.value("name", nlohmann::json())},
                            {"kit_uuid", kit.value("kit_uuid", nlohmann::json())},
                            {"name", kit.value("name", nlohmann::json())}});
        }
    }
    reply(sk::ActionOutcome::success(kits));
}

}  // namespace skp
