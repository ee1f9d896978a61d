// The plug-in's script half: the only part that reaches documents, and only
// through the host's interfaces. It starts the manager as the host expects
// (shared manager, action handler, debug mode, manifest check, a toolbar per
// document), answers the manager's actions, and adds the host actions "status"
// and "kits". Main thread.
#pragma once

#include <QMetaObject>

#include "SKPlimoPlugin/Core/SKPAction.hpp"
#include "SketchHost/API/HostAPI.hpp"

namespace skp {

class SKPManager;

class ScriptHalf : public ActionHandler {
public:
    // Starts the manager for `host` and registers with it.
    explicit ScriptHalf(sk::HostAPI& host, SKPManager& manager);
    ~ScriptHalf() override;

    void callAction(SKPAction& action) override;

private:
    void status(const sk::ActionReply& reply);
    void kits(const sk::ActionReply& reply);

    sk::HostAPI& host_;
    SKPManager& manager_;
    QMetaObject::Connection statusEvents_;
};

}  // namespace skp
