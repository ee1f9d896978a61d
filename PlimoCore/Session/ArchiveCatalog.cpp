#include "PlimoCore/Session/ArchiveCatalog.hpp"

#include <stdexcept>
#include <system_error>

#include "Platform/Dispatch/Clock.hpp"
#include "Platform/Files/FileSystem.hpp"
#include "Platform/Files/UserFolders.hpp"
#include "Platform/Store/PersistentStore.hpp"

#include "Platform/Archive/ZipWriter.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Session/SessionConfig.hpp"
#include "PlimoCore/Utilities/FileKey.hpp"

namespace plimo {
namespace {

namespace fs = std::filesystem;

// Seconds from the Unix epoch to 2001-01-01 00:00:00 UTC.
constexpr std::int64_t kSecondsTo2001 = 978'307'200;

// Removes the working folder when the archive is done, also when it failed.
struct FolderRemoval {
    fs::path folder;
    ~FolderRemoval() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

// Writes a consistent copy of the session's store file to `snapshot`: of the store it
// has open, else of the account's store file. Throws with the reason.
void snapshotStore(const Session& session, const fs::path& snapshot) {
    const std::shared_ptr<ManagedObjectContext>& stack = session.managedContext();
    if (stack && stack->store() && !stack->store()->isInMemory()) {
        stack->store()->backup(snapshot);
        return;
    }
    const std::optional<fs::path> store = SessionConfig::dbURL(session.accountID());
    if (!store || !fs::exists(*store)) {
        throw std::invalid_argument("the account has no store file");
    }
    PersistentStore::copyStoreFile(*store, snapshot);
}

// Writes the archive of `session` to the desktop; throws with the reason.
void writeArchive(const Session& session) {
    const std::string& accountID = session.accountID();
    if (!isSafeFileKey(accountID)) {
        throw std::invalid_argument("the account id may not name a file");
    }
    const fs::path work = ArchiveCatalog::workingFolder();
    fs::remove_all(work);  // what a killed run left
    const FolderRemoval removal{work};
    fs::create_directories(work);
    fs::permissions(work, fs::perms::owner_all, fs::perm_options::replace);

    const fs::path snapshot = work / ("user_" + accountID + ".sqlite");
    snapshotStore(session, snapshot);
    const std::string name = ArchiveCatalog::archiveName(accountID, Clock::current()->wallNow());
    const fs::path archive = work / name;
    {
        ZipWriter writer(archive);
        writer.addFile(snapshot.filename().string(), snapshot);
        const fs::path log = Config::current()->contentDirectory() / "log";
        if (std::error_code missing; fs::is_regular_file(log, missing)) {
            writer.addFile("log", log);
        }
        (void)writer.finish();
    }
    fs::permissions(archive, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    fs::remove(snapshot);
    const fs::path target = userDesktopDirectory() / name;
    moveFile(archive, target);
    // A move across file systems copies: the copy keeps the archive private too.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
}

}  // namespace

std::string ArchiveCatalog::archiveName(const std::string& accountID, std::chrono::system_clock::time_point now) {
    // duration_cast truncates toward zero, also before 1970.
    const std::int64_t unixSeconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    return "plimo_catalog_" + accountID + "_" + std::to_string(unixSeconds - kSecondsTo2001) + ".zip";
}

fs::path ArchiveCatalog::workingFolder() { return Config::current()->contentDirectory() / ".catalog-archive"; }

void ArchiveCatalog::perform(Session& session, const DebugAction::Params&, const DebugAction::Logger& logger) {
    try {
        writeArchive(session);
        logger("Archive saved to your desktop");
    } catch (const std::exception& error) {
        logger(std::string("Error archiving catalog: ") + error.what());
    }
}

}  // namespace plimo
