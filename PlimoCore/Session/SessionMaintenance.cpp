// Session::runAction() and the data fixes a session runs when it opens.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Platform/Store/ObjectContext.hpp"

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/General/Meta.hpp"
#include "PlimoCore/Session/DataFixes.hpp"
#include "PlimoCore/Session/MaintenanceCommand.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace plimo {
namespace {

void logLine(const std::string& line) { log::info(line); }

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> found;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (end > start) {
            found.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return found;
}

// Leaves out the fixes that this very build ran and that no other build has opened
// the store since: the AppVersion row (`from`) names the build that opened it last.
// Their data has not changed hands, so running them again would only cost the
// opening its time. None of the table's fixes needs to run at every opening.
void dropFixesAlreadyRun(std::vector<std::string>& commands, int from, const std::string& build,
                         const std::map<std::string, std::string>& ranBy) {
    if (std::to_string(from) != build) {
        return;
    }
    std::erase_if(commands, [&](const std::string& command) {
        const auto found = ranBy.find(command);
        return found != ranBy.end() && found->second == build;
    });
}

}  // namespace

void Session::runAction(std::string_view text, const std::function<void(const std::string&)>& logs) {
    for (const MaintenanceCommand& command : MaintenanceCommand::parse(text)) {
        const DebugAction::Perform perform = DebugAction::find(command.name);
        if (perform == nullptr) {
            logs("Command not found - " + command.name);
            continue;
        }
        logs("Running command " + command.name + " with params " + MaintenanceCommand::describe(command.params));
        perform(*this, command.params, logs);
        saveCurrentMOC();
    }
}

void Session::performMigrations(int from, std::optional<int> modelVersion) {
    log::info("Checking for version migrations from version: " + std::to_string(from) +
              " model: " + (modelVersion ? std::to_string(*modelVersion) : std::string("--")));
    DataFixes fixes = DataFixes::select(from, modelVersion);
    const std::shared_ptr<ObjectContext> main = mainMOC();
    const std::string build = std::to_string(Config::buildNumber());
    if (main) {
        const std::map<std::string, std::string> ranBy = Meta::metaForGroup(MetaGroup::DataFixes, main.get());
        dropFixesAlreadyRun(fixes.immediate, from, build, ranBy);
        dropFixesAlreadyRun(fixes.background, from, build, ranBy);
    }
    for (const std::string& command : fixes.immediate) {
        runAction(command, logLine);
    }
    if (!main) {
        return;
    }
    // A background fix counts as run once it is in the pending list below, which
    // outlives a process that dies before running it.
    for (const auto* list : {&fixes.immediate, &fixes.background}) {
        for (const std::string& command : *list) {
            (void)Meta::set(build, MetaKey::named(command), MetaGroup::DataFixes, main.get());
        }
    }
    // The background fixes are recorded before they are handed over, so a process
    // that dies first leaves them to the next opening; one an earlier opening left
    // unrun stays in the list.
    const std::shared_ptr<Meta> recorded = Meta::fetch(AppUsageKey::PendingDataFixes, MetaGroup::AppUsage, main.get());
    std::vector<std::string> pending = recorded ? lines(recorded->value()) : std::vector<std::string>{};
    for (const std::string& command : fixes.background) {
        if (std::find(pending.begin(), pending.end(), command) == pending.end()) {
            pending.push_back(command);
        }
    }
    if (pending.empty()) {
        return;
    }
    std::string joined;
    for (const std::string& command : pending) {
        joined += command + "\n";
    }
    if (!recorded || recorded->value() != joined) {
        (void)Meta::set(joined, AppUsageKey::PendingDataFixes, MetaGroup::AppUsage, main.get(), true);
    }
    // The block does not hold the session: whoever ends it or lets it go last waits
    // for the block in invalidate() or ~Session, so no fix runs on after its session
    // (nor into the program's end). `weak` tells a session already being destroyed,
    // whose destructor ran on this very queue and could not wait.
    backgroundMOC()->perform([this, weak = weak_from_this()] {
        if (!weak.expired() && valid()) {
            runPendingDataFixes();
        }
    });
}

void Session::runPendingDataFixes() {
    const std::shared_ptr<ObjectContext> background = backgroundMOC();
    const std::shared_ptr<Meta> recorded =
        Meta::fetch(AppUsageKey::PendingDataFixes, MetaGroup::AppUsage, background.get());
    if (!recorded) {
        return;
    }
    for (const std::string& command : lines(recorded->value())) {
        // Ended, or let go and being destroyed (its last owner gone before its destructor
        // marks it invalid): the record leaves the rest to the next opening.
        if (weak_from_this().expired() || !valid()) {
            return;
        }
        runAction(command, logLine);
    }
    background->deleteObject(*recorded);
    saveBackgroundMOC();
}

}  // namespace plimo
