#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/PersistentStore.hpp"
#include "Platform/Store/StoreError.hpp"
#include "Platform/Store/Value.hpp"
#include "tests/Platform/Store/StoreTestModel.hpp"

namespace plimo::test {
namespace {

using Concurrency = ObjectContext::ConcurrencyType;

// A background context saves batches while the main context reads; the main context
// then merges each save on its own queue.
void saveWhileReading(const std::shared_ptr<PersistentStore>& store) {
    auto main = ObjectContext::make(store, Concurrency::mainQueue);
    auto background = ObjectContext::make(store, Concurrency::privateQueue, "StoreConcurrencyBackground");
    std::atomic<int> merged{0};
    auto token =
        background->onDidSave([&, weakMain = std::weak_ptr<ObjectContext>(main)](const SaveNotification& saved) {
            if (auto target = weakMain.lock()) {
                target->perform([target, saved, &merged] {
                    target->mergeChanges(saved);
                    ++merged;
                });
            }
        });
    constexpr int kBatches = 20;
    for (int batch = 0; batch < kBatches; ++batch) {
        background->perform([&background, batch] {
            for (int i = 0; i < 10; ++i) {
                auto item = background->insertNewObject("Item");
                item->setValue("count", batch);
            }
            background->save();
        });
        (void)main->count(FetchRequest("Item", equal("count", batch)));
    }
    ASSERT_TRUE(drainMainQueueUntil([&] { return merged == kBatches; }, std::chrono::seconds(20)));
    EXPECT_EQ(main->count(FetchRequest("Item")), 10U * kBatches);
    background->performAndWait([&] { EXPECT_FALSE(background->hasChanges()); });
}

TEST(StoreConcurrency, ABackgroundSaveReachesTheMainContextOnAFileStore) {
    TempDir folder;
    saveWhileReading(PersistentStore::open(storeTestModel(), folder / "store.sqlite"));
}

TEST(StoreConcurrency, ABackgroundSaveReachesTheMainContextInMemory) {
    saveWhileReading(PersistentStore::openInMemory(storeTestModel()));
}

TEST(StoreConcurrency, ContextsSavingAtOnceLoseNothing) {
    TempDir folder;
    auto store = PersistentStore::open(storeTestModel(), folder / "store.sqlite");
    std::vector<std::shared_ptr<ObjectContext>> contexts;
    for (int i = 0; i < 3; ++i) {
        contexts.push_back(ObjectContext::make(store, Concurrency::privateQueue, "StoreConcurrencyWriter"));
    }
    for (auto& writer : contexts) {
        for (int batch = 0; batch < 10; ++batch) {
            writer->perform([writer] {
                for (int i = 0; i < 5; ++i) {
                    writer->insertNewObject("Item");
                }
                writer->save();
            });
        }
    }
    std::set<std::int64_t> keys;
    for (auto& writer : contexts) {
        writer->performAndWait([&] {
            for (const auto& item : writer->fetch(FetchRequest("Item"))) {
                keys.insert(item->objectID().key());
            }
        });
    }
    EXPECT_EQ(keys.size(), 150U);
}

// Writers insert and delete many objects at once, each in its own context, before
// and after their saves, while the main context merges every save: each context
// holds exactly the objects that remain, and all agree on the rows.
TEST(StoreConcurrency, ContextsInsertingAndDeletingAtOnceAgreeOnWhatRemains) {
    TempDir folder;
    auto store = PersistentStore::open(storeTestModel(), folder / "store.sqlite");
    auto main = ObjectContext::make(store, Concurrency::mainQueue);
    std::atomic<int> merged{0};
    std::vector<std::shared_ptr<ObjectContext>> writers;
    std::vector<ObservationToken> tokens;
    for (int i = 0; i < 3; ++i) {
        writers.push_back(ObjectContext::make(store, Concurrency::privateQueue, "StoreConcurrencyWriter"));
        tokens.push_back(writers.back()->onDidSave(
            [&merged, weakMain = std::weak_ptr<ObjectContext>(main)](const SaveNotification& saved) {
                if (auto target = weakMain.lock()) {
                    target->perform([target, saved, &merged] {
                        target->mergeChanges(saved);
                        ++merged;
                    });
                }
            }));
    }
    constexpr int kMade = 400;
    for (auto& writer : writers) {
        writer->perform([writer] {
            std::vector<std::shared_ptr<ManagedObject>> made;
            for (int i = 0; i < kMade; ++i) {
                made.push_back(writer->insertNewObject("Item"));
                made.back()->setValue("count", i);
            }
            for (int i = 0; i < kMade; i += 2) {
                writer->deleteObject(*made[static_cast<std::size_t>(i)]);  // unsaved: gone at once
            }
            writer->save();
            for (int i = 1; i < kMade; i += 4) {
                writer->deleteObject(*made[static_cast<std::size_t>(i)]);  // saved: gone with the next save
            }
            writer->save();
        });
    }
    for (auto& writer : writers) {
        writer->performAndWait([] {});  // its block has run
    }
    const std::size_t remaining = kMade / 4;  // per writer
    for (auto& writer : writers) {
        writer->performAndWait([&] {
            EXPECT_EQ(writer->registeredObjects().size(), remaining);
            EXPECT_EQ(writer->count(FetchRequest("Item")), remaining * writers.size());
        });
    }
    ASSERT_TRUE(
        drainMainQueueUntil([&] { return merged == 2 * static_cast<int>(writers.size()); }, std::chrono::seconds(30)));
    EXPECT_EQ(main->fetch(FetchRequest("Item")).size(), remaining * writers.size());
    EXPECT_EQ(main->registeredObjects().size(), remaining * writers.size());
}

// A private context opens its connection at its first block. When that fails (the
// store's folder moved away meanwhile), the read fails with the store's error and the
// context is left as it was: once the folder is back, it reads and saves.
TEST(StoreConcurrency, APrivateContextThatCannotOpenItsStoreYetSavesOnceItCan) {
    TempDir folder;
    const std::filesystem::path library = folder / "library";
    std::filesystem::create_directories(library);
    auto store = PersistentStore::open(storeTestModel(), library / "store.sqlite");
    auto main = ObjectContext::make(store, Concurrency::mainQueue);
    auto background = ObjectContext::make(store, Concurrency::privateQueue, "StoreConcurrencyLate");

    std::filesystem::rename(library, folder / "away");
    background->performAndWait([&] { EXPECT_THROW((void)background->fetch(FetchRequest("Item")), StoreError); });
    std::filesystem::rename(folder / "away", library);

    background->performAndWait([&] {
        EXPECT_TRUE(background->fetch(FetchRequest("Item")).empty());
        background->insertNewObject("Item")->setValue("count", 1);
        background->save();
    });
    EXPECT_EQ(main->count(FetchRequest("Item", equal("count", 1))), 1U);
}

// A value's texts, maps and IDs are shared by its copies: copies made, compared and
// dropped on several threads at once let go of them exactly once (the sanitizers
// see a double free, a leak or a race on the count).
TEST(StoreConcurrency, CopiesOfOneValueOnManyThreadsShareItSafely) {
    const std::vector<Value> originals = {Value(std::string(40, 't')), Value(ObjectID(1, 2, 3)),
                                          Value(StringMap{{"a", "b"}})};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&originals] {
            for (std::size_t i = 0; i < 2'000; ++i) {
                std::vector<Value> copies = originals;
                const Value taken = std::move(copies[i % copies.size()]);
                EXPECT_EQ(taken, originals[i % originals.size()]);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(*originals[0].text(), std::string(40, 't'));
    EXPECT_EQ(*originals[1].objectID(), ObjectID(1, 2, 3));
}

TEST(StoreConcurrencyDeathTest, AnObjectUsedOffItsQueueStopsTheProgram) {
#ifdef NDEBUG
    GTEST_SKIP() << "the check exists in debug builds";
#else
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(
        {
            auto store = PersistentStore::openInMemory(storeTestModel());
            auto main = ObjectContext::make(store, Concurrency::mainQueue);
            auto item = main->insertNewObject("Item");
            std::thread([&] { (void)item->string("name"); }).join();
        },
        "off its context's queue");
#endif
}

}  // namespace
}  // namespace plimo::test
