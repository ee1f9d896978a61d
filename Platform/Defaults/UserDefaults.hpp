// Suites of user settings: named sets of keys and JSON values, kept on disk.
//
// A suite is one JSON object kept in a file named after the suite ("<suite>.json")
// under $XDG_CONFIG_HOME (~/.config when unset). It is read on first use; every
// change is written to the file at once, through a temporary file in the same
// folder that replaces the old one, so an interrupted write never leaves a broken
// file. A change reads the file again first and writes back only its own key: the
// user, a tool or the stand-in service may have added settings meanwhile. Every
// write leaves the file readable by its owner only (mode 0600): deployments keep
// keys in it. A file reached through a symbolic link is written where the link
// points, and the link stays.
//
// Any thread may use a suite; its values are guarded by mutex_.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Threading/Mutex.hpp"

namespace plimo {

class UserDefaults {
public:
    // The suite of that name, made on first use and shared by the whole process.
    // Requires: `name` is a plain file name (no "/" and not "." or "..").
    static std::shared_ptr<UserDefaults> suite(const std::string& name);

    // A suite kept in `file`, not shared with anyone else; for tools and tests.
    explicit UserDefaults(std::filesystem::path file);

    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The value under `key`, or none.
    std::optional<nlohmann::json> object(const std::string& key) const;
    // The text under `key`; none when absent or not text.
    std::optional<std::string> string(const std::string& key) const;
    // The number under `key`: numbers as they are, Booleans as 1 or 0, text holding
    // a decimal number read in the C locale; 0 for anything else and when absent.
    double doubleValue(const std::string& key) const;
    // The object under `key`, or none when absent or not an object.
    std::optional<nlohmann::json> dictionary(const std::string& key) const;

    // Stores `value` under `key` and writes the suite's file. Throws
    // std::system_error when the file cannot be written; the suite then keeps its
    // previous value.
    void set(const std::string& key, nlohmann::json value);
    // Removes `key` (nothing when absent) and writes the file; throws as set().
    void remove(const std::string& key);

    // Reads the file again, dropping the values read before.
    void reload();

    // What was wrong with the file when it was last read ("" when nothing was).
    // A file that is not a JSON object is kept aside as "<file>.corrupt" before the
    // next write replaces it, so its contents are never lost.
    std::string readProblem() const;

    // Why the values read from the file must not be trusted with addresses and
    // secrets ("" when they may): the file belongs to another user, or its group or
    // others may change it. The next write keeps such a file (or the link to it)
    // aside as "<file>.untrusted" and starts the suite afresh with the one change,
    // so values someone else may have put there never reach a file of this user.
    std::string trustProblem() const;

    const std::filesystem::path& file() const { return file_; }

    // Grows with every change of the values (set, remove, reload), so a reader that
    // keeps something made from them can tell cheaply whether it is still current.
    std::uint64_t changeCount() const { return changes_.load(std::memory_order_acquire); }

private:
    void load() PLIMO_REQUIRES(mutex_);
    void write(const nlohmann::json& values) PLIMO_REQUIRES(mutex_);

    const std::filesystem::path file_;

    mutable Mutex mutex_;
    nlohmann::json values_ PLIMO_GUARDED_BY(mutex_) = nlohmann::json::object();
    std::string readProblem_ PLIMO_GUARDED_BY(mutex_);
    std::string trustProblem_ PLIMO_GUARDED_BY(mutex_);
    bool keepBrokenFile_ PLIMO_GUARDED_BY(mutex_) = false;
    std::atomic<std::uint64_t> changes_{0};
};

// $XDG_CONFIG_HOME, or ~/.config when it is unset or not absolute (a home that is
// unset or relative throws NoHomeFolder: see userHomeDirectory()).
std::filesystem::path userConfigDirectory();

}  // namespace plimo
