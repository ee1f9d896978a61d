/*
 * Saves an object context and turns store failures into log lines, a false result and a sentence
 * for the user. A first save that succeeds ends the work at once. One that meets conflicts is
 * logged, then the conflicting rows are overwritten and the save is repeated within a fixed limit,
 * while other store errors are not retried.
 */
#include "PlimoCore/Session/ContextSaving.hpp"

#include <execinfo.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/StoreError.hpp"
#include "PlimoCore/Logging/Logger.hpp"

namespace plimo {
namespace {

constexpr int kOverwriteAttempts = 8;

nlohmann::json callStack() {
    void* frames[64];
    const int count = backtrace(frames, 64);
    nlohmann::json symbols = nlohmann::json::array();
    // The names and their array are one allocated block, so a single free releases them all. When
    // that allocation fails the result is an empty array.
    if (char** names = backtrace_symbols(frames, count)) {
        for (int i = 0; i < count; ++i) {
            symbols.push_back(names[i]);
        }
        std::free(names);
    }
    return symbols;
}

// Identifiers only: a conflict's values may hold personal data.
nlohmann::json describeConflicts(const std::vector<SaveConflict>& conflicts) {
    nlohmann::json list = nlohmann::json::array();
    for (const SaveConflict& conflict : conflicts) {
        nlohmann::json entry = {{"cachedVersion", conflict.cachedVersion}, {"storeVersion", conflict.storeVersion}};
        // Without an object the entry carries just the two versions.
        if (conflict.object) {
            entry["entity"] = conflict.object->entity().name();
            entry["row"] = conflict.object->objectID().key();
        }
        list.push_back(std::move(entry));
    }
    return list;
}

}  // namespace

std::string saveFailureCause(const StoreError& error) {
    if (error.isOutOfSpace()) {
        return std::string(kNoSpaceLeft);
    }
    return std::string("The library could not be written (") + error.what() + ").";
}

bool saveResolvingConflicts(ObjectContext& context, const SaveLogTexts& texts, std::string* cause) {
    // Returns false so that a failing path can set the cause and leave in one statement.
    const auto failed = [cause](const std::string& why) {
        if (cause != nullptr) {
            *cause = why;
        }
        return false;
    };
    try {
        context.save();
        return true;
    } catch (const StoreError& error) {
        if (error.code() != StoreError::Code::conflict) {
            log::error(texts.unresolved(error),
                       texts.withErrorAndStack
                           ? Logger::Extra(nlohmann::json{{"error", error.what()}, {"stack", callStack()}})
                           : std::nullopt);
            return failed(saveFailureCause(error));
        }
        nlohmann::json extra = {{"conflicts", describeConflicts(error.conflicts())}};
        if (texts.withErrorAndStack) {
            extra["error"] = error.what();
            extra["stack"] = callStack();
        }
        // Logged before the recovery starts, so this error line appears even when an overwrite
        // then succeeds.
        log::error(texts.conflict, std::move(extra));
        // A conflict error that lists no rows leaves nothing to overwrite, so it ends here.
        if (error.conflicts().empty()) {
            return failed(saveFailureCause(error));
        }
        // Between the overwrite and the next attempt another context may store the
        // same rows again (a sync saves a kit's version page after page): each attempt
        // overwrites what the store then holds, a bounded number of times.
        std::vector<SaveConflict> conflicts = error.conflicts();
        // The loop ends by returning: on success, on another kind of store error, on a conflict
        // without rows, or when attempt 8 conflicts again. With the first save above, that makes
        // nine saves at most.
        for (int attempt = 1;; ++attempt) {
            try {
                context.overwriteConflicts(conflicts);
                log::info("Overwrite merge sucess");
                context.save();
                return true;
            } catch (const StoreError& again) {
                if (again.code() != StoreError::Code::conflict || again.conflicts().empty() ||
                    attempt == kOverwriteAttempts) {
                    log::error(std::string("Overwrite Merge Failed: ") + again.what());
                    return failed(saveFailureCause(again));
                }
                // The next overwrite must start from the newest conflicts, as the earlier list
                // describes rows that have changed since.
                conflicts = again.conflicts();
            }
        }
    } catch (const std::exception& error) {
        // Not a store failure (memory, a hook's exception): report it like one, the
        // changes stay for the next save.
        log::error(std::string("Save failed: ") + error.what());
        return failed(error.what());
    }
}

}  // namespace plimo
