// A named request for work that only the script half can do (it alone reads and
// edits documents), with the object it is about, extra input, and the handler the
// sender attached. The script answers with success() or error(), and may report
// progress with status(). Lives on the thread that sent it; see ActionHandler.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "SKPlimoPlugin/Core/SKPError.hpp"

namespace sk {
class Document;
}

namespace skp {

class SKPStorage;
class SKPSyncObject;
class SKPToolbar;

class SKPAction {
public:
    using Handler = std::function<void(const std::any& result, const std::optional<SKPError>& error)>;

    // The action names; "CurentDocumentName" keeps the spelling the script half answers to.
    static constexpr const char* CurrentDocumentName = "CurentDocumentName";
    static constexpr const char* PreparePushSessionName = "PreparePushSession";
    static constexpr const char* ProcessPushDuplicatesName = "ProcessPushDuplicates";
    static constexpr const char* PopulatePullSessionName = "PopulatePullSession";
    static constexpr const char* CreateSharedObjectInstanceName = "CreateSharedObjectInstance";
    static constexpr const char* PreparePasteboardName = "PreparePasteboard";
    static constexpr const char* CreatePoolSourceName = "CreatePoolSource";
    static constexpr const char* GeneratePreviewName = "GeneratePreview";
    static constexpr const char* RemoveSelectionName = "RemoveSelection";
    static constexpr const char* AddToDocumentName = "AddToDocument";
    static constexpr const char* BundleForSyncObjectName = "BundleForSyncObject";
    static constexpr const char* CheckSyncStatusName = "CheckSyncStatus";

    // Hashing version of the archives the script half hashes.
    static constexpr int hashingVersion = 2;

    SKPAction(std::string name, std::any object, SKPToolbar* toolbar = nullptr, Handler handler = nullptr)
        : name_(std::move(name)), object_(std::move(object)), toolbar_(toolbar), handler_(std::move(handler)) {}

    // The "BundleForSyncObject" action for `object`.
    static SKPAction bundleForSyncObjectAction(const std::shared_ptr<SKPSyncObject>& object, SKPToolbar* toolbar,
                                               Handler handler);

    const std::string& name() const { return name_; }
    const std::any& object() const { return object_; }
    SKPToolbar* toolbar() const { return toolbar_; }
    nlohmann::json info;

    // For the script: the toolbar's document and its sync state (none without a
    // toolbar), and whether the plug-in logs in debug mode.
    sk::Document* document() const;
    std::shared_ptr<SKPStorage> storage() const;
    static bool debugMode();

    // Called by the script: run the handler (when there is one).
    void success(const std::any& value) const;
    void error(const SKPError& error) const;
    void errorWithTitle(const std::string& title, const std::string& message) const {
        error(SKPError::errorWithTitle(title, message));
    }
    // Progress code for the toolbar; ignored without a toolbar.
    void status(int code) const;

private:
    std::string name_;
    std::any object_;
    SKPToolbar* toolbar_;
    Handler handler_;
};

// The script half's receiver of actions.
class ActionHandler {
public:
    virtual ~ActionHandler() = default;
    virtual void callAction(SKPAction& action) = 0;
};

// Hands `action` to `target` on the caller's thread; false, logged, without one.
bool callJSTarget(ActionHandler* target, SKPAction& action);

// Runs `work` on the main thread after `seconds`.
void performBlockAfterDelay(std::function<void()> work, double seconds);

}  // namespace skp
