// The host's scripted sync actions, for people and tests driving the stand-in
// from a script until the toolbar's flows take over:
//   compare KIT_UUID        the push diff of the current document against the kit
//   push KIT_UUID           compare, accept the offered resolutions, send bundles
//   pull KIT_UUID VERSION   bring the kit version's assets into the document
//   sync-state              the document's stored sync state
// Each connects the document to the kit when it names another one. Main thread;
// a push's gathering runs on a worker of Qt's global thread pool.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SKPlimoPlugin/Sync/SKPPushSession.hpp"
#include "SketchHost/API/HostAPI.hpp"

namespace skp {

class SKPManager;
class SKPPushSession;
class SKPSession;
class SKPStorage;

class ScriptedSync {
public:
    ScriptedSync(sk::HostAPI& host, SKPManager& manager);
    ~ScriptedSync();

    ScriptedSync(const ScriptedSync&) = delete;
    ScriptedSync& operator=(const ScriptedSync&) = delete;

    // The document's one storage: its toolbar's, which the scripted commands share
    // with the toolbar's flows; for a document without a toolbar (a host without
    // windows), one of these commands' own, loaded and migrated on first use.
    std::shared_ptr<SKPStorage> storageFor(sk::Document& document);

    // The scripted "push KIT_UUID" and "pull KIT_UUID VERSION".
    void pushToKit(const std::vector<std::string>& arguments, const sk::ActionReply& reply) {
        compare(arguments, reply, true);
    }
    void pullFromKit(const std::vector<std::string>& arguments, const sk::ActionReply& reply) {
        pull(arguments, reply);
    }
    void forget(sk::Document& document);

    // A session's lists as JSON (what "compare" answers).
    static nlohmann::json diffSummary(const SKPSession& session);

private:
    struct Run;
    void compare(const std::vector<std::string>& arguments, const sk::ActionReply& reply, bool push);
    void sendBundles(const std::shared_ptr<Run>& run);
    void finish(const std::shared_ptr<Run>& run, const sk::ActionOutcome& outcome);
    // A run for the current document connected to the kit `arguments` name; none
    // (and `reply` answered) when it cannot start.
    std::shared_ptr<Run> startRun(const std::vector<std::string>& arguments, const sk::ActionReply& reply);
    // Requests through the manager.
    DataRequestSender sender();
    void pull(const std::vector<std::string>& arguments, const sk::ActionReply& reply);
    void syncState(const sk::ActionReply& reply);
    // The current document connected to `kitID`; none (and `reply` answered) when
    // there is no document or the kit id is missing.
    sk::Document* connect(const std::vector<std::string>& arguments, const sk::ActionReply& reply);

    sk::HostAPI& host_;
    SKPManager& manager_;
    std::map<sk::Document*, std::shared_ptr<SKPStorage>> storages_;
    std::vector<std::shared_ptr<Run>> runs_;  // actions under way
    // Set while this object lives: completions that outlive it do nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace skp
