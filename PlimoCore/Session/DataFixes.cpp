/*
 * Chooses the maintenance commands for a store by testing each row of a fixed table against the
 * last build and the migrated model. Matching commands go to the immediate or the background list
 * and are not run here. The part before any parenthesis must be a name in DebugAction::commands().
 */
#include "PlimoCore/Session/DataFixes.hpp"

#include <array>

namespace plimo {
namespace {

struct Row {
    const char* command;
    bool background;
    // A plain function pointer, so a row's lambda cannot capture anything; its bound is written in
    // its body.
    bool (*applies)(int from, std::optional<int> model);
};

bool fromAtMost(int from, int bound) { return from <= bound; }
// No model means no migration, which matches no bound.
bool modelAtMost(std::optional<int> model, int bound) { return model && *model <= bound; }

}  // namespace

DataFixes DataFixes::select(int from, std::optional<int> modelVersion) {
    // Bounds include their own value. Build 2156 without a migration selects "sync.reset(kit=all)"
    // and "caches.clear" at once, and the 3300 reset and both download status fixes for later.
    // Model 18 adds both type resets, model 19 just the one for spaces.
    static const std::array<Row, 11> kTable = {{
        {"recovery.reset(code=3106)", false, [](int f, std::optional<int>) { return fromAtMost(f, 1754); }},
        {"sync.fix-asset-last-sync(fix=1)", false, [](int f, std::optional<int>) { return fromAtMost(f, 1956); }},
        {"recovery.update-permission-denied-error", false,
         [](int f, std::optional<int>) { return fromAtMost(f, 1956); }},
        // The account validation's own command name: an older spelling with a final
        // "s" names no command, and this fix would never run.
        {"migrate.inactive-permission", false, [](int f, std::optional<int>) { return fromAtMost(f, 2024); }},
        {"sync.reset(kit=all)", false, [](int f, std::optional<int>) { return f == 2156; }},
        {"recovery.reset(code=3300)", true, [](int f, std::optional<int>) { return fromAtMost(f, 2169); }},
        {"caches.clear", false, [](int f, std::optional<int>) { return fromAtMost(f, 2179); }},
        {"sync.refresh-download-status", true, [](int f, std::optional<int>) { return fromAtMost(f, 2243); }},
        {"validate.data-type-download-status", true, [](int f, std::optional<int>) { return fromAtMost(f, 2362); }},
        {"sync.reset(type=kits)", false, [](int, std::optional<int> m) { return modelAtMost(m, 18); }},
        {"sync.reset(type=spaces)", false, [](int, std::optional<int> m) { return modelAtMost(m, 19); }},
    }};
    DataFixes fixes;
    for (const Row& row : kTable) {
        if (row.applies(from, modelVersion)) {
            (row.background ? fixes.background : fixes.immediate).emplace_back(row.command);
        }
    }
    return fixes;
}

}  // namespace plimo
