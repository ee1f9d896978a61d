// The host's scripted actions for the toolbar's sync flows, run on the current
// document's toolbar as its buttons, the Edit menu and drops would run them:
//   push, push-selected, pull          the toolbar's flows ("push KIT_UUID" and
//                                      "pull KIT_UUID VERSION" stay the direct
//                                      sessions of ScriptedSync)
//   copy, paste, drop ITEMS_JSON       the clipboard and drag flows
//   sheet, resolve SYNC_ID update|duplicate|skip, toggle-group N, show-skipped,
//   group-by sections|types, confirm, cancel
//   status-items, error-list
// A flow answers when its sync action ends ({"event": "ended", "alert", "items",
// "toolbar"}) or when a sheet opens ({"event": "sheet", "sheet"}). Main thread.
#pragma once

#include <functional>

namespace sk {
class HostAPI;
}

namespace skp {

class SKPToolbarWindow;
class ScriptedSync;

void addFlowActions(sk::HostAPI& host, ScriptedSync& sync, std::function<SKPToolbarWindow*()> currentToolbar);

}  // namespace skp
