/*
 * Registers named script actions on the host and drives a toolbar's sync flows and its resolution
 * sheet with them, giving each call its reply. Every action first looks up the current toolbar,
 * then hands that toolbar's controller to its work. Flow actions clear the last outcome, start the
 * flow and wait on the controller's signals until it ends or a sheet opens; sheet actions change
 * the open sheet and reply with its new state. A scripted sync can therefore run as "push", which
 * answers with a sheet, then "resolve" for its rows, then "confirm", which waits again for the
 * end.
 */
#include "SKPlimoPlugin/Script/FlowActions.hpp"

#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SKPlimoPlugin/Script/ScriptedSync.hpp"
#include "SKPlimoPlugin/Script/SessionActions.hpp"
#include "SKPlimoPlugin/Toolbar/SKPErrorListController.hpp"
#include "SKPlimoPlugin/Toolbar/SKPResolutionController.hpp"
#include "SKPlimoPlugin/Toolbar/SKPToolbarController.hpp"
#include "SKPlimoPlugin/Toolbar/SKPToolbarWindow.hpp"
#include "SketchHost/API/HostAPI.hpp"
#include "SketchHost/API/Pasteboard.hpp"

namespace skp {
namespace {

using ToolbarWork = std::function<void(SKPToolbarController&, const std::vector<std::string>&, const sk::ActionReply&)>;

sk::ActionOutcome noSheet() { return sk::ActionOutcome::failure(0, "No Sheet", "No resolution sheet is open."); }

// Puts one space between words and none before the first non-empty one: {"[1,", "2]"} gives "[1,
// 2]". No words give an empty string.
std::string joinedArguments(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& word : arguments) {
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

// Answers `reply` once the flow just started ends or opens a sheet; at once when
// nothing started (an alert, or nothing to do).
void answerWhenFlowSettles(SKPToolbarController& controller, const sk::ActionReply& reply) {
    // Builds the reply when called, not here, so it carries the outcome as it stands once the flow
    // has settled. The outcome is a copy, so adding "event" leaves the controller's own record
    // alone. It does not test the pointer itself: callers must know the controller is alive.
    const auto ended = [controller = QPointer<SKPToolbarController>(&controller)] {
        nlohmann::json outcome = controller->lastOutcome();
        outcome["event"] = "ended";
        return sk::ActionOutcome::success(outcome);
    };
    // Must come before the connections: a flow that ended inside its start has already sent its
    // signals, and waiting for them now would leave the script without an answer.
    if (!controller.hasFlowInFlight()) {
        return reply(ended());
    }
    // Shared by the slots below, which run after this function has returned.
    struct Wait {
        std::vector<QMetaObject::Connection> connections;
        bool answered = false;
    };
    auto wait = std::make_shared<Wait>();
    const auto settle = [wait, reply](const sk::ActionOutcome& outcome) {
        // One end can arrive through two signals, syncActionEnded and flowEnded, but the script
        // gets a single reply. The flag is set before the reply goes out, so a signal raised from
        // within the reply finds the wait already answered.
        if (wait->answered) {
            return;
        }
        wait->answered = true;
        // The controller outlives a single flow, so slots left connected would pile up with each
        // scripted call. One of these connections may be the slot now running; Qt keeps its
        // functor until the slot returns, so `reply` can still be used below.
        for (const auto& connection : wait->connections) {
            QObject::disconnect(connection);
        }
        reply(outcome);
    };
    QPointer<SKPToolbarController> self(&controller);
    // An end signal alone does not settle the wait. If one arrives while the controller still has
    // a flow in flight, it is passed over and a later signal is awaited.
    const auto maybeEnded = [self, settle, ended] {
        if (self != nullptr && !self->hasFlowInFlight()) {
            settle(ended());
        }
    };
    wait->connections.push_back(QObject::connect(&controller, &SKPToolbarController::syncActionEnded, maybeEnded));
    wait->connections.push_back(QObject::connect(&controller, &SKPToolbarController::flowEnded, maybeEnded));
    // A sheet needs the script's decisions before the flow can go on, so it settles this wait too.
    // The rest of the flow is awaited by "confirm" or "cancel", with connections of their own.
    wait->connections.push_back(QObject::connect(&controller, &SKPToolbarController::sheetOpened, [self, settle] {
        if (self != nullptr && self->resolutionController() != nullptr) {
            settle(sk::ActionOutcome::success({{"event", "sheet"}, {"sheet", self->resolutionController()->state()}}));
        }
    }));
}

// Runs `start` on the toolbar, then answers as the flow settles.
ToolbarWork flow(std::function<void(SKPToolbarController&, const std::vector<std::string>&)> start) {
    return [start = std::move(start)](SKPToolbarController& controller, const std::vector<std::string>& arguments,
                                      const sk::ActionReply& reply) {
        // Cleared before the start, so the reply cannot show the outcome of an earlier flow, and
        // not after it, since a flow may finish within `start`.
        controller.resetOutcome();
        start(controller, arguments);
        answerWhenFlowSettles(controller, reply);
    };
}

// Runs `work` on the open sheet, then answers with the sheet.
ToolbarWork onSheet(std::function<bool(SKPResolutionController&, const std::vector<std::string>&)> work) {
    return [work = std::move(work)](SKPToolbarController& controller, const std::vector<std::string>& arguments,
                                    const sk::ActionReply& reply) {
        SKPResolutionController* sheet = controller.resolutionController();
        if (sheet == nullptr) {
            return reply(noSheet());
        }
        // `work` returns false for whatever it refuses, so a wrong number of words or an unknown
        // choice gets this same failure. On success the state is read after the work and shows the
        // change.
        if (!work(*sheet, arguments)) {
            return reply(sk::ActionOutcome::failure(0, "No Such Row", "Name a row or group the sheet shows."));
        }
        reply(sk::ActionOutcome::success(sheet->state()));
    };
}

// Matches the exact lower-case word; "Skip" gives nullopt. The optional keeps an unknown word
// apart from every resolution value.
std::optional<std::int32_t> resolutionNamed(const std::string& name) {
    if (name == "update") {
        return resolutionUpdate;
    }
    if (name == "duplicate") {
        return resolutionDuplicate;
    }
    if (name == "skip") {
        return resolutionSkip;
    }
    return std::nullopt;
}

}  // namespace

// The actions keep `sync` by reference, so it must live as long as the host can run them.
// `currentToolbar` is copied into each action and called anew on every run, so an action follows a
// change of document.
void addFlowActions(sk::HostAPI& host, ScriptedSync& sync, std::function<SKPToolbarWindow*()> currentToolbar) {
    const auto add = [&host, currentToolbar](const std::string& name, ToolbarWork work) {
        host.addAction(name, [currentToolbar, work = std::move(work)](const std::vector<std::string>& arguments,
                                                                      sk::ActionReply reply) {
            SKPToolbarWindow* toolbar = currentToolbar();
            // This check covers every action, so "push" and "pull" with a kit also need a toolbar,
            // though they then work through `sync`.
            if (toolbar == nullptr) {
                return reply(sk::ActionOutcome::failure(0, "No Toolbar", "The current document has no toolbar."));
            }
            work(toolbar->toolbarController(), arguments, reply);
        });
    };
    const ToolbarWork pushAll = flow([](SKPToolbarController& controller, const auto&) { controller.pushAll(); });
    const ToolbarWork pullAll = flow([](SKPToolbarController& controller, const auto&) { controller.pullAll(); });
    // With a kit named, the direct sessions; without, the toolbar's flows.
    add("push", [&sync, pushAll](SKPToolbarController& controller, const std::vector<std::string>& arguments,
                                 const sk::ActionReply& reply) {
        arguments.empty() ? pushAll(controller, arguments, reply) : sync.pushToKit(arguments, reply);
    });
    add("pull", [&sync, pullAll](SKPToolbarController& controller, const std::vector<std::string>& arguments,
                                 const sk::ActionReply& reply) {
        arguments.empty() ? pullAll(controller, arguments, reply) : sync.pullFromKit(arguments, reply);
    });
    add("push-selected", flow([](SKPToolbarController& controller, const auto&) { controller.pushSelected(); }));
    add("pull-selected", flow([](SKPToolbarController& controller, const auto&) { controller.pullSelected(); }));
    add("paste", flow([](SKPToolbarController& controller, const auto&) { controller.pasteInDocument(); }));
    add("drop", flow([](SKPToolbarController& controller, const std::vector<std::string>& arguments) {
            // With exceptions turned off, malformed text yields a discarded value, which is
            // neither array nor object and so becomes an empty array below. A single object is
            // wrapped: {"a": 1} becomes [{"a": 1}]. The items must be on the drag pasteboard
            // before the controller is told of the drop.
            const nlohmann::json items = nlohmann::json::parse(joinedArguments(arguments), nullptr, false);
            controller.setDragPasteboard(items.is_array()    ? items
                                         : items.is_object() ? nlohmann::json::array({items})
                                                             : nlohmann::json::array());
            controller.didDetectDragToDocument();
        }));
    add("copy", [](SKPToolbarController& controller, const std::vector<std::string>&, const sk::ActionReply& reply) {
        const nlohmann::json copied = copySelection(controller.document());
        sk::Pasteboard::setData(sk::kSketchMimeType, copied);
        controller.didCopy(copied);
        reply(sk::ActionOutcome::success(copied));
    });
    add("sheet", [](SKPToolbarController& controller, const std::vector<std::string>&, const sk::ActionReply& reply) {
        SKPResolutionController* sheet = controller.resolutionController();
        reply(sheet != nullptr ? sk::ActionOutcome::success(sheet->state()) : noSheet());
    });
    add("sheet-previews",
        [](SKPToolbarController& controller, const std::vector<std::string>&, const sk::ActionReply& reply) {
            SKPResolutionController* sheet = controller.resolutionController();
            reply(sheet != nullptr ? sk::ActionOutcome::success(sheet->previewState()) : noSheet());
        });
    add("resolve", onSheet([](SKPResolutionController& sheet, const std::vector<std::string>& arguments) {
            // Anything but two words, or an unknown second word, leaves `type` empty, and the &&
            // then stops before the sheet is touched.
            const auto type = arguments.size() == 2 ? resolutionNamed(arguments[1]) : std::nullopt;
            return type && sheet.resolveSyncID(arguments[0], *type);
        }));
    add("toggle-group", onSheet([](SKPResolutionController& sheet, const std::vector<std::string>& arguments) {
            // std::stoi throws on text such as "x" and on numbers too large for an int; both are
            // turned into a refusal. The size is tested first, so arguments[0] is not read when
            // there are no words.
            try {
                return arguments.size() == 1 && sheet.toggleGroupAt(std::stoi(arguments[0]));
            } catch (const std::exception&) {
                return false;
            }
        }));
    add("show-skipped", onSheet([](SKPResolutionController& sheet, const std::vector<std::string>&) {
            return sheet.toggleSkippedPart();
        }));
    add("group-by", onSheet([](SKPResolutionController& sheet, const std::vector<std::string>& arguments) {
            // Both words are checked here, so below a word other than "types" can only be
            // "sections".
            if (arguments.size() != 1 || (arguments[0] != "types" && arguments[0] != "sections")) {
                return false;
            }
            sheet.setGroupByType(arguments[0] == "types");
            return true;
        }));
    const auto press = [](bool confirm) {
        return
            [confirm](SKPToolbarController& controller, const std::vector<std::string>&, const sk::ActionReply& reply) {
                SKPResolutionController* sheet = controller.resolutionController();
                if (sheet == nullptr) {
                    return reply(noSheet());
                }
                // The click runs its handlers at once and may end the flow or close the sheet. The
                // outcome is therefore cleared before it, and `sheet` is not used after it; the
                // wait looks only at the controller.
                controller.resetOutcome();
                (confirm ? sheet->confirmButton() : sheet->cancelButton()).click();
                answerWhenFlowSettles(controller, reply);
            };
    };
    add("confirm", press(true));
    add("cancel", press(false));
    // "press confirm" or "press cancel": the sheet's button pressed as a click does,
    // answered at once while the flow goes on (its outcome is not awaited).
    add("press",
        [](SKPToolbarController& controller, const std::vector<std::string>& arguments, const sk::ActionReply& reply) {
            SKPResolutionController* sheet = controller.resolutionController();
            if (sheet == nullptr) {
                return reply(noSheet());
            }
            if (arguments.size() != 1 || (arguments[0] != "confirm" && arguments[0] != "cancel")) {
                return reply(sk::ActionOutcome::failure(0, "Usage", "press confirm|cancel"));
            }
            // Cleared although nothing is awaited here, so that a later "status-items" does not
            // report what came before this press.
            controller.resetOutcome();
            (arguments[0] == "confirm" ? sheet->confirmButton() : sheet->cancelButton()).click();
            reply(sk::ActionOutcome::success({{"pressed", arguments[0]}}));
        });
    add("status-items",
        [](SKPToolbarController& controller, const std::vector<std::string>&, const sk::ActionReply& reply) {
            // Replies at once, even during a flow, and without the "event" key that the reply of
            // an ended flow carries.
            reply(sk::ActionOutcome::success(controller.lastOutcome()));
        });
    add("error-list", [](SKPToolbarController& controller, const std::vector<std::string>&,
                         const sk::ActionReply& reply) {
        // The list is opened first, then fetched from the controller. qobject_cast gives null both
        // for no list and for an object of another class, so either case ends in the failure
        // below.
        controller.openLastErrorList();
        auto* list = qobject_cast<SKPErrorListController*>(controller.errorList());
        if (list == nullptr) {
            return reply(sk::ActionOutcome::failure(0, "No Errors", "The last sync left out no objects."));
        }
        nlohmann::json rows = nlohmann::json::array();
        for (const auto& object : list->objects()) {
            // json's value() throws on anything that is not an object, hence the is_object() test.
            // An error that is null, or an object without "message", gives an empty message.
            rows.push_back({{"sync_id", object->syncID()},
                            {"title", SKPErrorListController::titleForObject(*object).toStdString()},
                            {"message", object->error().is_object() ? object->error().value("message", std::string())
                                                                    : std::string()}});
        }
        reply(sk::ActionOutcome::success(rows));
    });
}

}  // namespace skp
