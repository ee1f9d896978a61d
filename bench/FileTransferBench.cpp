// Asset file transfers against the bare libraries beneath them, in one run:
//   TaskTransfer / BareCurlTransfer   a 200 MB file replaced on the stand-in (PUT
//       "/v4/assets/<id>") and downloaded again ("/v4/assets/<id>/download"),
//       through UploadTask and DownloadTask on the session, against bare libcurl
//       streaming the same file to and from the same routes with the same signed
//       headers (target: within 1.2x). peak_growth_MB is the growth of the whole
//       process's peak memory (client and in-process stand-in; target: under 20 MB).
//   UploadSelection / RawUploadSelection, DownloadSelection / RawDownloadSelection
//       the selections of queueAllUploads() and queueDownloads() on a store of
//       50,000 assets and 200,000 items, against one raw SQL query of the same shape
//       (target: within 2x).
#include <cstdio>
#include <fstream>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sqlite3.h>

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Sync/DownloadTask.hpp"
#include "PlimoCore/Sync/UploadTask.hpp"
#include "bench/support/Measure.hpp"
#include "bench/support/RawSqlite.hpp"
#include "bench/support/StandInEnvironment.hpp"

namespace {

using namespace plimo;
using namespace std::chrono_literals;

// Shifting left by 20 multiplies by 1,048,576, so this is 209,715,200 bytes, which the writing
// loop below fills as 200 blocks of 1 MiB.
constexpr std::size_t kFileBytes = std::size_t{200} << 20;

// The system clock may tick finer than a microsecond, and chrono refuses to drop precision
// implicitly, so the cast cuts the value down explicitly.
Date nowDate() { return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()); }

// The stand-in with one asset of the user's, known to the service and to a local
// store whose file is the 200 MB test file.
struct TransferEnvironment : bench::StandInEnvironment {
    TransferEnvironment() {
        auto& data = cloud.data();
        const std::string space = data.addSpace(user, "Bench");
        const std::string kit = data.addKit(space, user, "Files");
        const std::string section = data.addSection(kit, 0, "All");
        const std::string item = data.addAssetItem(kit, 0, section, {.type = "PNG", .name = "Big", .file = "x"});
        // addAssetItem returns the id of the item, so the id of the asset behind it is read out of
        // the item's body.
        assetID = data.itemBody(kit, 0, item)["asset_uuid"].get<std::string>();
        const nlohmann::json remote = data.assetJSON(assetID);

        stack =
            ManagedObjectContext::make(folder / "user.sqlite", ManagedObjectContext::StoreType::sqlite, currentModel());
        signedIn = session(stack);
        signedIn->uploadQueue()->setDelegate(signedIn);
        signedIn->downloadQueue()->setDelegate(signedIn);
        ObjectContext& background = *stack->backgroundContext();
        background.performAndWait([&] {
            auto asset = background.insertNewObject<Asset>(Asset::entityName);
            asset->setID(assetID);
            asset->setScopeID(space);
            asset->setType("PNG");
            asset->setName("Big");
            asset->setAccessToken(remote["token"].get<std::string>());
            asset->setLastSync(nowDate());
            asset->setCreatedAt(nowDate());
            background.save();
        });
        source = folder / "source.bin";
        std::ofstream out(source, std::ios::binary);
        std::string block(1 << 20, '\0');
        for (std::size_t i = 0; i < block.size(); ++i) {
            // 31 is odd, so the low byte runs through all 256 values before it repeats: index 1
            // gives 31, and index 9 gives 279, kept as 23.
            block[i] = static_cast<char>(i * 31);
        }
        for (std::size_t i = 0; i < kFileBytes / block.size(); ++i) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }

    // Runs `change` with the asset on the background context and saves.
    void change(const std::function<void(Asset&)>& change) {
        ObjectContext& background = *stack->backgroundContext();
        // The call returns only after the block has run, so callers may capture locals by
        // reference and read them right afterwards. The fetched asset is dereferenced unchecked,
        // which relies on the constructor having inserted it.
        background.performAndWait([&] {
            change(*Asset::fetch(assetID, &background));
            background.save();
        });
    }

    // Asks the asset afresh at each call instead of keeping the path, because an upload changes
    // the file's id. It goes through change(), so it also saves the context.
    std::filesystem::path fileURL() {
        std::filesystem::path path;
        change([&](Asset& asset) { path = *asset.fileURL(); });
        return path;
    }

    std::string assetID;
    std::filesystem::path source;
    std::shared_ptr<ManagedObjectContext> stack;
    std::shared_ptr<Session> signedIn;
};

// Built on the first call and shared by every later one, so the 200 MB source file is written once
// per process and not for each benchmark.
TransferEnvironment& transferEnvironment() {
    static TransferEnvironment instance;
    return instance;
}

Task::Status runTask(const std::shared_ptr<Task>& task, TaskQueue& queue) {
    // The state is read after the wait whether or not the task finished within the 300 seconds.
    // Callers therefore test isCompleted() instead of assuming success.
    queue.addOperation(task);
    queue.waitUntilAllOperationsAreFinished(300s);
    return task->state();
}

// Each iteration is one upload followed by one download of the same asset. The preparation before
// each half runs with the clock stopped, so the time covers the tasks and their queues but not the
// copying, the removal or the changes to the asset.
void TaskTransfer(benchmark::State& state) {
    TransferEnvironment& env = transferEnvironment();
    double growthMB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // From the second iteration on, the previous download has left a file at this path, and
        // without overwrite_existing the copy would throw.
        std::filesystem::copy_file(env.source, env.fileURL(), std::filesystem::copy_options::overwrite_existing);
        env.change([](Asset& asset) { asset.setIsFileNew(true); });
        // Writing 5 to clear_refs makes Linux reset the process's peak resident size, VmHWM, to
        // its current size. Without it, the peak of an earlier benchmark or of the setup would
        // count as growth here.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long baseline = plimo::bench::statusKilobytes("VmRSS");
        state.ResumeTiming();

        const bool sent =
            runTask(std::make_shared<UploadTask>(env.assetID, "", env.signedIn), *env.signedIn->uploadQueue())
                .isCompleted();
        state.PauseTiming();
        const std::filesystem::path stored = env.fileURL();  // the answer gave the file a new id
        // With the file gone and the asset marked as not downloaded, the size check further down
        // can only be met by bytes the download wrote.
        std::filesystem::remove(stored);
        std::string key;
        env.change([&](Asset& asset) {
            asset.setIsDownloaded(false);
            // Read after the upload, because DownloadTask needs the key of the file as it is now
            // stored.
            key = asset.fileKey();
        });
        state.ResumeTiming();
        const bool received =
            runTask(std::make_shared<DownloadTask>(env.assetID, key, "", env.signedIn), *env.signedIn->downloadQueue())
                .isCompleted();
        // The size is asked for last: file_size throws when the file is missing, and the short
        // circuit skips it if either task did not complete.
        if (!sent || !received || std::filesystem::file_size(stored) != kFileBytes) {
            state.SkipWithError("a transfer failed");
            return;
        }
        // The largest growth of the iterations is kept. Both readings are in kilobytes: a baseline
        // of 40,960 and a peak of 51,200 give 10 MB.
        growthMB = std::max(growthMB, static_cast<double>(plimo::bench::statusKilobytes("VmHWM") - baseline) / 1024);
    }
    state.counters["peak_growth_MB"] = growthMB;
    // An iteration moves the file twice, up and down, so it counts 419,430,400 bytes.
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<std::int64_t>(kFileBytes));
}
// Wall time is reported because much of a transfer is spent waiting, which the CPU time of the
// benchmark's thread would not show. The fixed count of two keeps the library from choosing its
// own number of these long iterations.
BENCHMARK(TaskTransfer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

curl_slist* headerList(const HttpRequest& request) {
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers) {
        // curl_slist_append copies the string, so the temporary may die at once. The caller owns
        // the list and must free it, but not before the transfer that uses it has ended.
        headers = curl_slist_append(headers, (name + ": " + value).c_str());
    }
    return headers;
}

void BareCurlTransfer(benchmark::State& state) {
    TransferEnvironment& env = transferEnvironment();
    std::map<std::string, std::string> meta;
    std::string token;
    env.change([&](Asset& asset) {
        meta = asset.uploadMetaHeader();
        token = *asset.accessToken();
    });
    const std::filesystem::path target = env.folder / "bare-download.bin";
    double growthMB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream("/proc/self/clear_refs") << "5";
        const long baseline = plimo::bench::statusKilobytes("VmRSS");
        state.ResumeTiming();

        // Creating the handle and signing both requests happen with the clock running, so they are
        // part of the measured cost.
        CURL* curl = curl_easy_init();
        std::optional<HttpRequest> put = Request::signedURLRequest(
            env.signedIn, HTTPMethod::PUT, "/v4/assets/" + env.assetID, std::nullopt, Request::Headers(meta));
        put->setHeader("Content-Type", "application/octet-stream");
        curl_slist* putHeaders = headerList(*put);
        FILE* in = std::fopen(env.source.c_str(), "rb");
        std::string answer;
        curl_easy_setopt(curl, CURLOPT_URL, put->url.c_str());
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        // No read function is set, so libcurl falls back to fread and takes this pointer as its
        // FILE.
        curl_easy_setopt(curl, CURLOPT_READDATA, in);
        // Knowing the size up front lets libcurl announce a content length. The option is read as
        // a curl_off_t through a variadic call, so the argument must have exactly that type.
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(kFileBytes));
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, putHeaders);
        // The plus sign turns the lambda into a plain function pointer, which a variadic call
        // needs. Returning fewer bytes than were offered would make libcurl abort the transfer.
        curl_easy_setopt(
            curl, CURLOPT_WRITEFUNCTION, +[](char* data, std::size_t size, std::size_t count, void* target) {
                static_cast<std::string*>(target)->append(data, size * count);
                return size * count;
            });
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
        const CURLcode sent = curl_easy_perform(curl);
        std::fclose(in);
        curl_slist_free_all(putHeaders);

        std::optional<HttpRequest> get = Request::signedURLRequest(
            env.signedIn, HTTPMethod::GET, "/v4/assets/" + env.assetID + "/download", nlohmann::json{{"token", token}});
        curl_slist* getHeaders = headerList(*get);
        FILE* out = std::fopen(target.c_str(), "wb");
        // The reset clears the upload options and the string writer but keeps live connections, so
        // the download can reuse the one from the upload.
        curl_easy_reset(curl);
        curl_easy_setopt(curl, CURLOPT_URL, get->url.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, getHeaders);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, out);  // libcurl's default writer is fwrite
        const CURLcode received = curl_easy_perform(curl);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        // Closing flushes what stdio still buffers, so it has to come before the file's size is
        // checked.
        std::fclose(out);
        curl_slist_free_all(getHeaders);
        curl_easy_cleanup(curl);
        // curl_easy_perform reports CURLE_OK even for an HTTP error answer. The upload is
        // therefore judged by its JSON body and the download by its status and size.
        if (sent != CURLE_OK || received != CURLE_OK || status != 200 ||
            answer.find("\"success\":true") == std::string::npos || std::filesystem::file_size(target) != kFileBytes) {
            state.SkipWithError("a transfer failed");
            return;
        }
        growthMB = std::max(growthMB, static_cast<double>(plimo::bench::statusKilobytes("VmHWM") - baseline) / 1024);
    }
    state.counters["peak_growth_MB"] = growthMB;
    state.SetBytesProcessed(state.iterations() * 2 * static_cast<std::int64_t>(kFileBytes));
}
BENCHMARK(BareCurlTransfer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// --- Selections

constexpr int kAssets = 50'000;
constexpr int kItemsPerAsset = 4;  // 200,000 items
constexpr int kKits = 4;

// A store of kKits synced drafts holding the items; one asset in ten waits for its
// upload, one in five misses its file, one in ten is a colour.
struct SelectionStore {
    SelectionStore() {
        // Calling transferEnvironment() here completes that static before this one, so it is also
        // destroyed later and its folder outlasts this store.
        path = transferEnvironment().folder / "selection.sqlite";
        stack = ManagedObjectContext::make(path, ManagedObjectContext::StoreType::sqlite, currentModel());
        ObjectContext& context = *stack->mainContext();
        for (int k = 0; k < kKits; ++k) {
            auto version = context.insertNewObject<KitVersion>(KitVersion::entityName);
            version->setKitID("K" + std::to_string(k));
            version->setVersionNumber(0);
            version->setLastSync(nowDate());
        }
        context.save();
        const Date start = nowDate();
        for (int i = 0; i < kAssets; ++i) {
            auto asset = context.insertNewObject<Asset>(Asset::entityName);
            asset->setID("A" + std::to_string(i));
            asset->setScopeID("S");
            asset->setType(i % 10 == 9 ? "COLOR" : "PNG");
            asset->setIsFileNew(i % 10 == 0);
            asset->setIsDownloaded(i % 5 != 0);
            asset->setCreatedAt(start + std::chrono::microseconds(i));
            for (int n = 0; n < kItemsPerAsset; ++n) {
                // With as many items as kits, an asset has one item in each kit: asset 5 goes to
                // kits 1, 2, 3 and 0.
                const int k = (i + n) % kKits;
                auto item = context.insertNewObject<Item>(Item::entityName);
                item->setID("I" + std::to_string(i) + "-" + std::to_string(n));
                // Fetched anew for each item because the context is reset between batches, so a
                // version object is not kept across them.
                item->setVersion(KitVersion::fetch("K" + std::to_string(k), 0, &context));
                item->setVersionNumber(0);
                item->setKitID("K" + std::to_string(k));
                item->setStatus(n == 3 ? "deleted" : "active");
                // Every item gets its own microsecond, so sorting by creation date has no ties:
                // asset 2, item 3 lies 11 microseconds after the start.
                item->setCreatedAt(start + std::chrono::microseconds(i * kItemsPerAsset + n));
                item->setAsset(asset);
            }
            // First true at 2,499, so a batch is 2,500 assets with their 10,000 items. The save
            // comes after the inner loop, so an asset and its items never fall into different
            // batches.
            if (i % 2'500 == 2'499) {
                context.save();
                context.reset();
            }
        }
        context.save();
        context.reset();
    }

    std::filesystem::path path;
    std::shared_ptr<ManagedObjectContext> stack;
};

SelectionStore& selectionStore() {
    static SelectionStore instance;
    return instance;
}

// Inside this template, Request is the type of the callable and hides the Request that
// BareCurlTransfer signs with.
template <typename Request>
void ourSelection(benchmark::State& state, Request request) {
    ObjectContext& context = *selectionStore().stack->mainContext();
    std::size_t found = 0;
    for (auto _ : state) {
        // Building the request is timed together with the fetch. The context is then reset off the
        // clock, so every fetch starts from a reset context.
        found = context.fetch(request()).size();
        state.PauseTiming();
        context.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(found);
}

void rawSelection(benchmark::State& state, const char* sql, const std::function<void(sqlite3_stmt*)>& bind) {
    // Builds the store, if no earlier benchmark did, before the raw connection opens its file and
    // before timing starts.
    selectionStore();
    sqlite3* db = bench::openRaw(selectionStore().path);
    std::size_t found = 0;
    for (auto _ : state) {
        // Preparing and binding are repeated inside the timed loop, so the raw side also pays for
        // turning its query into a statement each time.
        sqlite3_stmt* statement = bench::prepareChecked(db, sql);
        bind(statement);
        found = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // Every column of the row, as the store reads them.
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                benchmark::DoNotOptimize(sqlite3_column_value(statement, column));
            }
            ++found;
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    state.counters["rows"] = static_cast<double>(found);
}

void UploadSelection(benchmark::State& state) {
    ourSelection(state, [] { return Session::pendingUploadsRequest(); });
}
BENCHMARK(UploadSelection)->Unit(benchmark::kMillisecond);

void RawUploadSelection(benchmark::State& state) {
    // Status is not filtered, so a waiting asset counts once for each of its items: 5,000 such
    // assets give at most 20,000 rows.
    rawSelection(state,
                 "SELECT t0.* FROM \"Item\" t0 JOIN \"Asset\" t1 ON t1.\"pk\" = t0.\"asset\" "
                 "JOIN \"KitVersion\" t2 ON t2.\"pk\" = t0.\"version\" "
                 "WHERE t1.\"isFileNew\" = 1 AND t1.\"type\" != 'COLOR' AND t0.\"syncError\" = 0 "
                 "AND t2.\"lastSync\" IS NOT NULL AND t1.\"syncError\" = 0 ORDER BY t0.\"createdAt\" DESC",
                 [](sqlite3_stmt*) {});
}
BENCHMARK(RawUploadSelection)->Unit(benchmark::kMillisecond);

void DownloadSelection(benchmark::State& state) {
    ourSelection(state, [] { return Session::missingFilesRequest("K1", 0); });
}
BENCHMARK(DownloadSelection)->Unit(benchmark::kMillisecond);

void RawDownloadSelection(benchmark::State& state) {
    // EXISTS yields an asset once however many items match. Of the 10,000 assets without a file,
    // those whose item in K1 is the deleted one drop out, which is index 10 of every 20, leaving
    // 7,500 rows.
    rawSelection(state,
                 "SELECT t0.* FROM \"Asset\" t0 WHERE t0.\"isDownloaded\" = 0 AND t0.\"type\" != 'COLOR' "
                 "AND EXISTS (SELECT 1 FROM \"Item\" x JOIN \"KitVersion\" v ON v.\"pk\" = x.\"version\" "
                 "WHERE x.\"asset\" = t0.\"pk\" AND x.\"versionNumber\" = ? AND v.\"kitID\" = ? "
                 "AND (x.\"status\" = 'trashed' OR x.\"status\" = 'active')) ORDER BY t0.\"createdAt\" ASC",
                 [](sqlite3_stmt* statement) {
                     sqlite3_bind_int64(statement, 1, 0);
                     // Parameters count from 1 in the order of the question marks, so the version
                     // number comes before the kit. SQLITE_STATIC makes SQLite keep the pointer
                     // without copying, which suits a literal because it outlives the statement.
                     sqlite3_bind_text(statement, 2, "K1", -1, SQLITE_STATIC);
                 });
}
BENCHMARK(RawDownloadSelection)->Unit(benchmark::kMillisecond);

}  // namespace
