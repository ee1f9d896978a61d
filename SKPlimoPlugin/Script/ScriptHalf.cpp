#include "SKPlimoPlugin/Script/ScriptHalf.hpp"

#include <QMenu>

#include "SKPlimoPlugin/Core/SKPLog.hpp"
#include "SKPlimoPlugin/Core/SKPManager.hpp"

namespace skp {

ScriptHalf::ScriptHalf(sk::HostAPI& host, SKPManager& manager) : host_(host), manager_(manager) {
    manager_.setActionHandler(this);
    manager_.setDebugMode(false);
    if (QMenu* plugins = host_.pluginsMenu()) {
        plugins->addAction("Plimo");
    }
    manager_.checkManifestVersion(host_.bundleFolder());
    host_.observeDocuments([this](sk::Document& document, sk::DocumentEvent event) {
        if (event == sk::DocumentEvent::opened) {
            manager_.setCurrentDocument(&document);
            manager_.toolbarForDocument(document);
        } else if (event == sk::DocumentEvent::closing) {
            manager_.removeToolbar(document);
        }
    });
    // Scripts see status changes as they happen, not only when they ask.
    statusEvents_ = QObject::connect(&manager_, &SKPManager::statusChanged, [this](int status) {
        host_.postEvent({{"status", status}, {"name", pluginStatusName(status)}});
    });
    host_.addAction("status", [this](const std::vector<std::string>&, sk::ActionReply reply) { status(reply); });
    host_.addAction("kits", [this](const std::vector<std::string>&, sk::ActionReply reply) { kits(reply); });
}

ScriptHalf::~ScriptHalf() {
    QObject::disconnect(statusEvents_);
    manager_.setActionHandler(nullptr);
}

void ScriptHalf::callAction(SKPAction& action) {
    if (action.name() == SKPAction::CurrentDocumentName) {
        sk::Document* document = host_.currentDocument();
        action.success(document != nullptr ? document->name() : std::string());
    } else if (action.name() == SKPAction::RemoveSelectionName) {
        if (sk::Document* document = host_.currentDocument()) {
            document->removeSelection();
        }
    } else {
        SKPLog("No script for action " + action.name());
        action.errorWithTitle("Error", "This action is not available in this version of the plugin.");
    }
}

void ScriptHalf::status(const sk::ActionReply& reply) {
    manager_.checkPlimoStatus([this, reply](int status) {
        nlohmann::json result = {{"status", status}, {"name", pluginStatusName(status)}, {"signedIn", nullptr}};
        if (status != ready) {
            return reply(sk::ActionOutcome::success(result));
        }
        // Whether someone is signed in shows in the answer of a route that needs a session.
        manager_.makeDataRequest(
            "GET", "/v1/spaces", std::nullopt,
            [reply, result](const std::optional<nlohmann::json>& spaces, const std::optional<SKPError>& error) mutable {
                if (spaces) {
                    result["signedIn"] = true;
                } else if (error && error->code == 401) {
                    result["signedIn"] = false;
                }
                reply(sk::ActionOutcome::success(result));
            });
    });
}

void ScriptHalf::kits(const sk::ActionReply& reply) {
    manager_.makeDataRequest(
        "GET", "/v1/spaces", std::nullopt,
        [reply](const std::optional<nlohmann::json>& result, const std::optional<SKPError>& error) {
            if (!result) {
                const SKPError failure = error.value_or(latestVersionError());
                return reply(sk::ActionOutcome::failure(static_cast<std::int64_t>(failure.code), failure.title,
                                                        failure.message));
            }
            nlohmann::json kits = nlohmann::json::array();
            const auto spaces = result->find("spaces");
            for (const nlohmann::json& space :
                 spaces != result->end() && spaces->is_array() ? *spaces : nlohmann::json::array()) {
                const auto list = space.find("kits");
                if (list == space.end() || !list->is_array()) {
                    continue;
                }
                for (const nlohmann::json& kit : *list) {
                    kits.push_back({{"space_id", space.value("space_id", nlohmann::json())},
                                    {"space", space.value("name", nlohmann::json())},
                                    {"kit_uuid", kit.value("kit_uuid", nlohmann::json())},
                                    {"name", kit.value("name", nlohmann::json())}});
                }
            }
            reply(sk::ActionOutcome::success(kits));
        });
}

}  // namespace skp
