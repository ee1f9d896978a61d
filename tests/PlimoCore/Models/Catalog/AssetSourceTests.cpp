// Assets that the service makes from sources, and fonts it replaces, against the
// stand-in cloud service with the demo content pulled.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "PlimoCore/Import/ImportItem.hpp"
#include "PlimoCore/Import/InsertMark.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/FontSource.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Sync/KitSyncOperation.hpp"
#include "PlimoCore/Sync/PullTask.hpp"
#include "tests/support/SyncFixture.hpp"

namespace plimo {
namespace {

using nlohmann::json;
using test::CloudStandIn;
using namespace std::chrono_literals;

using Items = std::vector<std::shared_ptr<Item>>;

// The completion's outcome once the main queue has delivered it.
template <typename Value>
class Awaited {
public:
    // The callback keeps a pointer to this object, so the object has to outlive the call. Tests
    // ensure that by calling wait() before it goes out of scope.
    std::function<void(Result<Value>)> completion() {
        return [this](Result<Value> value) {
            onMain_ = isMainThread();
            value_.emplace(std::move(value));
        };
    }
    // Runs the main queue until the value is there, for at most 30 seconds. Once it has arrived,
    // further calls return the same value at once.
    const Result<Value>& wait() {
        EXPECT_TRUE(drainMainQueueUntil([this] { return value_.has_value(); }, 30s)) << "no completion";
        if (!value_) {
            // Fills in an error after a timeout, so that a test which goes on reads a failed
            // result instead of an empty optional.
            value_.emplace(SyncError(SyncError::Code::unknown, "never completed"));
        }
        return *value_;
    }
    // Looks without running the main queue, which lets a test tell a completion that ran at once
    // from one that was queued.
    bool arrived() const { return value_.has_value(); }
    bool onMain() const { return onMain_; }

private:
    std::optional<Result<Value>> value_;
    bool onMain_ = false;
};

class SourceStub : public AssetSource {
public:
    explicit SourceStub(std::string source, json::object_t meta = {}) : source_(std::move(source)), meta_(meta) {}
    std::string source() const override { return source_; }
    json::object_t meta() const override { return meta_; }

private:
    std::string source_;
    json::object_t meta_;
};

// The meta follows from the name: "Nova" gives a font of family "Nova" with the font name
// "Nova-Regular".
std::vector<std::shared_ptr<const AssetSource>> sourcesNamed(const std::vector<std::string>& names) {
    std::vector<std::shared_ptr<const AssetSource>> sources;
    for (const std::string& name : names) {
        sources.push_back(std::make_shared<SourceStub>(
            name, json::object_t{{"font", {{"family", name}, {"font_name", name + "-Regular"}, {"source", name}}}}));
    }
    return sources;
}

class AssetFromSource : public test::SyncFixture {
protected:
    void SetUp() override {
        // The order matters: the pull brings in the demo content, then the kit sync loads version
        // 0 of the brand kit, from which the draft and its section are read below.
        ASSERT_TRUE(run(PullTask::make(session)).isCompleted());
        ASSERT_TRUE(run(std::make_shared<KitSyncOperation>(KitSyncOperation::VersionRef{demo.brandKitID, 0}, session))
                        .isCompleted());
        // No push may run into the tests' counts.
        session->setSyncEnabled(false);
        draft = KitVersion::fetch(demo.brandKitID, 0, session->mainMOC().get());
        ASSERT_NE(draft, nullptr);
        section = draft->firstActiveSection();
        ASSERT_NE(section, nullptr);
        // Comes last, so that the requests of the set-up are not counted by the tests.
        cloud().clearRecord();
    }

    // The sent entries of the one creation request.
    json sentEntries() {
        // A missing request or body gives JSON null, so the caller's own checks fail instead of
        // reading from an empty list.
        const auto sent = cloud().requests("POST", "/v4/sync/assets");
        EXPECT_EQ(sent.size(), 1U);
        return sent.empty() || !sent.front().json ? json() : (*sent.front().json)["assets"];
    }

    std::shared_ptr<KitVersion> draft;
    std::shared_ptr<Section> section;
};

TEST_F(AssetFromSource, RefusedEntriesAreLeftOutAndTheOthersLandInTheSection) {
    // The service refuses this one source, not the request, so the outcome is still a success with
    // the remaining item.
    data().refuseSource("Broken", {.code = 1234, .message = "No such font", .recovery = nullptr});
    Awaited<Items> created;
    Asset::createFromSource(sourcesNamed({"Broken", "Nova"}), InsertMark::section(section), created.completion());
    const auto& outcome = created.wait();
    EXPECT_TRUE(created.onMain());
    ASSERT_TRUE(outcome.ok()) << outcome.error()->message;
    ASSERT_EQ(outcome.value()->size(), 1U);
    const auto item = outcome.value()->front();
    // The completion hands out objects of the main context, which is why the test may read them
    // here directly.
    EXPECT_EQ(item->managedObjectContext(), session->mainMOC().get());
    EXPECT_EQ(item->section(), section);
    EXPECT_EQ(item->asset()->name(), "Nova");
    EXPECT_EQ(item->asset()->type(), "TEXT_STYLE");

    const json entries = sentEntries();
    // Both sources were sent; "Broken" dropped out only with the answer. Each entry carries its
    // own uuid, whose text is 36 characters long: 32 digits and 4 hyphens.
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_NE(entries[0]["uuid"], entries[1]["uuid"]);
    EXPECT_EQ(entries[1]["uuid"].get<std::string>().size(), 36U);
    EXPECT_EQ(entries[1]["source"], "Nova");
    EXPECT_EQ(entries[1]["meta"]["font"]["font_name"], "Nova-Regular");
    EXPECT_EQ(entries[1]["item"],
              (json{{"kit_uuid", demo.brandKitID}, {"section_uuid", section->id()}, {"display_order", 0}}));
    // Saved: a fresh read in the background context finds the item in its place.
    std::optional<std::string> stored;
    const std::string itemID = item->id();  // read on the main queue, the item's own
    background().performAndWait([&] { stored = Item::fetch(itemID, 0, &background())->sectionID(); });
    EXPECT_EQ(stored, section->id());
}

TEST_F(AssetFromSource, NoSourcesStillAsk) {
    Awaited<Items> created;
    Asset::createFromSource({}, InsertMark::section(section), created.completion());
    ASSERT_TRUE(created.wait().ok());
    EXPECT_TRUE(created.wait().value()->empty());
    // The request is made even with nothing to create, and it carries an empty array, not a
    // missing one.
    EXPECT_EQ(sentEntries(), json::array());
}

// A kit mark makes one section, which the request names and the items go to; a
// failed request leaves no section behind.
TEST_F(AssetFromSource, AKitMarkMakesOneSectionKeptOnlyOnSuccess) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        cloud().clearRecord();
        // Taken before the call, because the section for a kit mark is made before the request
        // that names it.
        const std::size_t sections = count("Section");
        if (fails) {
            cloud().injectFault("POST", "/v4/sync/assets", CloudStandIn::errorEnvelope(500, "Down for a moment"));
        }
        Awaited<Items> created;
        Asset::createFromSource(sourcesNamed({"Nova"}), InsertMark::kit(draft), created.completion());
        const auto& outcome = created.wait();
        // The empty block returns only after the work queued ahead of it has run, so the counts
        // below see the final state.
        background().performAndWait([] {});  // the clean-up after a failure runs there
        if (fails) {
            ASSERT_FALSE(outcome.ok());
            EXPECT_EQ(outcome.error()->message, "Down for a moment");
            EXPECT_EQ(count("Section"), sections);
            // A failed request gave no item, so the checks on the item's section do not apply.
            continue;
        }
        ASSERT_TRUE(outcome.ok());
        EXPECT_EQ(count("Section"), sections + 1);
        const auto item = outcome.value()->front();
        // The section the item landed in is the one the request named, not another made from the
        // answer.
        EXPECT_EQ(item->section()->id(), sentEntries()[0]["item"]["section_uuid"]);
    }
}

// A mark that names no section the service could place the items in asks nothing.
TEST_F(AssetFromSource, AMarkWithoutAPlaceAsksNothing) {
    // A colour's item, saved outside any section.
    const auto loose = Asset::create(*ImportItem::make(ColorValue(0, 0, 1, 1)), *draft)->createItem(*draft);
    session->mainMOC()->save();
    struct Case {
        std::string label;
        std::function<InsertMark()> mark;
    };
    // The marks are built by functions so that each is made only when its case runs. Otherwise the
    // unsaved section of the first case would already exist while the cases are being listed.
    const Case cases[] = {
        {"a section never saved", [&] { return InsertMark::section(draft->createSection(std::nullopt, nullptr)); }},
        {"an item in no section", [&] { return InsertMark::item(loose); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Awaited<Items> created;
        Asset::createFromSource(sourcesNamed({"Nova"}), c.mark(), created.completion());
        const auto& outcome = created.wait();
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error()->code, SyncError::Code::unknown);
        EXPECT_EQ(outcome.error()->message, "An error occured");
        // The failure is decided from the mark alone, before anything reaches the service.
        EXPECT_TRUE(cloud().requests("POST", "/v4/sync/assets").empty());
    }
}

TEST_F(AssetFromSource, WithoutASessionTheCompletionRunsAtOnce) {
    // With no current session there is nothing to send with, so the completion runs before
    // createFromSource returns. arrived() is checked first for that reason, as wait() would also
    // hide a queued completion.
    Session::setCurrent(nullptr);
    Awaited<Items> created;
    Asset::createFromSource(sourcesNamed({"Nova"}), InsertMark::section(section), created.completion());
    ASSERT_TRUE(created.arrived());
    EXPECT_TRUE(created.onMain());  // the caller's thread, which is the main thread here
    EXPECT_EQ(created.wait().error()->message, "An error occured");
    EXPECT_TRUE(cloud().requests().empty());
}

// Answers that arrive once the session is no longer the current one write nothing.
TEST_F(AssetFromSource, AnAnswerAfterLogOutWritesNothing) {
    const std::size_t items = count("Item");
    const std::size_t sections = count("Section");
    // The delay opens a gap between the request reaching the service and its answer. The loop
    // below waits for the request, and the session ends inside that gap.
    cloud().injectFault("POST", "/v4/sync/assets", CloudStandIn::delayed(400ms));
    Awaited<Items> created;
    Asset::createFromSource(sourcesNamed({"Nova"}), InsertMark::kit(draft), created.completion());
    ASSERT_TRUE(drainMainQueueUntil([&] { return !cloud().requests("POST", "/v4/sync/assets").empty(); }, 30s));
    Session::setCurrent(nullptr);
    // The caller still gets its completion after the log-out, as an error and not as silence.
    const auto& outcome = created.wait();
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error()->code, SyncError::Code::unknown);
    // Lets the removal of the section finish before the counts are compared.
    background().performAndWait([] {});
    EXPECT_EQ(count("Item"), items);
    EXPECT_EQ(count("Section"), sections) << "the section made for the kit mark is gone";
    Session::setCurrent(session);
}

class FontReplacement : public AssetFromSource {
protected:
    void SetUp() override {
        AssetFromSource::SetUp();
        const auto found = Asset::query(equal("type", "TEXT_STYLE"), {}, 1, session->mainMOC().get());
        // The tests rely on the demo content having a text style; the limit of 1 takes the first
        // one found.
        ASSERT_EQ(found.size(), 1U);
        textStyle = found.front();
        // One entry that the new font has to replace and one unrelated entry that has to survive,
        // saved so that both start out stored.
        textStyle->setMetaValue(json{{"family", "Old"}, {"font_name", "Old-Regular"}, {"source", "file"}}, "font");
        textStyle->setMetaValue("Note", "sketch_pathname");
        session->saveMainMOC();
    }

    // The second pair supplies the font name, "Nova-Bold", which the tests look for in the asset's
    // meta.
    FontSource nova() const { return FontSource({"Nova", "web", {}}, {"Bold", "Nova-Bold"}); }

    std::shared_ptr<Asset> textStyle;
};

TEST_F(FontReplacement, TheFontsMetaOverlaysTheAssetsAndTheAnswerIsSaved) {
    // Copied before the call, because the answer changes the asset's file id.
    const std::optional<std::string> fileID = textStyle->fileID();
    Awaited<std::shared_ptr<Asset>> replaced;
    textStyle->replaceFont(nova(), replaced.completion());
    const auto& outcome = replaced.wait();
    ASSERT_TRUE(outcome.ok()) << outcome.error()->message;
    EXPECT_TRUE(replaced.onMain());
    // The result is the same object that was asked to change, updated in place.
    EXPECT_EQ(*outcome.value(), textStyle);

    const auto sent = cloud().requests("PUT", "/v4/assets/" + textStyle->id());
    ASSERT_EQ(sent.size(), 1U);
    const json& meta = (*sent.front().json)["meta"];
    // The whole "font" entry is the new font's, with nothing left over from "Old-Regular", while
    // the other entry is sent along unchanged.
    EXPECT_EQ(meta["font"], nova().meta()["font"]);
    EXPECT_EQ(meta["sketch_pathname"], "Note");
    EXPECT_EQ((*sent.front().json)["uuid"], textStyle->id());

    EXPECT_EQ(textStyle->metaValue("font")["font_name"], "Nova-Bold");
    // A new file id can come only from the answer, so this shows that the answer was applied. The
    // read in the background context then shows that it was saved as well.
    EXPECT_NE(textStyle->fileID(), fileID);
    std::optional<std::string> stored;
    const std::string assetID = textStyle->id();
    background().performAndWait([&] { stored = Asset::fetch(assetID, &background())->fileID(); });
    EXPECT_EQ(stored, textStyle->fileID());
}

TEST_F(FontReplacement, AnAnswerAfterLogOutWritesNothing) {
    const std::optional<std::string> fileID = textStyle->fileID();
    cloud().injectFault("PUT", "/v4/assets/" + textStyle->id(), CloudStandIn::delayed(400ms));
    Awaited<std::shared_ptr<Asset>> replaced;
    textStyle->replaceFont(nova(), replaced.completion());
    // Waits until the request has reached the service, so that the log-out falls between request
    // and answer.
    ASSERT_TRUE(
        drainMainQueueUntil([&] { return !cloud().requests("PUT", "/v4/assets/" + textStyle->id()).empty(); }, 30s));
    Session::setCurrent(nullptr);
    const auto& outcome = replaced.wait();
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error()->message, "An error occured");
    // Neither the file id nor the font may change, which shows that the new meta is not written to
    // the asset ahead of a successful answer.
    EXPECT_EQ(textStyle->fileID(), fileID);
    EXPECT_EQ(textStyle->metaValue("font")["font_name"], "Old-Regular");
    Session::setCurrent(session);
}

TEST_F(FontReplacement, WithoutATokenNothingIsSent) {
    // A session without a token is refused before any request is made, and the caller can tell
    // this from other failures by the code.
    session->setAccessToken(std::nullopt);
    Awaited<std::shared_ptr<Asset>> replaced;
    textStyle->replaceFont(nova(), replaced.completion());
    EXPECT_EQ(replaced.wait().error()->code, SyncError::Code::unauthorized);
    EXPECT_TRUE(cloud().requests().empty());
}

}  // namespace
}  // namespace plimo
