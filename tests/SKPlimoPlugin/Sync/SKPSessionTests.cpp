/*
 * Runs push and pull sessions against a document held in memory, with requests and downloads
 * caught in helpers that answer only when the test says so. A push numbers document objects, sorts
 * the reply into a diff and commits the resolutions; a pull fetches assets, fills and commits its
 * diff, then downloads data for what is to be added. Both share the storage, whose pool of
 * unsynced ids decides which new objects start out skipped. Two further tests cover which local
 * files may be read.
 */
#include <QTemporaryDir>
#include <cstdlib>
#include <deque>
#include <fstream>

#include <gtest/gtest.h>

#include "SKPlimoPlugin/Sync/LocalFiles.hpp"
#include "SKPlimoPlugin/Sync/SKPObjectBundle.hpp"
#include "SKPlimoPlugin/Sync/SKPPullSession.hpp"
#include "SKPlimoPlugin/Sync/SKPPushSession.hpp"
#include "SKPlimoPlugin/Sync/SyncID.hpp"
#include "tests/SKPlimoPlugin/Sync/MemoryDocument.hpp"

namespace skp {
namespace {

using nlohmann::json;

// Holds requests until the test answers them.
struct PendingRequests {
    struct Request {
        std::string method;
        std::string path;
        std::optional<json> body;
        std::function<void(std::optional<json>, const std::optional<SKPError>&)> completion;
    };
    std::deque<Request> pending;
    std::size_t mostAtOnce = 0;

    // The returned function holds a pointer to this object, which must therefore outlive every use
    // of it.
    DataRequestSender sender() {
        return [this](const std::string& method, const std::string& path, std::optional<json> body, auto completion) {
            pending.push_back({method, path, std::move(body), std::move(completion)});
            mostAtOnce = std::max(mostAtOnce, pending.size());
        };
    }
    // Answers the oldest request, or fails it with a 404 when there is no result. At least one
    // request must be waiting, since front on an empty deque is undefined.
    void answerFirst(const std::optional<json>& result) {
        Request request = std::move(pending.front());
        // The request leaves the queue before its completion runs, so a completion that sends
        // another request finds the queue in order.
        pending.pop_front();
        std::optional<json> answer = result;
        request.completion(std::move(answer),
                           result ? std::nullopt : std::optional<SKPError>(SKPError{404, "Error", "gone"}));
    }
};

// Holds a pull's download batch until the test ends its jobs, as the batch's
// workers and the main thread would.
struct PendingDownloads {
    std::vector<DownloadJob> jobs;
    std::size_t atOnce = 0;
    std::function<void()> finished;
    int batches = 0;

    // Takes over the session's jobs and starts nothing, so the returned pointer is empty. A later
    // batch replaces the jobs and the finish callback of the one before.
    DownloadStarter starter() {
        return [this](std::vector<DownloadJob> made, std::size_t width, std::function<void()> done) {
            jobs = std::move(made);
            atOnce = width;
            finished = std::move(done);
            ++batches;
            return std::shared_ptr<SKPDownloads>();
        };
    }
    // Ends job `index` with the reply's result (none: the request failed).
    void answer(std::size_t index, const std::optional<json>& result) {
        // The reply is read first and the outcome passed on to done. If read gives nothing for a
        // reply that did arrive, done gets neither data nor error; only a failed request brings
        // the 404.
        const DownloadJob& job = jobs.at(index);
        job.done(result ? job.read(*result) : std::nullopt,
                 result ? std::nullopt : std::optional<SKPError>(SKPError{404, "Error", "gone"}));
    }
};

// GoogleTest builds a new fixture for each test, so each one starts with its own document and
// storage.
class SKPSessionTest : public ::testing::Test {
protected:
    test::MemoryDocument document;
    // Initialized from document, so it must be declared after it.
    std::shared_ptr<SKPStorage> storage = document.storage();

    std::shared_ptr<SKPSyncObject> documentObject(SKPSession& session, int n, const char* type = "SKETCH_SYMBOL") {
        session.addSketchObject("D" + std::to_string(n),
                                {{"sync_id", test::syncIDNumber(n)}, {"type", type}, {"name", "n" + std::to_string(n)}},
                                json::object());
        return session.objectForSyncID(test::syncIDNumber(n));
    }
};

TEST_F(SKPSessionTest, PushNumbersObjectsAndFillsTheDiff) {
    auto session = std::make_shared<SKPPushSession>("sync", storage);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(documentObject(*session, n)->skOrder(), n);
    }
    // Goes in after the object was added but before the reply is sorted, and object 3 then comes
    // out as skipped.
    storage->unsyncedPool().insert(test::syncIDNumber(3));
    // Entries without a "plimo" part are new to the kit, the one that has it exists there under
    // another hash and becomes an update, and an unknown id is passed over.
    session->populateDiffWithResult(
        {{{"sync_id", test::syncIDNumber(2)}},
         {{"sync_id", test::syncIDNumber(3)}},
         {{"sync_id", "no such object"}},
         {{"sync_id", test::syncIDNumber(1)}, {"plimo", {{"type", "SKETCH_SYMBOL"}, {"hash", "X"}, {"name", "n1"}}}}});
    ASSERT_EQ(session->diff().inserted.size(), 2u);
    EXPECT_EQ(session->diff().inserted[0]->resolutionType(), resolutionUpdate);
    EXPECT_EQ(session->diff().inserted[1]->resolutionType(), resolutionSkip);  // skipped before
    EXPECT_EQ(session->diff().updated.size(), 1u);
    EXPECT_TRUE(session->needsResolution());
    EXPECT_TRUE(session->diff().kitSections.empty());
}

TEST_F(SKPSessionTest, MalformedOrMissingSyncIDs) {
    auto session = std::make_shared<SKPPushSession>("push", storage);
    session->addSketchObject("D1", {{"type", "SKETCH_LAYER"}}, json::object());
    // An object without a sync id is passed over in silence, while a malformed id throws, even one
    // laid out like a UUID.
    EXPECT_TRUE(session->allObjects().empty());
    EXPECT_THROW(session->addSketchObject("D2", {{"sync_id", "../../etc"}}, json::object()), std::invalid_argument);
    EXPECT_THROW(session->addSketchObject("D3", {{"sync_id", "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"}}, json::object()),
                 std::invalid_argument);
}

TEST_F(SKPSessionTest, DocumentSideFillsTheKitObject) {
    auto session = std::make_shared<SKPPullSession>("sync", storage);
    session->addSyncObject(std::make_shared<SKPSyncObject>(
        SKPSyncObject::withPlimoData({{"sync_id", test::syncIDNumber(1)}, {"type", "SKETCH_SYMBOL"}})));
    // The id is already known from the kit, so the document's side is filled into that object and
    // no second one appears.
    documentObject(*session, 1);
    ASSERT_EQ(session->allObjects().size(), 1u);
    EXPECT_EQ(session->allObjects()[0]->object(), "D1");
}

TEST_F(SKPSessionTest, NewSyncIDMovesTheObject) {
    auto session = std::make_shared<SKPPushSession>("sync", storage);
    auto object = documentObject(*session, 1);
    session->didUpdateSyncID(test::syncIDNumber(9), *object);
    EXPECT_EQ(session->objectForSyncID(test::syncIDNumber(1)), nullptr);
    EXPECT_EQ(session->objectForSyncID(test::syncIDNumber(9)), object);
    EXPECT_EQ(object->sketchJSON()["sync_id"], test::syncIDNumber(9));
}

TEST_F(SKPSessionTest, CommitResolutions) {
    auto session = std::make_shared<SKPPushSession>("sync", storage);
    const auto skipped = documentObject(*session, 1);
    const auto added = documentObject(*session, 2);
    const auto formerlySkipped = documentObject(*session, 3);
    storage->unsyncedPool().insert(test::syncIDNumber(3));
    for (const auto& object : {skipped, added, formerlySkipped}) {
        session->diff().inserted.push_back(object);
    }
    skipped->setResolutionType(resolutionSkip);
    added->setResolutionType(resolutionUpdate);
    formerlySkipped->setResolutionType(resolutionUpdate);
    const auto bump = documentObject(*session, 4);
    session->diff().versionBumps.push_back(bump);
    std::vector<std::shared_ptr<SKPSyncObject>> updates;
    for (int n = 5; n <= 7; ++n) {
        updates.push_back(documentObject(*session, n));
        session->diff().updated.push_back(updates.back());
    }
    updates[0]->setResolutionType(resolutionUpdate);
    updates[1]->setResolutionType(resolutionDuplicate);
    updates[2]->setResolutionType(resolutionSkip);

    EXPECT_TRUE(session->objectsToAdd().empty());
    const SyncObjectList list = session->commitResolutions();
    // Inserts come first without the skipped one, then version bumps, then updates. A skipped
    // update stays in the list, unlike a skipped insert, though it raises no count.
    EXPECT_EQ(list, (SyncObjectList{added, formerlySkipped, bump, updates[0], updates[1], updates[2]}));
    EXPECT_EQ(session->insertCount(), 3);  // two inserts and a duplicate
    EXPECT_EQ(session->updateCount(), 1);
    // Commit writes the choice back to the pool: a skipped insert goes in, and one that is now
    // taken comes out.
    EXPECT_TRUE(storage->unsyncedPool().contains(test::syncIDNumber(1)));
    EXPECT_FALSE(storage->unsyncedPool().contains(test::syncIDNumber(3)));

    EXPECT_EQ(session->commitResolutions(), list);  // once only
    EXPECT_EQ(session->insertCount(), 3);
}

TEST_F(SKPSessionTest, VersionBumpsAloneNeedNoResolution) {
    auto session = std::make_shared<SKPPushSession>("sync", storage);
    session->diff().versionBumps.push_back(documentObject(*session, 1));
    // There is nothing for the user to choose, yet the bumps still count as changes and commit
    // returns them.
    EXPECT_FALSE(session->needsResolution());
    EXPECT_TRUE(session->hasSilentChanges());
    EXPECT_EQ(session->commitResolutions().size(), 1u);
}

TEST_F(SKPSessionTest, PopulateRequestAndFailure) {
    storage->updateKit(SKPKit::withID("KIT"));
    auto session = std::make_shared<SKPPushSession>("push", storage);
    documentObject(*session, 1);
    struct Delegate : SKPPushSessionDelegate {
        std::optional<SKPError> failure;
        int populated = 0;
        void pushSessionDidFail(SKPPushSession&, const SKPError& error) override { failure = error; }
        void pushSessionDidPopulateDiff(SKPPushSession&, SKPDiff&) override { ++populated; }
    };
    auto delegate = std::make_shared<Delegate>();
    session->setDelegate(delegate);
    PendingRequests requests;
    session->fetchPlimoData(requests.sender());
    ASSERT_EQ(requests.pending.size(), 1u);
    EXPECT_EQ(requests.pending[0].path, "/sk1/assets/populate");
    EXPECT_EQ((*requests.pending[0].body)["kit_uuid"], "KIT");
    EXPECT_EQ((*requests.pending[0].body)["method"], "push");
    EXPECT_EQ((*requests.pending[0].body)["objects"][0]["sync_id"], test::syncIDNumber(1));
    // The failure comes first; the same session then fetches again and fills its diff, so an error
    // does not end it.
    requests.answerFirst(std::nullopt);
    ASSERT_TRUE(delegate->failure);
    EXPECT_EQ(delegate->failure->code, 404u);

    session->fetchPlimoData(requests.sender());
    requests.answerFirst(json{{"sections", {{{"uuid", "S"}, {"name", "Buttons"}}, {{"name", "no uuid"}}}},
                              {"objects", {{{"sync_id", test::syncIDNumber(1)}}}}});
    EXPECT_EQ(delegate->populated, 1);
    // The section without a uuid is dropped, which leaves one.
    EXPECT_EQ(session->diff().kitSections.size(), 1u);
    EXPECT_EQ(session->diff().inserted.size(), 1u);
}

TEST_F(SKPSessionTest, BatchFoldersAndBundles) {
    QTemporaryDir runtime;
    // Set before the sessions are made, because their batch folders are expected below this
    // directory.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    auto first = std::make_shared<SKPPushSession>("push", storage);
    auto second = std::make_shared<SKPPushSession>("push", storage);
    ASSERT_NE(first->batchPath(), second->batchPath());
    EXPECT_EQ(first->batchPath().parent_path(), std::filesystem::path(runtime.path().toStdString()) / "SKPlimoPlugin");
    // Masks the mode to the permission bits and expects 0700, access for the owner alone.
    EXPECT_EQ(std::filesystem::status(first->batchPath()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    const auto folder = first->prepareBundleFolder(test::syncIDNumber(1));
    // The missing SVG makes the write report false. The archive is on disk by then but the preview
    // is not, so a folder can be left half filled and the return value has to be checked.
    SKPObjectBundle partial{"{}", "png", "pdf", std::nullopt};
    EXPECT_FALSE(partial.writeToDirectory(folder));
    EXPECT_TRUE(std::filesystem::exists(folder / "archive.json"));
    EXPECT_FALSE(std::filesystem::exists(folder / "preview.png"));
    // The id becomes a folder name, so one that would climb out of the batch folder is refused.
    EXPECT_THROW(first->prepareBundleFolder("../x"), std::invalid_argument);

    const auto whole = second->prepareBundleFolder(test::syncIDNumber(2));
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_TRUE((SKPObjectBundle{"{}", "png", "pdf", "svg"}.writeToDirectory(whole)));
    for (const char* name : {"archive.json", "filecut-svg.svg", "filecut-pdf.pdf", "preview.png"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(whole / name)) << name;
    }
    const auto firstPath = first->batchPath();
    first->cleanup();
    EXPECT_FALSE(std::filesystem::exists(firstPath));
    // Each session removes only its own folder, so one that ends does not pull files from under
    // another.
    EXPECT_TRUE(std::filesystem::exists(whole));
    second->cleanup();
    qunsetenv("XDG_RUNTIME_DIR");
}

TEST(SKPLocalFiles, ReadsOnlyOwnRegularFilesWithinTheLimit) {
    QTemporaryDir folder;
    const std::filesystem::path base = folder.path().toStdString();
    std::ofstream(base / "data.json") << "{\"a\":1}";
    // The link points to the very file that reads well, so only its being a link can make the read
    // fail.
    std::filesystem::create_symlink(base / "data.json", base / "link.json");
    EXPECT_EQ(readOwnedRegularFile(base / "data.json", 100), "{\"a\":1}");
    // The content is 7 bytes long, over the limit of 3; it is refused whole, not cut.
    EXPECT_EQ(readOwnedRegularFile(base / "data.json", 3), std::nullopt);
    EXPECT_EQ(readOwnedRegularFile(base / "link.json", 100), std::nullopt);
    EXPECT_EQ(readOwnedRegularFile(base, 100), std::nullopt);
    EXPECT_EQ(readOwnedRegularFile(base / "missing", 100), std::nullopt);
}

TEST(SKPLocalFiles, PreviewFilesAreReadOnlyFromPlimosCaches) {
    QTemporaryDir folder;
    const std::filesystem::path data = std::filesystem::path(folder.path().toStdString()) / "data";
    const std::filesystem::path caches = data / "Plimo" / "Catalog" / "caches" / "thumbnails";
    std::filesystem::create_directories(caches);
    std::ofstream(caches / "A1.png") << "png";
    std::ofstream(data / "secret.txt") << "secret";
    const char* before = std::getenv("XDG_DATA_HOME");
    // Copies the text, since the pointer from getenv may not survive the setenv below. Afterwards
    // the pointer is used only to tell unset from empty.
    const std::string kept = before != nullptr ? before : "";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    struct Case {
        std::filesystem::path path;
        bool read;
    };
    // The third path climbs four levels from thumbnails, by way of caches, Catalog and Plimo, and
    // lands on data/secret.txt. It begins with a valid cache folder, so comparing the plain text
    // of paths would let it through.
    const Case cases[] = {
        {caches / "A1.png", true},
        {data / "secret.txt", false},                                // in the data folder, not in a cache
        {caches / ".." / ".." / ".." / ".." / "secret.txt", false},  // walks out
        {"caches/A1.png", false},                                    // relative
        {"/etc/caches/passwd", false},                               // a cache elsewhere
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readPlimoCacheFile(c.path, 100).has_value(), c.read) << c.path;
    }
    if (before != nullptr) {
        ::setenv("XDG_DATA_HOME", kept.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

class SKPPullSessionTest : public SKPSessionTest {
protected:
    QTemporaryDir files;
    PendingRequests requests;
    PendingDownloads downloads;

    // A pull of `count` kit assets, fetched and committed (all new).
    std::shared_ptr<SKPPullSession> committedPull(int count) {
        auto session = std::make_shared<SKPPullSession>("sync", storage);
        json assets = json::array();
        // The display order runs against the numbers: of three assets, number 3 gets order 0 and
        // comes first.
        for (int n = 1; n <= count; ++n) {
            assets.push_back({{"sync_id", test::syncIDNumber(n)},
                              {"uuid", "asset-" + std::to_string(n)},
                              {"type", "SKETCH_SYMBOL"},
                              {"display_order", count - n}});
        }
        session->fetchAssets(json::array({{{"uuid", "x"}, {"version", 1}}}), requests.sender());
        // Answers the request just sent; populateDiff needs this reply, and commitResolutions
        // needs the diff.
        requests.answerFirst(json{{"assets", assets}});
        session->populateDiff();
        session->commitResolutions();
        return session;
    }
    json fileReply(int n) {
        const std::filesystem::path file = std::filesystem::path(files.path().toStdString()) / std::to_string(n);
        // The unnamed stream closes at the end of the statement, so the file is complete before
        // its path is handed out.
        std::ofstream(file) << "{\"n\":" << n << "}";
        return {{"url", file.string()}};
    }
};

TEST_F(SKPPullSessionTest, KitOrderAndPool) {
    storage->unsyncedPool().insert(test::syncIDNumber(2));
    auto session = committedPull(3);
    const SyncObjectList& inserted = session->diff().inserted;
    ASSERT_EQ(inserted.size(), 3u);
    EXPECT_EQ(inserted[0]->syncID(), test::syncIDNumber(3));  // display order 0
    EXPECT_EQ(session->objectForSyncID(test::syncIDNumber(2))->resolutionType(), resolutionSkip);
    // Asset 2 starts as skipped because of the pool, so three new assets give an insert count of
    // 2.
    EXPECT_EQ(session->insertCount(), 2);
}

TEST_F(SKPPullSessionTest, OneBatchOfFiveAtOnceAndOneCompletionAfterTheLastDownload) {
    auto session = committedPull(12);
    int completions = 0;
    session->fetchDataForObjects(downloads.starter(), [&] { ++completions; });
    ASSERT_EQ(downloads.batches, 1);
    EXPECT_EQ(downloads.atOnce, kMaxConcurrentDataFetches);
    ASSERT_EQ(downloads.jobs.size(), 12u);
    for (std::size_t index = 0; index < downloads.jobs.size(); ++index) {
        EXPECT_EQ(downloads.jobs[index].path.rfind("/v1/asset/asset-", 0), 0u) << downloads.jobs[index].path;
        EXPECT_TRUE(downloads.jobs[index].path.ends_with("?type=SKETCH"));
        downloads.answer(index, fileReply(static_cast<int>(index)));
    }
    // All twelve jobs have ended, but only the batch's finish callback completes the fetch, and it
    // does so once.
    EXPECT_EQ(completions, 0);
    downloads.finished();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(session->objectsToAdd().size(), 12u);
    EXPECT_TRUE(session->missingData().empty());
    // Jobs follow the order of the objects, so the file written for job 0 ends up with the first
    // object.
    EXPECT_EQ(*session->objectsToAdd().front()->plimoArchiveData(), "{\"n\":0}");
}

TEST_F(SKPPullSessionTest, FailedDownloadIsReportedNotAdded) {
    auto session = committedPull(3);
    bool done = false;
    session->fetchDataForObjects(downloads.starter(), [&] { done = true; });
    downloads.answer(0, fileReply(1));
    downloads.answer(1, std::nullopt);                               // the request failed
    downloads.answer(2, json{{"url", files.path().toStdString()}});  // not a regular file
    // A failed job does not stop the batch: completion still comes, and the count of inserts falls
    // from 3 to 1.
    downloads.finished();
    ASSERT_TRUE(done);
    EXPECT_EQ(session->objectsToAdd().size(), 1u);
    EXPECT_EQ(session->missingData().size(), 2u);
    EXPECT_EQ(session->insertCount(), 1);
}

TEST_F(SKPPullSessionTest, NothingToAddCompletesAtOnce) {
    auto session = std::make_shared<SKPPullSession>("sync", storage);
    session->commitResolutions();
    bool done = false;
    session->fetchDataForObjects(downloads.starter(), [&] { done = true; });
    // Completes inside the call and starts no batch, so a caller must be ready for the callback
    // before the call returns.
    EXPECT_TRUE(done);
    EXPECT_EQ(downloads.batches, 0);
}

TEST_F(SKPPullSessionTest, RevertsBecomeUpdates) {
    auto session = std::make_shared<SKPPullSession>("paste", storage);
    auto a = documentObject(*session, 1);
    auto b = documentObject(*session, 2);
    session->diff().revert = {a, b};
    session->moverRevertsToUpdates();
    EXPECT_TRUE(session->diff().revert.empty());
    EXPECT_EQ(session->diff().updated, (SyncObjectList{a, b}));
    EXPECT_EQ(b->resolutionType(), resolutionUpdate);
    // The updates end up in upToDate without a commit in between.
    session->updateForDirectInserts();
    EXPECT_EQ(session->diff().upToDate.size(), 2u);
}

TEST_F(SKPPullSessionTest, KitVersionRequest) {
    auto session = std::make_shared<SKPPullSession>("sync", storage);
    auto kit = *SKPKit::withData({{"kit_uuid", "K"}, {"space_id", 1}, {"use_version", 4}});
    session->fetchAssetsInKit(kit, requests.sender());
    // The kit's use_version stands until a version is selected; then 2 replaces 4. The requests
    // stay unanswered, and back finds the latest.
    EXPECT_EQ(*requests.pending.back().body, (json{{"kit_uuid", "K"}, {"version", 4}}));
    kit.setSelectedVersion(2);
    session->fetchAssetsInKit(kit, requests.sender());
    EXPECT_EQ(*requests.pending.back().body, (json{{"kit_uuid", "K"}, {"version", 2}}));
}

}  // namespace
}  // namespace skp
