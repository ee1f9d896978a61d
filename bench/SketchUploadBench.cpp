// The upload route's push of colours against the same work done with the bare
// libraries, in one run:
//   PushNewColours      the route's handler (on the session's background context)
//                       pushing 1,000 colour objects, read from the body's text,
//                       into a draft holding none of them: a look-up by sync id,
//                       an asset, its colour, its "external_id" entry and an item
//                       each, placed after the last item of the draft's first
//                       section, one save (target: within 3x)
//   RawNewColours       the same with nlohmann-json and sqlite3 prepared
//                       statements: the same look-up per object as one join, the
//                       four rows inserted, the section and its last order read,
//                       one transaction, the answer written
//   PushColoursAgain    the same push into the draft that already holds them: each
//                       object found and its colour and asset updated (target:
//                       within 3x)
//   RawColoursAgain     the same look-ups and the two updates per object in sqlite3
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/JSON/JSONSerialization.hpp"
#include "PlimoCore/LocalAPI/UpdateAssets.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"

#include "bench/support/BenchFolder.hpp"
#include "bench/support/RawCatalogRows.hpp"
#include "bench/support/RawSqlite.hpp"
#include "tests/support/SpaceKitDraft.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace plimo;
using plimo::bench::benchFolder;
using plimo::bench::bindCopiedText;
using plimo::bench::execChecked;
using plimo::bench::prepareChecked;
using plimo::bench::stepChecked;

constexpr int kColours = 1'000;

// The body the plug-in sends: 1,000 colours with their sync ids.
const std::string& bodyText() {
    static const std::string text = [] {
        json objects = json::array();
        for (int i = 0; i < kColours; ++i) {
            objects.push_back(
                {{"type", "COLOR"},
                 {"sync_id", "SYNC-" + std::to_string(i)},
                 {"name", "Colour " + std::to_string(i)},
                 {"color", {{"hue", (i % 360) / 360.0}, {"saturation", 0.8}, {"brightness", 0.6}, {"alpha", 1}}}});
        }
        return json{{"kit_uuid", "K1"}, {"objects", objects}}.dump();
    }();
    return text;
}

// A store holding the space, the kit, its draft and one empty section, made once
// and copied for every run that needs a fresh draft.
const fs::path& templateStore() {
    static const fs::path path = [] {
        setenv("XDG_DATA_HOME", (benchFolder() / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (benchFolder() / "config").c_str(), 1);
        Config::setup(Config(Config::Service::local(), Config::Host{"Plimo", "com.plimoapp.Plimo", "1.0", 321},
                             "com.plimoapp.Plimo"));
        const fs::path made = benchFolder() / "template.sqlite";
        const auto stack = ManagedObjectContext::make(made, ManagedObjectContext::StoreType::sqlite, currentModel());
        auto session = std::make_shared<Session>("42", std::nullopt, stack);
        Session::setCurrent(session);
        ObjectContext& main = *stack->mainContext();
        test::addSpaceKitDraft(main, "S1")->createSection("Colours", nullptr);
        main.save();
        Session::setCurrent(nullptr);
        stack->invalidate();
        return made;
    }();
    return path;
}

fs::path freshCopy(const std::string& name) {
    const fs::path copy = benchFolder() / name;
    plimo::bench::removeStoreFiles(copy);
    fs::copy_file(templateStore(), copy);
    return copy;
}

// --- Ours

struct OurStore {
    explicit OurStore(const fs::path& path)
        : stack(ManagedObjectContext::make(path, ManagedObjectContext::StoreType::sqlite, currentModel())),
          session(std::make_shared<Session>("42", std::nullopt, stack)) {
        Session::setCurrent(session);
    }
    ~OurStore() {
        Session::setCurrent(nullptr);
        drainMainQueue();  // the pushes the route asked for
        stack->invalidate();
    }

    void settle() { drainMainQueue(); }

    std::string push() {
        const APIRequest request{.path = "/sk1/assets", .query = {}, .body = readJSON(bodyText())};
        ObjectContext& background = *session->backgroundMOC();
        std::string answer;
        background.performAndWait([&] { answer = UpdateAssets::process(request, background, *session).body(); });
        return answer;
    }

    std::shared_ptr<ManagedObjectContext> stack;
    std::shared_ptr<Session> session;
};

void checkAnswer(benchmark::State& state, const std::string& answer, const char* action) {
    const json result = json::parse(answer)["result"];
    const bool done = action == nullptr ? result["added"].empty()
                                        : result["added"].size() == kColours && result["added"][0]["action"] == action;
    if (!done) {
        state.SkipWithError("the push did not do its work");
    }
}

// --- Raw

std::int64_t nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct RawStore {
    explicit RawStore(const fs::path& path) : db(plimo::bench::openRaw(path)), rows(db, "COLOR") {
        // From the sync id's meta entry through the asset to its items, each step by
        // an index the store has.
        find = prepareChecked(db,
                              "SELECT i.\"pk\", a.\"pk\" FROM \"AssetMeta\" m JOIN \"Asset\" a ON a.\"pk\" = "
                              "m.\"asset\" JOIN \"Item\" i ON i.\"assetID\" = a.\"id\" WHERE m.\"key\" = "
                              "'external_id' AND m.\"stringValue\" = ? AND a.\"type\" = 'COLOR' AND i.\"version\" = ? "
                              "AND i.\"status\" IN ('active', 'trashed') ORDER BY i.\"status\" LIMIT 1");
        insertColor = prepareChecked(db,
                                     "INSERT INTO \"Color\" (\"row_version\", \"hue\", \"saturation\", \"brightness\", "
                                     "\"alpha\", \"asset\") VALUES (1, ?, ?, ?, ?, ?)");
        insertMeta = prepareChecked(db,
                                    "INSERT INTO \"AssetMeta\" (\"row_version\", \"key\", \"stringValue\", \"asset\") "
                                    "VALUES (1, 'external_id', ?, ?)");
        updateColor = prepareChecked(db,
                                     "UPDATE \"Color\" SET \"hue\" = ?, \"saturation\" = ?, \"brightness\" = ?, "
                                     "\"alpha\" = ?, \"row_version\" = \"row_version\" + 1 WHERE \"asset\" = ?");
        updateAsset = prepareChecked(db,
                                     "UPDATE \"Asset\" SET \"fileHash\" = ?, \"updatedAt\" = ?, \"fileUpdatedAt\" = ?, "
                                     "\"hasUpdates\" = 1, \"row_version\" = \"row_version\" + 1 WHERE \"pk\" = ?");
        sqlite3_stmt* draft =
            prepareChecked(db, "SELECT \"pk\" FROM \"KitVersion\" WHERE \"kitID\" = 'K1' AND \"versionNumber\" = 0");
        sqlite3_step(draft);
        draftRow = sqlite3_column_int64(draft, 0);
        sqlite3_finalize(draft);
    }
    ~RawStore() {
        for (sqlite3_stmt* statement : {find, insertColor, insertMeta, updateColor, updateAsset}) {
            sqlite3_finalize(statement);
        }
        // The rows' statements go after this body; the connection closes once they have.
        sqlite3_close_v2(db);
    }

    // The draft's first active section and the order after its last active item.
    plimo::bench::RawCatalogRows::Place firstPlace(double& order) {
        sqlite3_stmt* section = prepareChecked(
            db,
            "SELECT s.\"pk\", s.\"id\", (SELECT MAX(i.\"displayOrder\") FROM \"Item\" i WHERE i.\"section\" = "
            "s.\"pk\" AND i.\"status\" = 'active') FROM \"Section\" s WHERE s.\"version\" = ? AND s.\"status\" = "
            "'active' ORDER BY s.\"displayOrder\", s.\"createdAt\" DESC LIMIT 1");
        sqlite3_bind_int64(section, 1, draftRow);
        plimo::bench::RawCatalogRows::Place place{
            .kitID = "K1", .versionRow = draftRow, .sectionRow = 0, .sectionID = {}};
        order = 10;
        if (sqlite3_step(section) == SQLITE_ROW) {
            place.sectionRow = sqlite3_column_int64(section, 0);
            place.sectionID = reinterpret_cast<const char*>(sqlite3_column_text(section, 1));
            if (sqlite3_column_type(section, 2) != SQLITE_NULL) {
                order = sqlite3_column_double(section, 2) + 10;
            }
        }
        sqlite3_finalize(section);
        return place;
    }

    void settle() {}

    std::string push() {
        const json body = json::parse(bodyText());
        json added = json::array();
        double order = 0;
        const auto place = firstPlace(order);
        const std::int64_t now = nowMicros();
        execChecked(db, "BEGIN");
        int made = 0;
        for (const json& object : body["objects"]) {
            const std::string syncID = object["sync_id"];
            const json& color = object["color"];
            const double components[4] = {color.value("hue", 0.0), color.value("saturation", 0.0),
                                          color.value("brightness", 0.0), color.value("alpha", 0.0)};
            const std::string hash = std::to_string(components[0]) + " " + std::to_string(components[1]) + " " +
                                     std::to_string(components[2]) + " " + std::to_string(components[3]);
            bindCopiedText(find, 1, syncID);
            sqlite3_bind_int64(find, 2, draftRow);
            const bool found = sqlite3_step(find) == SQLITE_ROW;
            const std::int64_t assetRow = found ? sqlite3_column_int64(find, 1) : 0;
            sqlite3_reset(find);
            if (found) {
                for (int c = 0; c < 4; ++c) {
                    sqlite3_bind_double(updateColor, c + 1, components[c]);
                }
                sqlite3_bind_int64(updateColor, 5, assetRow);
                stepChecked(db, updateColor);
                bindCopiedText(updateAsset, 1, hash);
                sqlite3_bind_int64(updateAsset, 2, now);
                sqlite3_bind_int64(updateAsset, 3, now);
                sqlite3_bind_int64(updateAsset, 4, assetRow);
                stepChecked(db, updateAsset);
                continue;
            }
            const std::string id = "A-" + syncID;
            const std::int64_t asset = rows.insertAsset(id, object.value("name", ""), hash, 0, now);
            for (int c = 0; c < 4; ++c) {
                sqlite3_bind_double(insertColor, c + 1, components[c]);
            }
            sqlite3_bind_int64(insertColor, 5, asset);
            stepChecked(db, insertColor);
            bindCopiedText(insertMeta, 1, syncID);
            sqlite3_bind_int64(insertMeta, 2, asset);
            stepChecked(db, insertMeta);
            rows.insertItem("I-" + syncID, id, asset, place, order + made++, now);
            added.push_back({{"sketch", object}, {"action", "insert"}});
        }
        execChecked(db, "COMMIT");
        return json{{"success", true}, {"result", {{"added", added}, {"errors", json::array()}}}}.dump();
    }

    sqlite3* db;
    plimo::bench::RawCatalogRows rows;
    std::int64_t draftRow = 0;
    sqlite3_stmt* find = nullptr;
    sqlite3_stmt* insertColor = nullptr;
    sqlite3_stmt* insertMeta = nullptr;
    sqlite3_stmt* updateColor = nullptr;
    sqlite3_stmt* updateAsset = nullptr;
};

// Each side's push into a fresh copy of the draft (the copy and its opening not
// timed), and again into a draft that holds the colours already.
template <typename Store>
void pushNew(benchmark::State& state, const char* file) {
    templateStore();
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<Store>(freshCopy(file));
        state.ResumeTiming();
        const std::string answer = store->push();
        state.PauseTiming();
        checkAnswer(state, answer, "insert");
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kColours);
}

template <typename Store>
void pushAgain(benchmark::State& state, const char* file) {
    Store store(freshCopy(file));
    checkAnswer(state, store.push(), "insert");
    for (auto _ : state) {
        const std::string answer = store.push();
        state.PauseTiming();
        checkAnswer(state, answer, nullptr);  // a colour updated in place has no entry
        store.settle();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kColours);
}

void PushNewColours(benchmark::State& state) { pushNew<OurStore>(state, "ours.sqlite"); }
void PushColoursAgain(benchmark::State& state) { pushAgain<OurStore>(state, "ours-again.sqlite"); }
void RawNewColours(benchmark::State& state) { pushNew<RawStore>(state, "raw.sqlite"); }
void RawColoursAgain(benchmark::State& state) { pushAgain<RawStore>(state, "raw-again.sqlite"); }
BENCHMARK(PushNewColours)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(RawNewColours)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(PushColoursAgain)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(RawColoursAgain)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace
