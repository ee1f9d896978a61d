// Round trips of the plug-in in the design tool's stand-in, through a Plimo synced
// with the stand-in service: what the plug-in pulls, pastes and pushes back leaves
// the document and the kit as they were (symbols that use other symbols, masters
// updated from the kit, groups pasted with the symbols they use, copies Plimo
// refuses, duplicates pulled), and a document closed during a pull or a push ends
// its work and says so.
#ifdef PLIMO_SKETCH_HOST_PATH

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "PlimoCore/LocalAPI/DistributedNotification.hpp"
#include "PlimoCore/LocalAPI/LocalAPI.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Sync/KitSyncOperation.hpp"
#include "PlimoCore/Sync/PullTask.hpp"
#include "tests/PlimoCore/LocalAPI/SketchHostChild.hpp"
#include "tests/PlimoCore/LocalAPI/SyncedPlimoFixture.hpp"
#include "tests/support/BusyContext.hpp"

namespace plimo::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

json frame() { return {{"x", 0}, {"y", 0}, {"width", 24}, {"height", 24}}; }

json rectangle(const std::string& id, double red) {
    return {
        {"_class", "rectangle"},
        {"do_objectID", id},
        {"name", "Shape"},
        {"frame", frame()},
        {"style",
         {{"fills", {{{"isEnabled", true}, {"color", {{"red", red}, {"green", 0.2}, {"blue", 0.4}, {"alpha", 1}}}}}}}}};
}

json instance(const std::string& id, const std::string& symbolID) {
    return {{"_class", "symbolInstance"}, {"do_objectID", id}, {"symbolID", symbolID}, {"frame", frame()}};
}

json master(const std::string& id, const std::string& symbolID, const std::string& name, json layers) {
    return {{"_class", "symbolMaster"}, {"do_objectID", id},          {"symbolID", symbolID}, {"name", name},
            {"frame", frame()},         {"layers", std::move(layers)}};
}

// "Icon", and "Card", which holds an instance of "Icon".
json icon() { return master("M-ICON", "SYM-ICON", "Icon", json::array({rectangle("R-ICON", 0.9)})); }
json card() { return master("M-CARD", "SYM-CARD", "Card", {rectangle("R-CARD", 0.1), instance("I-CARD", "SYM-ICON")}); }

// What a saved document holds of its symbols: masters by name (with their symbol
// ids) and the instances that find no master.
struct SymbolsFound {
    std::multimap<std::string, std::string> masters;  // name -> symbol id
    std::vector<std::string> orphans;                 // symbol ids of instances without a master
};

SymbolsFound symbolsOf(const json& layers) {
    SymbolsFound found;
    std::set<std::string> masterIDs;
    std::vector<std::string> used;
    std::function<void(const json&)> walk = [&](const json& layer) {
        const std::string className = layer.value("_class", "");
        if (className == "symbolMaster") {
            found.masters.emplace(layer.value("name", ""), layer.value("symbolID", ""));
            masterIDs.insert(layer.value("symbolID", ""));
        } else if (className == "symbolInstance") {
            used.push_back(layer.value("symbolID", ""));
        }
        for (const json& child : layer.value("layers", json::array())) {
            walk(child);
        }
    };
    for (const json& layer : layers) {
        walk(layer);
    }
    for (const std::string& id : used) {
        if (!masterIDs.contains(id)) {
            found.orphans.push_back(id);
        }
    }
    return found;
}

// The stand-in service's user's Plimo, with kits of the user's own made for each test.
class SketchHostRoundTripTest : public SyncedPlimoFixture {
protected:
    // A new kit in the demo space, made by the user and synced; its id.
    std::string syncedKit(const std::string& name) {
        const std::optional<CloudStandIn::User> me = cloud().user(email);
        const std::string kitID =
            data().addKit(demo.spaceID, {.id = me->id, .email = me->email, .name = me->name}, name);
        data().addSection(kitID, 0, "Symbols");
        EXPECT_TRUE(run(PullTask::make(session)).isCompleted());
        EXPECT_TRUE(
            run(std::make_shared<KitSyncOperation>(KitSyncOperation::VersionRef{kitID, 0}, session)).isCompleted());
        background().performAndWait([] {});
        return kitID;
    }

    // Connects the host's current document to the kit's shared draft.
    void connect(SketchHostChild& host, const std::string& kitID, const std::string& kitName) {
        ASSERT_TRUE(host.connectKit(demo.spaceID, kitID, kitName)) << "the toolbar did not connect";
        ASSERT_TRUE(host.answer("version 0").value("ok", false));
        ASSERT_TRUE(host.waitForToolbar([](const json& state) { return state["push"]["enabled"] == true; }));
    }

    // Push All finds nothing to send.
    static void expectNoChangesToPush(SketchHostChild& host) {
        const json pushed = host.answer("push");
        ASSERT_EQ(pushed["result"].value("event", ""), "ended") << pushed.dump();
        EXPECT_EQ(statusMessages(pushed), std::vector<std::string>{"No changes found"}) << pushed.dump();
    }

    // Runs a flow that may open a sheet, confirming the sheet; its end.
    static json runConfirmed(SketchHostChild& host, const std::string& flow) {
        const json started = host.answer(flow);
        return started["result"].value("event", "") == "sheet" ? host.answer("confirm") : started;
    }

    // The names of the kit's active design objects in its draft.
    std::multiset<std::string> kitObjectNames(const std::string& kitID) {
        std::multiset<std::string> names;
        background().performAndWait([&] {
            for (const auto& item : Item::query(std::nullopt, {}, 0, &background())) {
                if (item->kitID() == kitID && item->versionNumber() == 0 && item->status() == "active" &&
                    item->asset()) {
                    names.insert(item->asset()->name());
                }
            }
        });
        return names;
    }

    std::filesystem::path document(const std::string& name, const json& layers, const json& root = json::object()) {
        return writeSketchDocument(folder / name, root, layers);
    }

    // The host's current document saved as `name`: its symbols.
    SymbolsFound savedSymbols(SketchHostChild& host, const std::string& name) {
        const auto saved = folder / name;
        EXPECT_TRUE(host.answer("save " + saved.string()).value("ok", false));
        return symbolsOf(savedEntry(saved, "pages/P1.json")["layers"]);
    }

    // The document `saved`, with `change` made to its layers, as another file.
    std::filesystem::path edited(const std::filesystem::path& saved, const std::string& name,
                                 const std::function<void(json& layers)>& change) {
        json layers = savedEntry(saved, "pages/P1.json")["layers"];
        change(layers);
        return writeSketchDocument(folder / name, savedEntry(saved, "document.json"), layers);
    }

    static std::string syncIDOf(SketchHostChild& host, const std::string& documentID) {
        const json symbols = host.answer("sync-state")["result"]["storage"]["sync"]["symbols"];
        for (const auto& [syncID, paired] : symbols.items()) {
            if (paired == documentID) {
                return syncID;
            }
        }
        return {};
    }
    static std::string documentIDOf(SketchHostChild& host, const std::string& syncID) {
        return host.answer("sync-state")["result"]["storage"]["sync"]["symbols"].value(syncID, "");
    }

    // Changes the colour of the master `documentID`'s shape.
    static std::function<void(json&)> recolour(const std::string& documentID) {
        return [documentID](json& layers) {
            for (json& layer : layers) {
                if (layer.value("do_objectID", "") == documentID) {
                    layer["layers"][0]["style"]["fills"][0]["color"]["red"] = 0.5;
                }
            }
        };
    }

    std::filesystem::path plugins(const std::string& name) {
        return sketchPluginsWithVersion(folder.path() / name, carriedBuild());
    }
    std::filesystem::path batches() const { return folder / "runtime" / "SKPlimoPlugin"; }
};

TEST_F(SketchHostRoundTripTest, SymbolsThatUseEachOtherPulledIntoANewDocumentArePushedBackUnchanged) {
    struct Case {
        const char* name;
        json masters;  // in the order the first document holds them, and pushes them
    };
    const Case cases[] = {
        {"the symbol that uses the other comes first", {card(), icon()}},
        {"the symbol used comes first", {icon(), card()}},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string kitName = "Round Trip " + std::to_string(++number);
        const std::string kitID = syncedKit(kitName);
        // The host's actions take words: no spaces in paths.
        const std::string tag = "case" + std::to_string(number);
        SketchHostChild host(plugins(tag), document(tag + "-A.sketch", c.masters));
        ASSERT_NO_FATAL_FAILURE(connect(host, kitID, kitName));
        ASSERT_EQ(statusMessages(runConfirmed(host, "push")), std::vector<std::string>{"2 assets added to Plimo"});

        ASSERT_TRUE(host.answer("open " + document(tag + "-B.sketch", json::array()).string()).value("ok", false));
        ASSERT_NO_FATAL_FAILURE(connect(host, kitID, kitName));
        const json pulled = runConfirmed(host, "pull");
        EXPECT_EQ(statusMessages(pulled), std::vector<std::string>{"2 assets added to document"}) << pulled.dump();
        const SymbolsFound found = savedSymbols(host, tag + "-B-saved.sketch");
        EXPECT_EQ(found.masters.count("Icon"), 1u);
        EXPECT_EQ(found.masters.count("Card"), 1u);
        EXPECT_TRUE(found.orphans.empty()) << testing::PrintToString(found.orphans);

        ASSERT_NO_FATAL_FAILURE(expectNoChangesToPush(host));
        EXPECT_EQ(kitObjectNames(kitID), (std::multiset<std::string>{"Card", "Icon"}));
    }
}

// A document that holds a copy of the kit's "Icon" of its own (as a duplicated
// template does) pulls the kit's, which so gets another symbol id there, and
// pushes a change to it: the first document's pull of that change keeps its
// master's symbol id, which its instances use.
TEST_F(SketchHostRoundTripTest, APulledChangeToAMasterKeepsItsInstances) {
    const std::string kitID = syncedKit("Round Trip");
    const json group = {{"_class", "group"},
                        {"do_objectID", "G1"},
                        {"name", "Row"},
                        {"frame", frame()},
                        {"layers", json::array({instance("I-ROW", "SYM-ICON")})}};
    SketchHostChild host(plugins("plugins"), document("A.sketch", {card(), icon(), group}));
    ASSERT_NO_FATAL_FAILURE(connect(host, kitID, "Round Trip"));
    ASSERT_EQ(statusMessages(runConfirmed(host, "push")), std::vector<std::string>{"2 assets added to Plimo"});
    const std::string iconSyncID = syncIDOf(host, "M-ICON");
    ASSERT_FALSE(iconSyncID.empty());
    const auto savedA = folder / "A-saved.sketch";
    ASSERT_TRUE(host.answer("save " + savedA.string()).value("ok", false));

    ASSERT_TRUE(
        host.answer("open " + document("Template-copy.sketch", json::array({icon()})).string()).value("ok", false));
    ASSERT_NO_FATAL_FAILURE(connect(host, kitID, "Round Trip"));
    ASSERT_EQ(statusMessages(runConfirmed(host, "pull")), std::vector<std::string>{"2 assets added to document"});
    const std::string pairedIcon = documentIDOf(host, iconSyncID);
    ASSERT_FALSE(pairedIcon.empty());
    const auto savedB = folder / "Template-copy-saved.sketch";
    ASSERT_TRUE(host.answer("save " + savedB.string()).value("ok", false));
    ASSERT_TRUE(host.answer("open " + edited(savedB, "Template-copy-edited.sketch", recolour(pairedIcon)).string())
                    .value("ok", false));
    ASSERT_NO_FATAL_FAILURE(connect(host, kitID, "Round Trip"));
    ASSERT_TRUE(host.answer("select " + pairedIcon).value("ok", false));
    const json sheet = host.answer("push-selected");
    ASSERT_EQ(sheet["result"]["sheet"]["summary"], "1 asset will be updated in Plimo") << sheet.dump();
    ASSERT_EQ(statusMessages(host.answer("confirm")), std::vector<std::string>{"1 asset updated in Plimo"});

    ASSERT_TRUE(host.answer("open " + savedA.string()).value("ok", false));
    ASSERT_NO_FATAL_FAILURE(connect(host, kitID, "Round Trip"));
    const json pulled = runConfirmed(host, "pull");
    EXPECT_EQ(statusMessages(pulled), std::vector<std::string>{"1 asset updated in document"}) << pulled.dump();
    const SymbolsFound found = savedSymbols(host, "A-pulled.sketch");
    EXPECT_TRUE(found.orphans.empty()) << testing::PrintToString(found.orphans);
    ASSERT_EQ(found.masters.count("Icon"), 1u);
    EXPECT_EQ(found.masters.find("Icon")->second, "SYM-ICON");
    EXPECT_EQ(found.masters.size(), 2u);
}

// A group of the kit pasted into a document that lacks the symbol it uses brings
// the kit's symbol, known as the kit's: pushed straight back, nothing is new.
TEST_F(SketchHostRoundTripTest, APastedGroupBringsTheKitsSymbolItUses) {
    const std::string kitID = syncedKit("Round Trip");
    const json group = {{"_class", "group"},
                        {"do_objectID", "G1"},
                        {"name", "Row"},
                        {"frame", frame()},
                        {"layers", {rectangle("R-ROW", 0.3), instance("I-ROW", "SYM-ICON")}}};
    SketchHostChild host(plugins("plugins"), document("A.sketch", {icon(), group}));
    ASSERT_NO_FATAL_FAILURE(connect(host, kitID, "Round Trip"));
    ASSERT_EQ(statusMessages(runConfirmed(host, "push")), std::vector<std::string>{"1 asset added to Plimo"});
    ASSERT_TRUE(host.answer("select G1").value("ok", false));
    ASSERT_EQ(statusMessages(runConfirmed(host, "push-selected")), std::vector<std::string>{"1 asset added to Plimo"});
    std::string groupItem;
    background().performAndWait([&] {
        for (const auto& item : Item::query(std::nullopt, {}, 0, &background())) {
            if (item->kitID() == kitID && item->asset() && item->asset()->type() == "SKETCH_LAYER") {
                groupItem = item->id();
            }
        }
    });
    ASSERT_FALSE(groupItem.empty());

    ASSERT_TRUE(host.answer("open " + document("B.sketch", json::array()).string()).value("ok", false));
    ASSERT_NO_FATAL_FAILURE(connect(host, kitID, "Round Trip"));
    const json items = json::array(
        {{{"uri", "plimo://item/" + groupItem}, {"id", groupItem}, {"version", 0}, {"type", "SKETCH_LAYER"}}});
    ASSERT_TRUE(host.answer("clipboard-set application/x-plimo-item " + items.dump()).value("ok", false));
    const json pasted = host.answer("paste");
    EXPECT_EQ(statusMessages(pasted), std::vector<std::string>{"2 assets added to document"}) << pasted.dump();
    const SymbolsFound found = savedSymbols(host, "B-saved.sketch");
    EXPECT_EQ(found.masters.count("Icon"), 1u);
    EXPECT_TRUE(found.orphans.empty()) << testing::PrintToString(found.orphans);

    ASSERT_NO_FATAL_FAILURE(expectNoChangesToPush(host));
    EXPECT_EQ(kitObjectNames(kitID), (std::multiset<std::string>{"Icon", "Row"}));
}

// A copy pasted into a kit section that Plimo refuses has not reached the kit: the
// change it carries is still the document's to push.
TEST_F(SketchHostRoundTripTest, ACopyPlimoRefusesIsOfferedAgainOnTheNextPush) {
    const std::string kitID = syncedKit("Round Trip");
    SketchHostChild host(plugins("plugins"), document("A.sketch", json::array({icon()})));
    ASSERT_NO_FATAL_FAILURE(connect(host, kitID, "Round Trip"));
    ASSERT_EQ(statusMessages(runConfirmed(host, "push")), std::vector<std::string>{"1 asset added to Plimo"});
    const auto saved = folder / "A-saved.sketch";
    ASSERT_TRUE(host.answer("save " + saved.string()).value("ok", false));
    ASSERT_TRUE(
        host.answer("open " + edited(saved, "A-edited.sketch", recolour("M-ICON")).string()).value("ok", false));
    ASSERT_NO_FATAL_FAILURE(connect(host, kitID, "Round Trip"));

    // Copied, then pasted in Plimo into a section that went meanwhile.
    ASSERT_TRUE(host.answer("select M-ICON").value("ok", false));
    ASSERT_TRUE(host.answer("copy").value("ok", false));
    json data = host.answer("clipboard-get application/x-plimo-sketch")["result"][0];
    ASSERT_TRUE(data.is_object());
    data["kit_uuid"] = kitID;
    data["section_uuid"] = "SEC-GONE";
    ASSERT_TRUE(host.answer("clipboard-set application/x-plimo-sketch " + data.dump()).value("ok", false));
    DistributedNotification::post(DistributedNotification::Name::didPasteSketchData);
    ASSERT_TRUE(host.waitForOutcome([](const json& outcome) { return !outcome["alert"].is_null(); }));

    ASSERT_TRUE(host.answer("select").value("ok", false));
    const json offered = host.answer("push");
    ASSERT_EQ(offered["result"].value("event", ""), "sheet") << offered.dump();
    EXPECT_EQ(offered["result"]["sheet"]["summary"], "1 asset will be updated in Plimo") << offered.dump();
}

TEST_F(SketchHostRoundTripTest, APulledDuplicateIsCountedAsAdded) {
    const std::string kitID = syncedKit("Round Trip");
    SketchHostChild host(plugins("plugins"), document("A.sketch", json::array({icon()})));
    ASSERT_NO_FATAL_FAILURE(connect(host, kitID, "Round Trip"));
    ASSERT_EQ(statusMessages(runConfirmed(host, "push")), std::vector<std::string>{"1 asset added to Plimo"});
    const std::string iconSyncID = syncIDOf(host, "M-ICON");
    const auto saved = folder / "A-saved.sketch";
    ASSERT_TRUE(host.answer("save " + saved.string()).value("ok", false));
    // The same document, changed and pushed elsewhere.
    ASSERT_TRUE(
        host.answer("open " + edited(saved, "A-edited.sketch", recolour("M-ICON")).string()).value("ok", false));
    ASSERT_NO_FATAL_FAILURE(connect(host, kitID, "Round Trip"));
    ASSERT_EQ(statusMessages(runConfirmed(host, "push")), std::vector<std::string>{"1 asset updated in Plimo"});

    ASSERT_TRUE(host.answer("open " + saved.string()).value("ok", false));
    ASSERT_NO_FATAL_FAILURE(connect(host, kitID, "Round Trip"));
    ASSERT_EQ(host.answer("pull")["result"].value("event", ""), "sheet");
    ASSERT_TRUE(host.answer("resolve " + iconSyncID + " duplicate").value("ok", false));
    const json pulled = host.answer("confirm");
    EXPECT_EQ(statusMessages(pulled), std::vector<std::string>{"1 asset added to document"}) << pulled.dump();
    EXPECT_EQ(savedSymbols(host, "A-pulled.sketch").masters.count("Icon"), 2u);
}

// Holds Plimo's writer busy, so that the requests that need it wait; gives it
// back when it goes.
class HeldPlimo {
public:
    explicit HeldPlimo(ObjectContext& writer) : busy_(writer) { LocalAPI::shared().setHandlerWaitLimit(1h); }
    void free() { busy_.free(); }
    // Whether `count` requests or more come to wait for the writer.
    static bool requestsWait(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + kHostHangs;
        while (LocalAPI::shared().requestsWaitingForContext() < count) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    static bool noRequestWaits() {
        const auto deadline = std::chrono::steady_clock::now() + kHostHangs;
        while (LocalAPI::shared().requestsWaitingForContext() != 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

private:
    BusyContext busy_;
};

std::string readLog(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t designDataRequests(const std::string& log) {
    std::size_t count = 0;
    for (std::size_t at = log.find("Making request"); at != std::string::npos;
         at = log.find("Making request", at + 1)) {
        const std::size_t end = log.find('\n', at);
        count += log.substr(at, end - at).find("?type=SKETCH") != std::string::npos ? 1 : 0;
    }
    return count;
}

// Closes the current document by its File menu: the event of the alert said then,
// null when none was (it would come before the answer to the next action).
json alertOnClosing(SketchHostChild& host) {
    EXPECT_TRUE(host.answer("menu File Close").value("ok", false));
    host.send("list");
    const auto isList = [](const json& line) { return line.value("action", "") == "list"; };
    const json line = host.nextLine(
        [&](const json& line) { return (line.contains("event") && line["event"].contains("alert")) || isList(line); });
    if (!line.contains("event")) {
        return nullptr;
    }
    host.nextLine(isList);
    return line["event"];
}

// A part ("title", "message") of the alert an event carries; empty without one.
std::string alertPart(const json& event, const char* part) {
    return event.is_object() && event.contains("alert") ? event["alert"].value(part, "") : std::string();
}

TEST_F(SketchHostRoundTripTest, ClosingADocumentDuringAPullEndsItsDownloads) {
    const std::string kitID = syncedKit("Round Trip");
    json icons = json::array();
    for (int index = 0; index < 12; ++index) {
        const std::string number = std::to_string(index);
        icons.push_back(
            master("M" + number, "SYM" + number, "Icons/Icon " + number, json::array({rectangle("R" + number, 0.5)})));
    }
    const auto log = folder / "host.log";
    SketchHostChild host(plugins("plugins"), document("Icons.sketch", icons), log);
    ASSERT_NO_FATAL_FAILURE(connect(host, kitID, "Round Trip"));
    ASSERT_EQ(statusMessages(runConfirmed(host, "push")), std::vector<std::string>{"12 assets added to Plimo"});
    ASSERT_TRUE(host.answer("open " + document("Pulled.sketch", json::array()).string()).value("ok", false));
    ASSERT_NO_FATAL_FAILURE(connect(host, kitID, "Round Trip"));
    ASSERT_EQ(host.answer("pull")["result"].value("event", ""), "sheet");

    HeldPlimo plimo(background());
    ASSERT_TRUE(host.answer("press confirm").value("ok", false));
    ASSERT_TRUE(HeldPlimo::requestsWait(1)) << "no download reached Plimo";
    EXPECT_TRUE(alertOnClosing(host).is_null()) << "a pull closed with its document leaves nothing to tell";
    EXPECT_NE(readLog(log).find("Downloads stopped with"), std::string::npos) << readLog(log);
    const std::size_t asked = designDataRequests(readLog(log));
    EXPECT_LE(asked, 5u);

    // The downloads Plimo held get their answers, which no one reads any more.
    plimo.free();
    ASSERT_TRUE(HeldPlimo::noRequestWaits());
    background().performAndWait([] {});
    ASSERT_TRUE(host.answer("list").value("ok", false));
    EXPECT_EQ(designDataRequests(readLog(log)), asked);
}

TEST_F(SketchHostRoundTripTest, ClosingADocumentDuringAPushSaysThePushStoppedAndRemovesItsFiles) {
    const std::string kitID = syncedKit("Round Trip");
    SketchHostChild host(plugins("plugins"), document("A.sketch", {card(), icon()}));
    ASSERT_NO_FATAL_FAILURE(connect(host, kitID, "Round Trip"));

    // Closed with the push's sheet open: nothing went.
    ASSERT_EQ(host.answer("push")["result"].value("event", ""), "sheet");
    const json beforeSending = alertOnClosing(host);
    EXPECT_EQ(alertPart(beforeSending, "title"), "Push Stopped") << beforeSending.dump();
    EXPECT_NE(alertPart(beforeSending, "message").find("Nothing was sent"), std::string::npos) << beforeSending.dump();
    EXPECT_TRUE(kitObjectNames(kitID).empty());

    // Closed while Plimo takes the push.
    ASSERT_TRUE(host.answer("open " + (folder / "A.sketch").string()).value("ok", false));
    ASSERT_NO_FATAL_FAILURE(connect(host, kitID, "Round Trip"));
    ASSERT_EQ(host.answer("push")["result"].value("event", ""), "sheet");
    HeldPlimo plimo(background());
    ASSERT_TRUE(host.answer("press confirm").value("ok", false));
    ASSERT_TRUE(HeldPlimo::requestsWait(1)) << "the push did not reach Plimo";
    ASSERT_TRUE(std::filesystem::exists(batches()) && !std::filesystem::is_empty(batches()));
    const json whileSending = alertOnClosing(host);
    EXPECT_EQ(alertPart(whileSending, "title"), "Push Stopped") << whileSending.dump();
    EXPECT_NE(alertPart(whileSending, "message").find("before Plimo answered"), std::string::npos)
        << whileSending.dump();
    EXPECT_EQ(whileSending.is_object() ? whileSending.value("document", "") : "", "A");

    plimo.free();
    const auto deadline = std::chrono::steady_clock::now() + kHostHangs;
    while (!std::filesystem::is_empty(batches()) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(std::filesystem::is_empty(batches())) << "the push's files were left behind";
    EXPECT_EQ(kitObjectNames(kitID), (std::multiset<std::string>{"Card", "Icon"}));
}

}  // namespace
}  // namespace plimo::test

#endif  // PLIMO_SKETCH_HOST_PATH
