/*
 * Builds one store with a main-queue and a private-queue context and keeps the two in step. A save
 * in either one queues a merge on the other's queue and is reported to the delegate without
 * waiting for that merge. Edits of observable objects in the background are captured before the
 * save and replayed to observers on the main queue after the merge. Contexts for reading are lent
 * from a small pool with a mutex of its own. Teardown closes that pool first, then stops the
 * notifications, saves the main context and resets both.
 */
#include "PlimoCore/Session/ManagedObjectContext.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/ObservableManagedObject.hpp"
#include "Platform/Store/PersistentStore.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Session/ContextSaving.hpp"

namespace plimo {
namespace {

const SaveLogTexts& stackSaveTexts() {
    static const SaveLogTexts texts{"MOC Conflict", true, [](const StoreError& error) {
                                        // A SQLite code of 0 means there is none to show, so the
                                        // store error's own code is printed instead.
                                        const int code = error.sqliteCode() != 0 ? error.sqliteCode()
                                                                                 : static_cast<int>(error.code());
                                        return "Unresolved bgmoc error [" + std::to_string(code) + "]";
                                    }};
    return texts;
}

}  // namespace

ManagedObjectContext::ManagedObjectContext(std::filesystem::path url, std::shared_ptr<PersistentStore> store)
    : url_(std::move(url)), store_(std::move(store)) {}

std::shared_ptr<ManagedObjectContext> ManagedObjectContext::make(const std::filesystem::path& storeURL,
                                                                 StoreType storeType,
                                                                 std::shared_ptr<const Model> model) {
    auto store = storeType == StoreType::sqlite ? PersistentStore::open(std::move(model), storeURL)
                                                : PersistentStore::openInMemory(std::move(model));
    // The constructor is private, out of reach of std::make_shared, hence the plain new.
    std::shared_ptr<ManagedObjectContext> stack(new ManagedObjectContext(storeURL, store));
    stack->mainContext_ = ObjectContext::make(store, ObjectContext::ConcurrencyType::mainQueue, "MainContext");
    stack->backgroundContext_ =
        ObjectContext::make(store, ObjectContext::ConcurrencyType::privateQueue, "BackgroundContext");
    // The stack owns both contexts, so callbacks registered with them hold it weakly; a strong
    // capture could keep the stack alive for good.
    const std::weak_ptr<ManagedObjectContext> weak = stack;
    stack->observations_.push_back(stack->mainContext_->onDidSave([weak](const SaveNotification& notification) {
        if (const auto self = weak.lock()) {
            self->mainContextDidSave(notification);
        }
    }));
    stack->observations_.push_back(
        stack->mainContext_->onObjectsDidChange([weak](const ObjectsChangedNotification& notification) {
            if (const auto self = weak.lock()) {
                self->mainContextDidChange(notification);
            }
        }));
    stack->observations_.push_back(stack->backgroundContext_->onWillSave([weak](ObjectContext& context) {
        if (const auto self = weak.lock()) {
            self->backgroundContextWillSave(context);
        }
    }));
    stack->observations_.push_back(stack->backgroundContext_->onDidSave([weak](const SaveNotification& notification) {
        if (const auto self = weak.lock()) {
            self->backgroundContextDidSave(notification);
        }
    }));
    return stack;
}

ManagedObjectContext::~ManagedObjectContext() = default;

void ManagedObjectContext::setDelegate(std::weak_ptr<ManagedObjectContextDelegate> delegate) {
    MutexLock lock(delegateMutex_);
    delegate_ = std::move(delegate);
}

std::shared_ptr<ManagedObjectContextDelegate> ManagedObjectContext::delegate() const {
    MutexLock lock(delegateMutex_);
    // The caller gets a strong pointer and calls the delegate after the mutex is released, so the
    // delegate stays alive during an event and may call setDelegate() from it.
    return delegate_.lock();
}

std::optional<std::string> ManagedObjectContext::saveMainContext() {
    std::string cause;
    // An unchanged context skips the save and gives the same result as a successful one: no cause.
    if (mainContext_->hasChanges() && !saveResolvingConflicts(*mainContext_, stackSaveTexts(), &cause)) {
        return cause;
    }
    return std::nullopt;
}

std::optional<std::string> ManagedObjectContext::saveBackgroundContext() {
    std::string cause;
    if (backgroundContext_->hasChanges() && !saveResolvingConflicts(*backgroundContext_, stackSaveTexts(), &cause)) {
        return cause;
    }
    return std::nullopt;
}

void ManagedObjectContext::saveCurrentContext() {
    if (isMainThread()) {
        (void)saveMainContext();  // logged; the changes stay for the next save
        return;
    }
    // Waiting makes the save complete before the caller goes on; the cause of a failure is not
    // passed back from here.
    backgroundContext_->performAndWait([weak = weak_from_this()] {
        if (const auto self = weak.lock()) {
            self->saveBackgroundContext();
        }
    });
}

void ManagedObjectContext::mainContextDidChange(const ObjectsChangedNotification& notification) {
    // The delegate hears of each change notification, even one without updated objects; observers
    // need the list checked below.
    if (const auto target = delegate()) {
        target->mainContextEvent(*mainContext_, ContextEventKind::objectsChanged);
    }
    if (notification.updated.empty()) {
        return;
    }
    mainContext_->performAndWait([&] {
        for (const auto& object : notification.updated) {
            auto* observable = dynamic_cast<ObservableManagedObject*>(object.get());
            if (observable == nullptr) {
                continue;
            }
            // An object listed as updated may have no changed values, and its observers are not
            // called with an empty set.
            const ChangedValues changes = object->changedValues();
            if (!changes.empty()) {
                observable->notifyObservers(changes);
            }
        }
    });
}

void ManagedObjectContext::mainContextDidSave(const SaveNotification& notification) {
    // A background context that never ran a block has no objects to bring up to date;
    // its first block reads after this save.
    if (backgroundContext_->hasRunBlocks()) {
        // Held weakly: a queued merge must not keep an ended session's store open.
        backgroundContext_->perform([weak = std::weak_ptr(backgroundContext_), notification] {
            const auto background = weak.lock();
            if (!background) {
                return;  // the session ended: nothing to bring up to date
            }
            // The merge comes first, so that the refresh below works on a context that already
            // knows of the save.
            background->mergeChanges(notification);
            // The main context's save wins: a background copy drops its own pending edits.
            for (const SavedChange& change : notification.updated) {
                // Looks only among objects the context already holds: one it has not loaded has no
                // pending edits to drop.
                if (const auto object = background->registeredObject(change.objectID); object) {
                    background->refresh(*object, false);
                }
            }
        });
    }
    if (const auto target = delegate()) {
        target->mainContextEvent(*mainContext_, ContextEventKind::saved);
    }
}

void ManagedObjectContext::backgroundContextWillSave(ObjectContext& context) {
    for (const auto& object : context.updatedObjects()) {
        // This runs before the write, while changedValues() still describes the edits; the main
        // queue needs them later to tell observers what changed.
        if (dynamic_cast<ObservableManagedObject*>(object.get()) != nullptr) {
            backgroundChanges_.emplace_back(object->objectID(), object->changedValues());
        }
    }
}

void ManagedObjectContext::backgroundContextDidSave(const SaveNotification& notification) {
    // Emptying the list here, on the background queue, gives the next save a fresh one and the
    // main queue its own copy, so the member is not touched from two threads.
    auto captured = std::exchange(backgroundChanges_, {});
    // Held weakly: the merge waits for the main queue to run, and an ended session's
    // store (its main context holds it) must close without waiting for that.
    mainContext_->perform([weak = std::weak_ptr(mainContext_), notification, captured = std::move(captured)] {
        const auto main = weak.lock();
        if (!main) {
            return;  // the session ended: nothing to bring up to date
        }
        // Merged before the observers are called, so that one that reads the object sees the saved
        // values.
        main->mergeChanges(notification);
        for (const auto& [id, changes] : captured) {
            std::shared_ptr<ManagedObject> object;
            try {
                object = main->existingObject(id);
            } catch (const StoreError&) {
                continue;  // gone meanwhile: nobody to tell
            }
            // A null object also gives a null cast result and is skipped.
            if (auto* observable = dynamic_cast<ObservableManagedObject*>(object.get())) {
                observable->notifyObservers(changes);
            }
        }
    });
    if (const auto target = delegate()) {
        target->backgroundContextEvent(*backgroundContext_, ContextEventKind::saved);
    }
}

std::shared_ptr<ObjectContext> ManagedObjectContext::readContext() {
    const MutexLock lock(readMutex_);
    if (invalidated_) {
        return nullptr;
    }
    ReadSlot* chosen = nullptr;
    for (ReadSlot& slot : readContexts_) {
        // Among free slots the highest return number wins: with free slots given back as 3 and 7,
        // the second is taken.
        if (slot.holders == 0 && (chosen == nullptr || slot.givenBack > chosen->givenBack)) {
            chosen = &slot;
        }
    }
    if (chosen == nullptr && readContexts_.size() < kReadContexts) {
        readContexts_.push_back({ObjectContext::make(store_, ObjectContext::ConcurrencyType::privateQueue,
                                                     "ReadContext " + std::to_string(readContexts_.size() + 1))});
        // Taken only after push_back(), which may move the slots in memory.
        chosen = &readContexts_.back();
    }
    if (chosen == nullptr) {
        // Reached only with kReadContexts slots, so the range is not empty. On a tie the first
        // slot wins: holders 2, 1, 1 pick the second.
        chosen = &*std::min_element(readContexts_.begin(), readContexts_.end(),
                                    [](const ReadSlot& a, const ReadSlot& b) { return a.holders < b.holders; });
    }
    // Raised under the same lock as the choice, so two callers cannot both take one slot as free.
    ++chosen->holders;
    // The copy in the deleter keeps the context alive as long as it is lent, also
    // past invalidate(), which then no longer counts it.
    return {chosen->context.get(), [weakStack = weak_from_this(), context = chosen->context](ObjectContext*) {
                // The deleter destroys nothing itself; it hands the slot back, or does nothing
                // about it when the stack is already gone.
                if (const std::shared_ptr<ManagedObjectContext> stack = weakStack.lock()) {
                    stack->giveBack(*context);
                }
            }};
}

void ManagedObjectContext::giveBack(const ObjectContext& context) {
    const MutexLock lock(readMutex_);
    for (ReadSlot& slot : readContexts_) {
        // After invalidate() the list is empty, so a late return finds no slot and changes
        // nothing.
        if (slot.context.get() == &context) {
            --slot.holders;
            // A counter serves as the clock: the first return gets 1, above the 0 of a slot never
            // given back.
            slot.givenBack = ++readReturns_;
            return;
        }
    }
}

void ManagedObjectContext::invalidate() {
    std::vector<std::shared_ptr<ObjectContext>> readers;
    {
        const MutexLock lock(readMutex_);
        // Set under the lock that also empties the pool, so no reader can be added behind the
        // teardown.
        invalidated_ = true;
        for (ReadSlot& slot : readContexts_) {
            // Moved out so that the waiting below happens without readMutex_: queued work that
            // drops its pointer calls giveBack(), which needs that mutex, and would otherwise
            // block the wait for good.
            readers.push_back(std::move(slot.context));
        }
        readContexts_.clear();
    }
    // Their queued reads end first; then their connections close with them.
    for (const auto& reader : readers) {
        reader->performAndWait([&reader] { reader->reset(); });
    }
    readers.clear();
    // Dropped before the last save, so that it neither queues a merge into the background context
    // nor reaches the delegate.
    observations_.clear();
    mainContext_->performAndWait([this] { (void)saveMainContext(); });
    // Must come before the reset, after which the context no longer lists these objects and their
    // observers could not be found.
    for (const auto& object : mainContext_->registeredObjects()) {
        if (auto* observable = dynamic_cast<ObservableManagedObject*>(object.get())) {
            observable->removeObservers();
        }
    }
    mainContext_->performAndWait([this] { mainContext_->reset(); });
    // One that never ran a block is empty already (and its queue has no thread to start).
    if (backgroundContext_->hasRunBlocks()) {
        // Waits for the queue, so work already running there ends before its objects go.
        backgroundContext_->performAndWait([this] { backgroundContext_->reset(); });
    }
}

}  // namespace plimo
