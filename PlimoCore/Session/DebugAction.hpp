// The maintenance tasks that support staff, developers and a session's own data
// fixes run on a user's store by name ("recovery.reset(code=3106)"), and the
// fixed table of their command names.
//
// A task is a type with a static perform(); it is never instantiated. perform() works
// synchronously on the calling thread, in the given session's context for that thread
// (Session::currentMOC()), reports its lines through `logger` while it runs, throws
// nothing and leaves saving to the runner (Session::runAction()). A caller off the
// main thread calls from inside a block the session's background context performs.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace plimo {

class Session;

struct DebugAction {
    // A command's parameters: text keys, text values.
    using Params = std::map<std::string, std::string>;
    // Receives each reported line; only called while perform() runs.
    using Logger = std::function<void(const std::string&)>;
    using Perform = void (*)(Session& session, const Params& params, const Logger& logger);

    // The 14 command names and the task each runs ("migrate.inactive-permission" and
    // "validate.accounts" run the same one). Made once, on first use from any thread;
    // never changes. Names match exactly (case, dots and hyphens).
    static const std::map<std::string, Perform, std::less<>>& commands();
    // The task of `name`, or nullptr.
    static Perform find(std::string_view name);

    // --- For the tasks

    // The number parameter `key`: its value trimmed of white space and line breaks,
    // read whole in C notation ("3106", "2.5", "1e3"); none when absent or unreadable.
    static std::optional<double> numberParam(const Params& params, std::string_view key);
    // A read number as the lines print it: whole numbers without a fraction ("2").
    static std::string describeNumber(double number);
    // "1 issue", "0 issues", "2 issues": the count, a space and `word`, with "s"
    // unless the count is 1.
    static std::string counted(std::size_t count, std::string_view word);
};

}  // namespace plimo
