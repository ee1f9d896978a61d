// The plug-in's script half: the only part that reaches documents, and only
// through the host's interfaces. It starts the manager as the host expects
// (shared manager, action handler, debug mode, manifest check, a toolbar per
// document), answers the manager's actions (the sessions' among them), and adds
// the host actions "status", "kits", the toolbar's ("toolbar", "connect",
// "version", "open-kit", "kit-menu", "close-toolbar", "debug-clicks", "drive") and the
// scripted sync actions, and the item Plugins ▸ Plimo, which shows the current
// document's toolbar. Main thread,
// except "PreparePushSession" and "BundleForSyncObject", which may come from a
// worker.
#pragma once

#include <QAction>
#include <QMetaObject>
#include <QPointer>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "SKPlimoPlugin/Core/SKPAction.hpp"
#include "SKPlimoPlugin/Script/LayerPainter.hpp"
#include "SketchHost/API/HostAPI.hpp"

namespace skp {

class SKPManager;
class ScriptedSync;
class SKPToolbarWindow;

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
    void answerWithPickerRows(SKPToolbarWindow& toolbar, const sk::ActionReply& reply);
    static void listKits(const std::optional<nlohmann::json>& result, const std::optional<SKPError>& error,
                         const sk::ActionReply& reply);
    void addToolbarActions();
    // The toolbar that scripted toolbar actions and flows go to (see "drive").
    SKPToolbarWindow* currentToolbar();
    // The document `action` is about: its toolbar's (none when that toolbar is
    // gone), else the host's current one.
    sk::Document* documentOf(const SKPAction& action);
    // Reads the images of the document `action` is about, for the lifetime of
    // `action`; from any thread but the main thread's waiters.
    drawing::ImageLoader documentImages(const SKPAction& action);
    // Shows the current document's toolbar (Plugins ▸ Plimo).
    void showCurrentToolbar();
    // Tells the document's toolbar how many layers are selected now.
    void selectionDidChange(sk::Document& document);
    // The session actions; false when `action` is none of them.
    bool callSessionAction(SKPAction& action);

    sk::HostAPI& host_;
    SKPManager& manager_;
    QMetaObject::Connection statusEvents_;
    QPointer<QAction> pluginsItem_;  // Plugins ▸ Plimo, in the host's menu
    std::unique_ptr<ScriptedSync> sync_;
    sk::Document* drivenDocument_ = nullptr;  // none: the host's current document
};

}  // namespace skp
