// One maintenance command as the runner reads it from a command text: the task's
// name and its parameters. Parsing runs nothing, so the support console can show
// what a text (typed, or handed over by a link) would run before the user confirms.
// Intentionally copyable; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "PlimoCore/Session/DebugAction.hpp"

namespace plimo {

struct MaintenanceCommand {
    std::string name;
    DebugAction::Params params;
    // Whether the command table knows `name`.
    bool known() const { return DebugAction::find(name) != nullptr; }
    bool operator==(const MaintenanceCommand&) const = default;

    // The commands of `text`: split at every ";" (the empty text is one empty
    // command), each piece trimmed of white space and line breaks. Without "(" the
    // piece is the name. Otherwise the name is the text before the first "(" and the
    // parameter text everything after it, both trimmed of spaces, "(" and ")"; the
    // parameter text splits at ","; a part without "=" is dropped, otherwise its
    // first "=" separates key and value, neither trimmed, a later key replacing an
    // earlier one.
    static std::vector<MaintenanceCommand> parse(std::string_view text);

    // `params` as the runner's lines print them: "[:]" when empty, else
    // ["key": "value", ...] with each text quoted and escaped.
    static std::string describe(const DebugAction::Params& params);
};

}  // namespace plimo
