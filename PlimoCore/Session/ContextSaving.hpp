// Saving a context the way the framework always does: when the save meets rows that
// changed elsewhere, the conflicts are settled once with the overwrite resolution
// (the context's own changes win) and the save is tried one more time. Failures are
// logged, never thrown; the unsaved changes then stay in the context for the next
// save. Runs on the context's queue.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace plimo {

class ObjectContext;
class StoreError;

// The log lines of one kind of save (their wording differs between callers).
struct SaveLogTexts {
    std::string_view conflict;  // error line of a save that met conflicts
    bool withErrorAndStack;     // whether the error lines carry the error and call stack as extra data
    // The error line of a failure without conflicts.
    std::function<std::string(const StoreError&)> unresolved;
};

// Saves `context` with one conflict recovery. Returns whether its changes are stored;
// when they are not and `cause` is given, sets it to what a user is told of why
// (saveFailureCause()).
bool saveResolvingConflicts(ObjectContext& context, const SaveLogTexts& texts, std::string* cause = nullptr);

// What a user is told when the disk (or the process's file size limit) has no room.
inline constexpr std::string_view kNoSpaceLeft = "There is no space left on the disk.";

// Why a save failed, in words for the user: kNoSpaceLeft for a full disk, else "The
// library could not be written (" + the error + ").".
std::string saveFailureCause(const StoreError& error);

// Saves `context` as a managed object's save() does, whatever object changed there.
// True when its changes are stored (also when there were none); when they are not
// and `cause` is given, sets it to why in words for the user (saveFailureCause()).
// Defined beside that save in PMObject.cpp.
bool saveContext(ObjectContext& context, std::string* cause = nullptr);

}  // namespace plimo
