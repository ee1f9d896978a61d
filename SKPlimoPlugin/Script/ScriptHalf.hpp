// The plug-in's script half: the only part that reaches documents, and only
// through the host's interfaces. It starts the manager as the host expects
// (shared manager, action handler, debug mode, manifest check, a toolbar per
// document), answers the manager's actions (the sessions' among them), and adds
// the host actions "status", "kits" and the scripted sync actions. Main thread,
// except "PreparePushSession" and "BundleForSyncObject", which may come from a
// worker.
#pragma once

#include <QMetaObject>
#include <memory>

#include "SKPlimoPlugin/Core/SKPAction.hpp"
#include "SketchHost/API/HostAPI.hpp"

namespace skp {

class SKPManager;
class ScriptedSync;

class ScriptHalf : public ActionHandler {
public:
    // Starts the manager for `host` and registers with it.
    explicit ScriptHalf(sk::HostAPI& host, SKPManager& manager);
    ~ScriptHalf() override;

    void callAction(SKPAction& action) override;
    ScriptedSync& scriptedSync() { return *sync_; }

private:
    void status(const sk::ActionReply& reply);
    void kits(const sk::ActionReply& reply);
    // The session actions; false when `action` is none of them.
    bool callSessionAction(SKPAction& action);

    sk::HostAPI& host_;
    SKPManager& manager_;
    QMetaObject::Connection statusEvents_;
    std::unique_ptr<ScriptedSync> sync_;
};

}  // namespace skp
