// The failures of store work, thrown as exceptions: a store that cannot be opened,
// a model that does not match the file, a missing or foreign object, a save that
// met conflicting changes or a broken constraint, an SQLite failure.
#pragma once

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Store/ObjectID.hpp"
#include "Platform/Store/Value.hpp"

namespace plimo {

class ManagedObject;

// One object whose row changed in the store since the context read it.
struct SaveConflict {
    std::shared_ptr<ManagedObject> object;
    std::int64_t cachedVersion = 0;  // the row version the context read
    // The values the context held when it last read or saved the row, by slot.
    std::vector<Value> cachedSnapshot;
    // The row as the store holds it now, by slot; none when the row is gone.
    std::optional<std::vector<Value>> storeValues;
    std::int64_t storeVersion = 0;  // 0 when the row is gone
};

class StoreError : public std::runtime_error {
public:
    enum class Code {
        cannotOpen,         // the file cannot be opened or is not a store
        incompatibleModel,  // the file was written with another model version
        objectNotFound,     // no row for the object ID
        foreignObject,      // the object ID belongs to another store
        conflict,           // the save met rows changed since they were read: see conflicts()
        constraint,         // the save would break a unique index
        busy,               // another process held the store for longer than the time-out
        sqlite,             // any other SQLite failure (disk full, corrupt file, ...)
    };

    StoreError(Code code, const std::string& message, int sqliteCode = 0, std::vector<SaveConflict> conflicts = {},
               int systemError = 0)
        : std::runtime_error(message),
          code_(code),
          sqliteCode_(sqliteCode),
          systemError_(systemError),
          conflicts_(std::move(conflicts)) {}

    Code code() const { return code_; }
    // SQLite's extended result code, or 0.
    int sqliteCode() const { return sqliteCode_; }
    // The system's error number behind the failure (ENOSPC, EFBIG, EACCES, ...), or 0.
    int systemError() const { return systemError_; }
    // Whether the disk (or the process's file size limit) had no room for the write.
    bool isOutOfSpace() const {
        constexpr int kSqliteFull = 13;  // SQLITE_FULL, which SQLite's result codes never renumber
        return (sqliteCode_ & 0xff) == kSqliteFull || systemError_ == ENOSPC || systemError_ == EFBIG ||
               systemError_ == EDQUOT;
    }
    // The conflict list of a failed save (code conflict); empty otherwise.
    const std::vector<SaveConflict>& conflicts() const { return conflicts_; }

private:
    Code code_;
    int sqliteCode_;
    int systemError_;
    std::vector<SaveConflict> conflicts_;
};

}  // namespace plimo
