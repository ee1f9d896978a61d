/*
 * Runs whole imports through AssetImport::createAll() against a kit fixture and checks what was
 * reported, asked, created and saved. Most tests make files with png(), put duplicates in place
 * with existing(), and then call run(), which feeds scripted answers to the warnings and turns
 * each progress report into a short text in a Recorded. The import works through the main queue,
 * so a test has to drain that queue before it looks at results. Counts from stored() show what
 * reached the store, while draft and main() show the state in memory. Tests that compare stored
 * counts or look for leftover changes save their starting state first.
 */
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Files/FileFlushBatch.hpp"
#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Import/ImportItem.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/General/ItemContainer.hpp"

#include "tests/PlimoCore/Import/ImportKitFixture.hpp"
#include "tests/support/AssetBundleStub.hpp"
#include "tests/support/FileSizeLimit.hpp"
#include "tests/support/ImageFixtures.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;
using Kind = AssetImport::ProgressState::Kind;
using Warning = AssetImport::ImportWarning;
using Response = AssetImport::ImportErrorResponse;

// What one createAll() run reported and asked, as text.
struct Recorded {
    // One text for each progress report, in order of arrival, except that run() sorts the
    // "processing" ones.
    std::vector<std::string> reports;
    std::vector<std::string> asked;  // "<kind> <import item name> <checked>"
    // Filled from the last report, whether it was failed or finished; it stays empty when the run
    // is stopped.
    std::vector<std::shared_ptr<Item>> finished;
    bool ended = false;    // reported failed or finished
    bool stopped = false;  // answered stop
};

std::string kindName(Warning::Kind kind) {
    switch (kind) {
    case Warning::Kind::dataMatch: return "data";
    case Warning::Kind::nameMatch: return "name";
    case Warning::Kind::bundleMatch: return "bundle";
    }
    // Reached only by a value outside the enumerators, since each case returns.
    return "?";
}

class AssetImportCreation : public ImportKitFixture {
protected:
    // Shared ownership matters here: a test may drop its pointer as soon as createAll() returns,
    // while a warning is still waiting for its reply, and the run must still go on to its end.
    std::shared_ptr<AssetImport> job(const std::vector<fs::path>& files) {
        return std::make_shared<AssetImport>(files);
    }
    // An existing draft item whose asset was made from `file` (same hash and name).
    std::shared_ptr<Item> existing(const fs::path& file, const std::shared_ptr<Section>& in = nullptr) {
        // The result of make() is dereferenced unchecked, so `file` must already exist and be
        // importable. Nothing is saved here; a test that needs the item in the store calls
        // main().save() itself.
        auto asset = Asset::create(*ImportItem::make(file), *draft);
        auto item = asset->createItem(*draft);
        if (in) {
            // The relation and the plain id are separate fields, so both are set to keep them in
            // step.
            item->setSection(in);
            item->setSectionID(in->id());
        }
        return item;
    }

    // Runs createAll() and answers the warnings with `answers` in turn, until the run
    // reports its end or the answers are used up and nothing more happens.
    std::shared_ptr<Recorded> run(const std::shared_ptr<AssetImport>& import, std::shared_ptr<ItemContainer> container,
                                  std::vector<std::pair<Response, bool>> answers = {},
                                  std::shared_ptr<Item> before = nullptr) {
        // Shared with both handlers, so a report that arrives after this function has returned
        // still has a place to go.
        auto result = std::make_shared<Recorded>();
        import->createAll(std::move(container), std::move(before), answering(result, std::move(answers)),
                          recording(result));
        // A stopped run sends no closing report, so waiting for `ended` alone would use up the
        // full ten seconds. The same wait runs out when a warning is left unanswered.
        drainMainQueueUntil([&] { return result->ended || result->stopped; }, std::chrono::seconds(10));
        // One more pass lets work that was queued behind the last report or the stop run, so an
        // unexpected extra report would show up in the comparison.
        drainMainQueue();
        // The resolution's reports arrive in any order among themselves.
        const auto isProcessing = [](const std::string& report) { return report.starts_with("processing"); };
        const auto first = std::find_if(result->reports.begin(), result->reports.end(), isProcessing);
        // Only the unbroken stretch of "processing" texts is sorted; the reports around it keep
        // their order and are checked as they came. The sort compares text, so it matches counting
        // order only while the numbers have one digit: "processing 10/12" would come before
        // "processing 2/12". Without such reports the range is empty.
        std::sort(first, std::find_if_not(first, result->reports.end(), isProcessing));
        return result;
    }

    // Builds the handler that logs each warning and replies with the next scripted answer. An
    // answer is used up by each warning, so the list must follow the order of the questions, not
    // that of the files.
    static AssetImport::WarningHandler answering(std::shared_ptr<Recorded> result,
                                                 std::vector<std::pair<Response, bool>> answers) {
        // The lambda is not mutable, so it could not erase from a vector it held by value. Behind
        // a shared pointer the queue can shrink, and copies of the handler draw from the same one.
        auto queued = std::make_shared<std::vector<std::pair<Response, bool>>>(std::move(answers));
        return [result, queued](AssetImport&, std::int64_t checked, const Warning& warning, AssetImport::Reply reply) {
            // An item without a name leaves two spaces in a row in the text.
            result->asked.push_back(kindName(warning.kind) + " " + warning.item->name.value_or("") + " " +
                                    std::to_string(checked));
            if (queued->empty()) {
                return;  // never answered
            }
            // Copied, not bound by reference, because the erase on the next line would destroy the
            // pair.
            const auto [response, all] = queued->front();
            queued->erase(queued->begin());
            // Set before the reply, because the reply may carry the run on at once, and run() has
            // to see the stop even though no report follows it.
            result->stopped = response.kind == Response::Kind::stop;
            reply(response, all);
        };
    }

    // Turns a state into the text the tests compare, such as "creating 2/3", "finished 3" or
    // "failed 1 An error occured". The error is read only for a failed state.
    static std::string describe(const AssetImport::ProgressState& state) {
        switch (state.kind) {
        case Kind::preparing: return "preparing";
        case Kind::processing: return "processing " + fraction(state);
        case Kind::creating: return "creating " + fraction(state);
        case Kind::failed:
            return "failed " + std::to_string(static_cast<int>(state.error->code)) + " " + state.error->message;
        case Kind::finished: return "finished " + std::to_string(state.items.size());
        }
        return "?";
    }
    static std::string fraction(const AssetImport::ProgressState& state) {
        return std::to_string(state.completed) + "/" + std::to_string(state.total);
    }

    // Appends each report and marks the end on failed or finished, which is what run() waits for.
    static AssetImport::ProgressHandler recording(std::shared_ptr<Recorded> result) {
        return [result](AssetImport&, const AssetImport::ProgressState& state) {
            result->reports.push_back(describe(state));
            if (state.kind == Kind::failed || state.kind == Kind::finished) {
                result->finished = state.items;
                result->ended = true;
            }
        };
    }

    // Counts through the background context instead of main(), so that the tests can tell saved
    // objects from those still waiting for a save. performAndWait() blocks, so `count` is set
    // before it is returned.
    std::size_t stored(std::string_view entity) {
        std::size_t count = 0;
        background().performAndWait([&] { count = background().count(FetchRequest(std::string(entity))); });
        return count;
    }
};

TEST_F(AssetImportCreation, ThreeFilesIntoASection) {
    auto section = makeSection(*draft, "G1");
    // The headings take the orders 0, 10, 20, 30 and 40, so the first imported item is expected at
    // 50.
    for (int i = 0; i < 5; ++i) {
        makeItem(*draft, "n" + std::to_string(i), ItemType::heading, section, i * 10);
    }
    // The counter is set by hand, as headings are no assets; three imported files must bring it
    // from 5 to 8.
    draft->setCount_assets(5);
    main().save();
    auto import = job({png("a", 3), png("b", 4), png("c", 5)});
    auto result = run(import, section);

    EXPECT_EQ(result->reports, (std::vector<std::string>{
                                   "preparing", "processing 0/3", "processing 1/3", "processing 2/3", "processing 3/3",
                                   "creating 0/3", "creating 1/3", "creating 2/3", "creating 3/3", "finished 3"}));
    EXPECT_EQ(orders(result->finished), (std::vector<double>{50, 60, 70}));
    EXPECT_EQ(result->finished[0]->asset()->name(), "a");
    EXPECT_EQ(result->finished[0]->section(), section);
    EXPECT_EQ(draft->count_assets(), 8);
    EXPECT_FALSE(main().hasChanges()) << "saved";
    EXPECT_EQ(stored(Asset::entityName), 3U);
    EXPECT_TRUE(result->asked.empty());
}

TEST_F(AssetImportCreation, ThreeFilesIntoAKitVersionGoIntoANewSection) {
    makeSection(*draft, "G1");
    // Taken after G1 was made, so the one extra section can only come from the import.
    const std::size_t sections = draft->sections().size();
    auto result = run(job({png("a", 3), png("b", 4), png("c", 5)}), draft);
    ASSERT_EQ(result->finished.size(), 3U);
    // The new section starts empty, so the orders begin at 0, not behind anything in G1.
    EXPECT_EQ(orders(result->finished), (std::vector<double>{0, 10, 20}));
    EXPECT_EQ(draft->sections().size(), sections + 1);
    EXPECT_NE(result->finished[0]->section()->id(), "G1");
}

TEST_F(AssetImportCreation, FailuresBeforeAnyCheck) {
    // A file that exists but holds no importable content, next to one that is missing altogether.
    // Both still count as processed, which is why the first case reaches 2/2 before it fails.
    writeFile(sources / "notes.txt", "not an asset");
    struct Case {
        const char* name;
        std::vector<fs::path> files;
        std::string scopeID;
        std::vector<std::string> reports;
    };
    // The first two cases end with the same error, but an empty job skips the "processing"
    // reports. In the third the file resolves and the run fails only afterwards, as no space has
    // the id "gone".
    const Case cases[] = {
        {"nothing resolves",
         {sources / "notes.txt", sources / "missing.png"},
         "S1",
         {"preparing", "processing 0/2", "processing 1/2", "processing 2/2",
          "failed 3300 Try adding a JPEG, PNG, GIF, TIFF, SVG, EPS, PDF, or paste a HEX value."}},
        {"no sources",
         {},
         "S1",
         {"preparing", "failed 3300 Try adding a JPEG, PNG, GIF, TIFF, SVG, EPS, PDF, or paste a HEX value."}},
        {"no space",
         {png("a", 3)},
         "gone",
         {"preparing", "processing 0/1", "processing 1/1", "failed 1 An error occured"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeKit("K-" + c.scopeID, space);
        auto version = makeVersion("K-" + c.scopeID, 0, c.scopeID);
        EXPECT_EQ(run(job(c.files), version)->reports, c.reports);
        // An import into a kit version makes a section for its items, so a failure this early must
        // leave none behind.
        EXPECT_TRUE(version->sections().empty());
    }
}

TEST_F(AssetImportCreation, DuplicatesAreFoundBundleFirstThenDataThenName) {
    // The same path goes into the catalog and into the job, so hash and name both match. The
    // expected "data" shows that the content match is reported ahead of the name match.
    const fs::path same = png("logo", 3);
    existing(same);
    // Made from other content than the "icon" in the job, which leaves only the name to match.
    existing(png("icon", 4));
    auto bundle = std::make_shared<AssetBundleStub>(100);
    Asset::create(*ImportItem::make(bundle), *draft)->createItem(*draft);
    auto import = job({same, png("icon", 5)});  // same file; another file named like an asset
    import->addItem(bundle);
    // Three separate answers, none of them for all, so each of the three items has to ask.
    auto result = run(import, draft, {{Response::skip(), false}, {Response::skip(), false}, {Response::skip(), false}});
    // The trailing number is how many items were checked before the question: 0, 1 and 2, as
    // skipped items count too.
    EXPECT_EQ(result->asked, (std::vector<std::string>{"data logo 0", "name icon 1", "bundle Button 2"}));
    EXPECT_EQ(result->reports.back(), "finished 0");
}

// What the warning handler adds to the draft counts for the items checked after
// it, whether it answers at once or later.
TEST_F(AssetImportCreation, ADuplicateMadeWhileAskedIsFoundForTheItemsAfter) {
    // Only "one" has a duplicate at the start, and by name alone. Without the items added during
    // the run, "two" and "three" would raise no question.
    existing(png("one", 3));
    const fs::path two = png("two", 4);
    const fs::path three = png("three", 5);
    auto result = std::make_shared<Recorded>();
    AssetImport::Reply later;
    job({png("one", 6), two, three})
        ->createAll(
            draft, nullptr,
            [&](AssetImport&, std::int64_t checked, const Warning& warning, AssetImport::Reply reply) {
                result->asked.push_back(kindName(warning.kind) + " " + warning.item->name.value_or("") + " " +
                                        std::to_string(checked));
                if (checked == 1) {
                    // Keeps the reply so that the run stays paused after the handler has returned;
                    // the test goes on from outside.
                    later = std::move(reply);
                    return;
                }
                if (checked == 0) {
                    // Added before the reply to item 0, so the check of item 1 must already find
                    // it.
                    existing(two);
                }
                reply(Response::skip(), false);
            },
            recording(result));
    // The handlers hold references to locals of this test, so it waits here for the second
    // question and further down for the end of the run.
    drainMainQueueUntil([&] { return later != nullptr; }, std::chrono::seconds(10));
    ASSERT_TRUE(later);
    // Added while the run is paused, after the handler for item 1 returned; item 2 must still
    // match it by data.
    existing(three);
    later(Response::skip(), false);
    ASSERT_TRUE(drainMainQueueUntil([&] { return result->ended; }, std::chrono::seconds(10)));
    EXPECT_EQ(result->asked, (std::vector<std::string>{"name one 0", "data two 1", "data three 2"}));
}

TEST_F(AssetImportCreation, AFileInAKitTheUserMayNotEditIsNoDuplicate) {
    // The "view" role is what keeps this kit out of the search; the asset in it has the same
    // content and name as the imported file.
    makeKit("K2", space, "view");
    auto readOnly = makeVersion("K2", 0);
    const fs::path file = png("logo", 3);
    auto asset = Asset::create(*ImportItem::make(file), *readOnly);
    asset->createItem(*readOnly);
    auto result = run(job({file}), draft);
    EXPECT_TRUE(result->asked.empty());
    EXPECT_EQ(result->reports.back(), "finished 1");
}

TEST_F(AssetImportCreation, AnAnswerForAllHoldsForItsKindOnly) {
    existing(png("one", 3));
    existing(png("two", 4));
    const fs::path same = png("same", 5);
    existing(same);
    auto import = job({png("one", 6), png("two", 7), same});
    // The first answer skips all name matches, so "two" is skipped without a question. "same" is a
    // data match, which that answer doesn't cover, so it asks at 2 and uses the second answer.
    auto result = run(import, draft, {{Response::skip(), true}, {Response::create(), false}});
    EXPECT_EQ(result->asked, (std::vector<std::string>{"name one 0", "data same 2"}));
    ASSERT_EQ(result->finished.size(), 1U);
    EXPECT_EQ(result->finished[0]->asset()->name(), "same");
}

TEST_F(AssetImportCreation, StopOnTheSecondOfThreeEndsSilently) {
    existing(png("two", 3));
    // Saved so that the unsaved changes and stored counts checked below can only come from the
    // import.
    main().save();
    const std::int64_t assets = draft->count_assets();
    auto result = run(job({png("one", 4), png("two", 5), png("three", 6)}), draft, {{Response::stop(), false}});
    // "one" was created before the question about "two" came up, so the run had work to take back.
    // "creating 2/3" is the last report, and neither failed nor finished follows.
    EXPECT_EQ(std::vector<std::string>(result->reports.end() - 3, result->reports.end()),
              (std::vector<std::string>{"creating 0/3", "creating 1/3", "creating 2/3"}));
    EXPECT_FALSE(result->ended);
    // The one stored asset is the existing "two"; the "one" made by the stopped run is gone.
    EXPECT_EQ(stored(Asset::entityName), 1U);
    EXPECT_EQ(draft->count_assets(), assets);
    EXPECT_FALSE(main().hasChanges());
}

TEST_F(AssetImportCreation, ReplacingRestoresATrashedItemAndListsIt) {
    auto section = makeSection(*draft, "G1");
    // The same content is imported again below, and the first answer is used for it, so an item in
    // the trash still counts as a duplicate.
    auto trashed = existing(png("logo", 3), section);
    ASSERT_TRUE(trashed->moveToTrash());
    existing(png("kept", 4), section);
    main().save();
    // The second answer replaces an empty list of items, so "kept" is neither changed nor listed
    // as finished.
    auto result = run(job({png("logo", 3), png("kept", 6)}), draft,
                      {{Response::replace({trashed}), false}, {Response::replace({}), false}});
    EXPECT_EQ(result->finished, (std::vector{trashed}));
    EXPECT_EQ(trashed->status(), "active");
    EXPECT_TRUE(trashed->asset()->fileID().has_value()) << "the file was replaced";
    EXPECT_EQ(stored(Item::entityName), 2U) << "no new item";
}

TEST_F(AssetImportCreation, AReferencePlacesTheSameAssetAgain) {
    auto x = existing(png("logo", 3));
    main().save();
    auto result = run(job({png("logo", 4)}), draft, {{Response::reference(x), false}});
    ASSERT_EQ(result->finished.size(), 1U);
    // A reference gives a new item that shares the asset: items go from 1 to 2, while assets stay
    // at 1.
    EXPECT_NE(result->finished[0], x);
    EXPECT_EQ(result->finished[0]->asset(), x->asset());
    EXPECT_EQ(stored(Asset::entityName), 1U);
    EXPECT_EQ(stored(Item::entityName), 2U);
}

TEST_F(AssetImportCreation, OnlyTheOriginalsOfCreatedItemsGoToTheTrash) {
    existing(png("skipped", 3));
    auto replacedItem = existing(png("replaced", 4));
    main().save();
    const fs::path created = png("created", 5);
    const fs::path skipped = png("skipped", 6);
    const fs::path replaced = png("replaced", 7);
    auto import = job({created, skipped, replaced});
    import->deleteOriginals = true;
    // "created" has no duplicate and asks nothing, so the two answers go to "skipped" and
    // "replaced". Finished counts the created and the replaced item, yet only the file of the
    // created one is removed.
    auto result = run(import, draft, {{Response::skip(), false}, {Response::replace({replacedItem}), false}});
    ASSERT_EQ(result->reports.back(), "finished 2");
    EXPECT_FALSE(fs::exists(created));
    EXPECT_TRUE(fs::exists(skipped));
    EXPECT_TRUE(fs::exists(replaced));
}

TEST_F(AssetImportCreation, AfterLogOutTheRunSavesAndReportsNothing) {
    existing(png("logo", 3));
    main().save();
    // Holds the run at its first question, so that the session can be ended in the middle of it.
    AssetImport::Reply pending;
    auto import = job({png("logo", 4), png("other", 5)});
    std::vector<Kind> reports;
    import->createAll(
        draft, nullptr,
        [&](AssetImport&, std::int64_t, const Warning&, AssetImport::Reply reply) { pending = std::move(reply);
},
        [&](AssetImport&, const AssetImport::ProgressState& state) {
    reports.push_back(state.kind); });
ASSERT_TRUE(drainMainQueueUntil([&] { return static_cast<bool>(pending); }, std::chrono::seconds(5)));
// From here on there is no current session; the run learns of it only when the reply lets it
// continue.
Session::setCurrent(nullptr);
const std::size_t before = reports.size();
// The answer asks for a new asset, so a run that ignored the log-out would send further reports
// and store more than the one existing asset.
pending(Response::create(), false);
drainMainQueue();
EXPECT_EQ(reports.size(), before);
// The session is put back before the store is counted and the fixture is torn down.
Session::setCurrent(session);
EXPECT_EQ(stored(Asset::entityName), 1U);
}  // namespace

// A disk that takes no more fails the whole import: nothing is kept, every original
// stays.
TEST_F(AssetImportCreation, AFullDiskFailsTheImportAndKeepsEverything) {
    // Four bytes for each of 300 by 300 pixels, 360000 in all. Noise hardly compresses, so the
    // encoded file stays large and half its size still leaves ample room for the small one.
    std::vector<std::uint8_t> noise(300 * 300 * 4);
    std::uint32_t state = 12345;
    for (auto& byte : noise) {
        // A fixed seed gives the same image on each run. The top byte is used because the low bits
        // of such a generator repeat after short periods.
        state = state * 1664525U + 1013904223U;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    const Bytes big = encoded(Image(300, 300, noise), ImageFileType::png);
    writeFile(sources / "big.png", std::string(big.begin(), big.end()));
    const fs::path small = png("small", 3);
    main().save();
    const std::size_t sections = draft->sections().size();
    auto import = job({small, sources / "big.png"});
    import->deleteOriginals = true;
    std::shared_ptr<Recorded> result;
    {
        // Half the size of the big file, so the small one can be written first and must be taken
        // back when the big one fails. The inner block ends the limit before the checks.
        FileSizeLimit limit(static_cast<rlim_t>(big.size() / 2));
        result = run(import, draft);
    }
    EXPECT_EQ(result->reports.back(),
              "failed 1 The imported files could not be stored. Check that the disk has free space.");
    EXPECT_EQ(stored(Asset::entityName), 0U);
    EXPECT_EQ(draft->sections().size(), sections) << "the section made for the import is gone";
    EXPECT_EQ(draft->count_assets(), 0);
    EXPECT_TRUE(fs::exists(small));
    EXPECT_TRUE(fs::exists(sources / "big.png"));
    EXPECT_TRUE(main().insertedObjects().empty());
    // Takes an error from is_empty(), such as a directory that does not exist, so the call does
    // not throw.
    std::error_code ignored;
    EXPECT_TRUE(fs::is_empty(assetDirectory(), ignored)) << "no stored file is left";
}

// The new files are in place, and the store still without them, when they are
// flushed together before the save; a failed flush fails the import as a failed
// write does, and nothing of it stays.
TEST_F(AssetImportCreation, NewFilesAreFlushedTogetherBeforeTheSave) {
    // What the flush hook saw when it was called, and the result it is to give back.
    struct AtFlush {
        std::size_t files = 0;
        std::size_t storedAssets = 0;
        int answer = 0;
    };
    // The hook captures nothing, so it can be used as a plain function; it reaches the test
    // through these static pointers, which need no capture.
    static AtFlush* seen = nullptr;
    static decltype(this) fixture = nullptr;
    fixture = this;
    const auto flush = [](int) {
        // Counts the directory's entries as the distance from its first entry to the end iterator.
        seen->files = static_cast<std::size_t>(
            std::distance(fs::directory_iterator(fixture->assetDirectory()), fs::directory_iterator()));
        seen->storedAssets = fixture->stored(Asset::entityName);
        return seen->answer;
    };
    main().save();
    // The failing round has to come first: it expects an empty store and an empty directory, which
    // the two assets kept by the successful round would spoil.
    for (const int answer : {EIO, 0}) {
        SCOPED_TRACE(answer);
        AtFlush atFlush{.answer = answer};
        seen = &atFlush;
        const std::size_t sections = draft->sections().size();
        // The answer becomes part of the names. EIO is 5 on Linux, so the failing round imports
        // a5.png and b5.png, and the other one a0.png and b0.png.
        auto import = job({png("a" + std::to_string(answer), 3), png("b" + std::to_string(answer), 4)});
        import->deleteOriginals = true;
        FileFlushBatch::setFlushCall(flush);
        const auto result = run(import, draft);
        // The hook is taken out at once, because `seen` points to a local of this loop round.
        FileFlushBatch::setFlushCall(nullptr);
        EXPECT_EQ(atFlush.files, 2U);
        EXPECT_EQ(atFlush.storedAssets, 0U);
        if (answer != 0) {
            EXPECT_EQ(result->reports.back(),
                      "failed 1 The imported files could not be stored. Check that the disk has free space.");
            EXPECT_EQ(stored(Asset::entityName), 0U);
            EXPECT_EQ(draft->sections().size(), sections);
            EXPECT_TRUE(main().insertedObjects().empty());
            EXPECT_TRUE(fs::is_empty(assetDirectory())) << "no stored file is left";
            // The originals were to be deleted, but a failed import must leave them where they
            // are.
            EXPECT_TRUE(fs::exists(sources / "a5.png"));
        } else {
            EXPECT_EQ(result->reports.back(), "finished 2");
            EXPECT_EQ(stored(Asset::entityName), 2U);
        }
    }
}

}  // namespace plimo::test

}  // namespace plimo::test
