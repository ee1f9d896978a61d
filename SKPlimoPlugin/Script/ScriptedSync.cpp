/*
 * Runs the host's scripted compare, push, pull and sync-state commands against the current
 * document. A compare, push or pull becomes a Run, kept in runs_ from startRun() until finish(),
 * while its session reports back through the delegate calls into the run's next step. Compare and
 * push gather on a pool worker, return through run_main and then fetch; pull starts with the
 * fetch. Later steps hold the run weakly, so a reply that arrives after the run has gone does
 * nothing. finish() is the common way out of a started run: it commits the storage and then
 * answers the script.
 */
#include "SKPlimoPlugin/Script/ScriptedSync.hpp"

#include <QCoreApplication>
#include <QThreadPool>
#include <algorithm>
#include <cstdlib>

#include "SKPlimoPlugin/Core/SKPLog.hpp"
#include "SKPlimoPlugin/Core/SKPManager.hpp"
#include "SKPlimoPlugin/Core/SKPToolbar.hpp"
#include "SKPlimoPlugin/Script/SessionActions.hpp"
#include "SKPlimoPlugin/Sync/JSONText.hpp"
#include "SKPlimoPlugin/Sync/SKPPullSession.hpp"
#include "SKPlimoPlugin/Sync/SKPPushSession.hpp"
#include "SKPlimoPlugin/Sync/SKPStorage.hpp"

namespace skp {

// The state of one command under way, and the delegate of its session. Success and failure both
// arrive in next: no error means the stage is done, an error ends the run. A run uses either push
// or pull, and next must be set before the session starts fetching, since calling an empty
// std::function throws.
struct ScriptedSync::Run : SKPPushSessionDelegate, SKPPullSessionDelegate {
    sk::ActionReply reply;
    sk::Document* document = nullptr;
    // Shared ownership, so forget() can drop the map's entry while the run goes on using its
    // storage.
    std::shared_ptr<SKPStorage> storage;
    std::string kitID;  // the kit the command names
    std::shared_ptr<SKPPushSession> push;
    std::shared_ptr<SKPPullSession> pull;
    // Read in next once the diff is there: false answers with the diff, true goes on to
    // sendBundles().
    bool sendAfterCompare = false;
    std::function<void(const std::optional<SKPError>&)> next;

    void pushSessionDidFail(SKPPushSession&, const SKPError& error) override { next(error); }
    void pushSessionDidPopulateDiff(SKPPushSession&, SKPDiff&) override { next(std::nullopt); }
    void pullSessionDidFail(SKPPullSession&, const SKPError& error) override { next(error); }
    void pullSessionDidFetchAssets(SKPPullSession&) override { next(std::nullopt); }
};

namespace {

sk::ActionOutcome failureOf(const SKPError& error) {
    return sk::ActionOutcome::failure(static_cast<std::int64_t>(error.code), error.title, error.message);
}

// An object without a name is reported with an empty string, so the "name" key is present for
// scripts either way.
nlohmann::json objectSummary(const SKPSyncObject& object) {
    return {{"sync_id", object.syncID()},         {"type", object.type()},
            {"name", object.name().value_or("")}, {"resolution", object.resolutionType()},
            {"conflict", object.conflictType()},  {"warnings", object.mergeWarnings()}};
}

nlohmann::json listSummary(const SyncObjectList& objects) {
    // Starts as an explicit array so that an empty list is written as [] and not as null.
    nlohmann::json list = nlohmann::json::array();
    for (const auto& object : objects) {
        list.push_back(objectSummary(*object));
    }
    return list;
}

}  // namespace

// Compare and push share one path; the flag decides whether it stops at the diff or goes on to
// send.
ScriptedSync::ScriptedSync(sk::HostAPI& host, SKPManager& manager) : host_(host), manager_(manager) {
    host_.addAction("compare", [this](const std::vector<std::string>& arguments, sk::ActionReply reply) {
        compare(arguments, reply, false);
    });
    host_.addAction("push", [this](const std::vector<std::string>& arguments, sk::ActionReply reply) {
        compare(arguments, reply, true);
    });
    host_.addAction(
        "pull", [this](const std::vector<std::string>& arguments, sk::ActionReply reply) { pull(arguments, reply); });
    host_.addAction("sync-state", [this](const std::vector<std::string>&, sk::ActionReply reply) { syncState(reply); });
}

// The flag is cleared before waiting, so a gathering that finishes during the wait finds it false
// and starts no fetch. The wait covers the whole global pool, not just this object's workers.
ScriptedSync::~ScriptedSync() {
    *alive_ = false;
    // A gathering worker still running holds its run; wait for it before the
    // storages it reads go away, running the main-thread work it may be waiting for.
    while (!QThreadPool::globalInstance()->waitForDone(10)) {
        // A worker waiting for main-thread work could never finish if this thread only blocked, so
        // events are handled between waits of 10 ms.
        QCoreApplication::processEvents();
    }
}

// The toolbar is asked on each call, so once a document has a toolbar with a storage, that one
// wins over an entry made here earlier.
std::shared_ptr<SKPStorage> ScriptedSync::storageFor(sk::Document& document) {
    if (SKPToolbar* toolbar = manager_.existingToolbarForDocument(document)) {
        if (auto storage = toolbar->storage()) {
            return storage;
        }
    }
    // Indexing inserts an empty pointer for a new document, which the block below fills; later
    // calls find it set and skip the migration.
    auto& storage = storages_[&document];
    if (!storage) {
        // The version is at least 1: a plug-in version of 0 gives 1, and 7 stays 7.
        const std::int64_t version = std::max(manager_.pluginVersion(), 1);
        storage = std::make_shared<SKPStorage>(document, host_.pluginCommand(), version);
        storage->performMigrationsToVersion(version);
    }
    return storage;
}

// Entries are keyed by the document's address, so one must go when its document does; otherwise a
// new document at the same address would be given the old storage.
void ScriptedSync::forget(sk::Document& document) { storages_.erase(&document); }

// Works on the session base type, so push and pull report their diffs in the same shape. Sections
// are given by name only.
nlohmann::json ScriptedSync::diffSummary(const SKPSession& session) {
    const SKPDiff& diff = session.diff();
    nlohmann::json sections = nlohmann::json::array();
    for (const SKPSection& section : diff.kitSections) {
        sections.push_back(section.name());
    }
    return {{"needsResolution", session.needsResolution()},
            {"hasSilentChanges", session.hasSilentChanges()},
            {"sections", sections},
            {"inserted", listSummary(diff.inserted)},
            {"updated", listSummary(diff.updated)},
            {"upToDate", listSummary(diff.upToDate)},
            {"revert", listSummary(diff.revert)},
            {"versionBumps", listSummary(diff.versionBumps)}};
}

sk::Document* ScriptedSync::connect(const std::vector<std::string>& arguments, const sk::ActionReply& reply) {
    sk::Document* document = host_.currentDocument();
    if (document == nullptr) {
        reply(sk::ActionOutcome::failure(0, "Error", "No document is open."));
        return nullptr;
    }
    if (arguments.empty() || arguments[0].empty()) {
        reply(sk::ActionOutcome::failure(0, "Error", "Name the kit: its uuid."));
        return nullptr;
    }
    const auto storage = storageFor(*document);
    // The kit is replaced only when the id differs, so repeating a command with the same id keeps
    // the kit object already in the storage.
    if (!storage->kit() || storage->kit()->kitID() != arguments[0]) {
        storage->updateKit(SKPKit::withID(arguments[0]));
    }
    return document;
}

std::shared_ptr<ScriptedSync::Run> ScriptedSync::startRun(const std::vector<std::string>& arguments,
                                                          const sk::ActionReply& reply) {
    sk::Document* document = connect(arguments, reply);
    if (document == nullptr) {
        return nullptr;
    }
    // Made only after connect() succeeded, so a refused command has had its one reply and leaves
    // nothing in runs_.
    auto run = std::make_shared<Run>();
    run->reply = reply;
    run->document = document;
    run->storage = storageFor(*document);
    run->kitID = arguments[0];
    runs_.push_back(run);
    return run;
}

DataRequestSender ScriptedSync::sender() {
    // The closure holds a plain pointer to this object, so it must not be called once the object
    // is gone.
    return [this](const std::string& method, const std::string& path, std::optional<nlohmann::json> body,
                  SKPManager::Completion completion) {
        manager_.makeDataRequest(method, path, std::move(body), std::move(completion));
    };
}

// Commits on failure too, so storage changes made before the error are kept. The caller must pass
// its own pointer, not an element of runs_: the erase would otherwise change the reference while
// the run is still needed for the reply.
void ScriptedSync::finish(const std::shared_ptr<Run>& run, const sk::ActionOutcome& outcome) {
    run->storage->commitChanges();
    std::erase(runs_, run);
    run->reply(outcome);
}

void ScriptedSync::compare(const std::vector<std::string>& arguments, const sk::ActionReply& reply, bool push) {
    const auto run = startRun(arguments, reply);
    if (!run) {
        return;
    }
    run->push = std::make_shared<SKPPushSession>("sync", run->storage);
    run->push->setDelegate(std::weak_ptr<SKPPushSessionDelegate>(run));
    run->sendAfterCompare = push;
    // The run owns this closure, so a strong pointer here would form a cycle and the run would
    // never be freed.
    run->next = [this, run = std::weak_ptr<Run>(run)](const std::optional<SKPError>& error) {
        const auto current = run.lock();
        if (!current) {
            return;
        }
        if (error) {
            return finish(current, failureOf(*error));
        }
        if (!current->sendAfterCompare) {
            return finish(current, sk::ActionOutcome::success(diffSummary(*current->push)));
        }
        sendBundles(current);
    };
    const std::weak_ptr<bool> alive = alive_;
    // The archives and hashes are made off the main thread, which only copies the
    // document's objects for them.
    QThreadPool::globalInstance()->start([this, run, alive] {
        std::optional<SKPError> failure;
        // An exception leaving a pool thread would end the process, so it is turned into an error
        // and reported from the closure below.
        try {
            preparePushSession(*run->document, *run->push, nullptr);
        } catch (const std::exception& error) {
            failure = SKPError::errorWithTitle("Error", error.what());
        }
        run_main([this, run, alive, failure] {
            // Checked before anything touches this object: the lock fails once it is destroyed,
            // and the value is false while its destructor is still handling events.
            if (!alive.lock() || !*alive.lock()) {
                return;
            }
            if (failure) {
                return finish(run, failureOf(*failure));
            }
            // The toolbar shares the storage and lets go of a kit it cannot load, as
            // one known by its id alone; the comparison is with the kit named.
            if (!run->storage->kit() || run->storage->kit()->kitID() != run->kitID) {
                run->storage->updateKit(SKPKit::withID(run->kitID));
            }
            run->push->fetchPlimoData(sender());
        });
    });
}

void ScriptedSync::sendBundles(const std::shared_ptr<Run>& run) {
    SKPPushSession& session = *run->push;
    const SyncObjectList& objects = session.commitResolutions();
    nlohmann::json sent = nlohmann::json::array();
    nlohmann::json notWritten = nlohmann::json::array();
    try {
        for (const auto& object : objects) {
            // Skipped objects appear neither in the request nor in notWritten. With three objects,
            // one skipped and one whose bundle fails to write, one is sent and notWritten holds
            // one id.
            if (object->resolutionType() == resolutionSkip) {
                continue;
            }
            nlohmann::json record = object->sketchJSON();
            // Colors travel as their JSON record alone; other types also need a bundle folder,
            // named in the record by its path.
            if (object->type() != "COLOR") {
                const auto folder = session.prepareBundleFolder(object->syncID());
                if (!bundleForSyncObject(*object).writeToDirectory(folder)) {
                    notWritten.push_back(object->syncID());
                    continue;
                }
                record["bundle_url"] = folder.string();
            }
            sent.push_back(std::move(record));
        }
    } catch (const std::exception& error) {
        session.cleanup();
        return finish(run, sk::ActionOutcome::failure(0, "Error", error.what()));
    }
    if (sent.empty()) {
        session.cleanup();
        return finish(run, sk::ActionOutcome::success(
                               {{"added", 0}, {"errors", nlohmann::json::array()}, {"notWritten", notWritten}}));
    }
    const nlohmann::json body = {{"kit_uuid", run->kitID}, {"objects", sent}, {"method", session.method()}};
    std::weak_ptr<Run> weak = run;
    manager_.makeDataRequest(
        "POST", "/sk1/assets", body,
        [this, weak, notWritten](const std::optional<nlohmann::json>& result, const std::optional<SKPError>& error) {
            const auto current = weak.lock();
            if (!current) {
                return;
            }
            // Cleanup waits for the answer because the request refers to the bundle folders by
            // path.
            current->push->cleanup();
            if (!result) {
                return finish(current, failureOf(error.value_or(latestVersionError())));
            }
            int added = 0;
            const auto entries = result->find("added");
            // A missing or non-array "added" gives a null value, which loops zero times.
            for (const auto& entry : entries != result->end() && entries->is_array() ? *entries : nlohmann::json()) {
                const nlohmann::json sketch = entry.value("sketch", nlohmann::json::object());
                const auto object = current->push->objectForSyncID(textValue(sketch, "sync_id").value_or(""));
                // Only entries that match an object of this session still tied to a document
                // object are counted: three entries with one unknown id give "added" 2.
                if (!object || !object->object()) {
                    continue;
                }
                // What was sent is now the common base of both sides.
                current->storage->storeName(textValue(sketch, "name").value_or(""),
                                            textValue(sketch, "hash").value_or(""), *object->object(),
                                            object->storageKey());
                ++added;
            }
            finish(current, sk::ActionOutcome::success({{"added", added},
                                                        {"errors", result->value("errors", nlohmann::json::array())},
                                                        {"notWritten", notWritten}}));
        });
}

void ScriptedSync::pull(const std::vector<std::string>& arguments, const sk::ActionReply& reply) {
    if (arguments.size() < 2) {
        return reply(sk::ActionOutcome::failure(0, "Error", "Name the kit and its version: pull KIT_UUID VERSION."));
    }
    char* end = nullptr;
    // The whole argument must be a number: "12" passes, while "", "12a" and "-1" are refused. This
    // comes before startRun(), so a bad version leaves the document's kit as it was.
    const long long version = std::strtoll(arguments[1].c_str(), &end, 10);
    if (end == arguments[1].c_str() || *end != '\0' || version < 0) {
        return reply(sk::ActionOutcome::failure(0, "Error", "The version must be a number."));
    }
    const auto run = startRun(arguments, reply);
    if (!run) {
        return;
    }
    run->pull = std::make_shared<SKPPullSession>("sync", run->storage);
    run->pull->setDelegate(std::weak_ptr<SKPPullSessionDelegate>(run));
    run->next = [this, run = std::weak_ptr<Run>(run)](const std::optional<SKPError>& error) {
        const auto current = run.lock();
        if (!current) {
            return;
        }
        if (error) {
            return finish(current, failureOf(*error));
        }
        SKPPullSession& session = *current->pull;
        // The document's side goes in after the fetched assets and before populateDiff(), which
        // compares the two.
        populatePullSession(*current->document, session);
        session.populateDiff();
        // Taken before the resolutions are committed, so the answer shows the diff as it was
        // found.
        const nlohmann::json diff = diffSummary(session);
        session.commitResolutions();
        session.fetchDataForObjects(manager_.downloader(), [this, run = std::weak_ptr<Run>(current), diff] {
            run_main([this, run, diff] {
                const auto fetched = run.lock();
                if (!fetched) {
                    return;
                }
                const AddToDocumentOutcome outcome = addToDocument(*fetched->document, *fetched->pull);
                // Joins two kinds of failure: objects whose data did not arrive, and those that
                // could not be added to the document.
                nlohmann::json failed = nlohmann::json::array();
                for (const auto& object : fetched->pull->missingData()) {
                    failed.push_back(object->syncID());
                }
                for (const std::string& id : outcome.failed) {
                    failed.push_back(id);
                }
                finish(fetched, sk::ActionOutcome::success({{"inserted", outcome.inserted},
                                                            {"updated", outcome.updated},
                                                            {"duplicated", outcome.duplicated},
                                                            {"failed", failed},
                                                            {"diff", diff}}));
            });
        });
    };
    SKPKit kit = SKPKit::withID(arguments[0]);
    kit.setSelectedVersion(version);
    run->pull->fetchAssetsInKit(kit, sender());
}

// Takes no kit id and leaves the connection alone, though storageFor() may create and migrate a
// storage on first use.
void ScriptedSync::syncState(const sk::ActionReply& reply) {
    sk::Document* document = host_.currentDocument();
    if (document == nullptr) {
        return reply(sk::ActionOutcome::failure(0, "Error", "No document is open."));
    }
    const auto storage = storageFor(*document);
    nlohmann::json state = nlohmann::json(document->documentData().userInfo(kPluginIdentifier));
    // Null when no kit is connected. This key and "pending" are set on a copy, so the document's
    // stored data is untouched.
    state["kit_uuid"] = storage->kit() ? nlohmann::json(storage->kit()->kitID()) : nlohmann::json();
    state["pending"] = storage->hasChanges();
    reply(sk::ActionOutcome::success(state));
}

}  // namespace skp
