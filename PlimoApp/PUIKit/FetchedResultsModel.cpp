/*
 * Keeps a row list equal to a fetch's results by fetching again and editing the list step by step.
 * Change and save callbacks reach the model through a shared Target, which folds a burst of them
 * into one refetch on the main queue. That refetch hands its result to apply(), which removes,
 * inserts and moves rows until the list matches. The callbacks and the queue hold the Target
 * weakly, so they may outlast the model.
 */
#include "PlimoApp/PUIKit/FetchedResultsModel.hpp"

#include <atomic>
#include <unordered_map>
#include <unordered_set>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/ContextNotification.hpp"
#include "Platform/Store/ManagedObject.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/StoreError.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace plimo::app {

struct FetchedResultsModel::Target {
    FetchedResultsModel* model = nullptr;  // cleared by the model's destructor, on the GUI thread
    std::atomic<bool> pending = false;     // a refetch waits on the main queue
    bool valuesChanged = false;            // GUI thread: objects changed values since the last refetch

    // Any thread: queues one refetch unless one waits already.
    static void schedule(const std::weak_ptr<Target>& weak) {
        const std::shared_ptr<Target> target = weak.lock();
        if (!target || target->pending.exchange(true)) {
            return;
        }
        DispatchQueue::main().async([weak] {
            const std::shared_ptr<Target> alive = weak.lock();
            // The flag is cleared before the fetch, so a change reported during it queues another
            // one. When refetch() has cleared it already, this queued turn does nothing.
            if (alive && alive->pending.exchange(false) && alive->model != nullptr) {
                alive->model->apply(alive->model->fetch());
            }
        });
    }
};

FetchedResultsModel::FetchedResultsModel(std::shared_ptr<ObjectContext> context, FetchRequest request,
                                         std::shared_ptr<ObjectContext> savesOf, QObject* parent)
    : QAbstractListModel(parent),
      context_(std::move(context)),
      request_(std::move(request)),
      target_(std::make_shared<Target>()) {
    target_->model = this;
    objects_ = fetch();
    if (!context_) {
        return;
    }
    const std::weak_ptr<Target> weak = target_;
    changes_.emplace(context_->onObjectsDidChange([weak](const ObjectsChangedNotification& change) {
        if (const std::shared_ptr<Target> target = weak.lock();
            target && (!change.updated.empty() || !change.refreshed.empty())) {
            // Remembered apart from the refetch, because an object whose values changed may keep
            // its row, and the row comparison in apply() would then see no difference.
            target->valuesChanged = true;
        }
        Target::schedule(weak);
    }));
    if (savesOf) {
        // The merge of that save into our context is queued before this callback runs.
        saves_.emplace(savesOf->onDidSave([weak](const SaveNotification&) { Target::schedule(weak); }));
    }
}

FetchedResultsModel::FetchedResultsModel(const Session& session, FetchRequest request, QObject* parent)
    : FetchedResultsModel(session.mainMOC(), std::move(request), session.backgroundMOC(), parent) {}

// A queued refetch that still finds the Target sees null here and leaves the dead model alone.
FetchedResultsModel::~FetchedResultsModel() { target_->model = nullptr; }

std::vector<std::shared_ptr<ManagedObject>> FetchedResultsModel::fetch() const {
    if (!context_) {
        return {};
    }
    try {
        return context_->fetch(request_);
    } catch (const StoreError& error) {
        log::error("Fetched results: the fetch failed", error.what());
        return objects_;  // keep what is shown rather than empty the list on a passing failure
    }
}

std::shared_ptr<ManagedObject> FetchedResultsModel::object(int row) const {
    return row >= 0 && row < static_cast<int>(objects_.size()) ? objects_[static_cast<std::size_t>(row)] : nullptr;
}

int FetchedResultsModel::row(const ManagedObject& object) const {
    for (std::size_t index = 0; index < objects_.size(); ++index) {
        if (objects_[index].get() == &object) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

void FetchedResultsModel::refetch() {
    target_->pending = false;
    apply(fetch());
}

void FetchedResultsModel::apply(std::vector<std::shared_ptr<ManagedObject>> fetched) {
    // Taken at once, so a change reported by a handler of the signals below counts towards the
    // next refetch.
    const bool valuesChanged = std::exchange(target_->valuesChanged, false);
    std::unordered_set<const ManagedObject*> kept;
    kept.reserve(fetched.size());
    for (const std::shared_ptr<ManagedObject>& object : fetched) {
        kept.insert(object.get());
    }
    std::unordered_set<const ManagedObject*> shown;
    shown.reserve(objects_.size());
    for (const std::shared_ptr<ManagedObject>& object : objects_) {
        shown.insert(object.get());
    }
    bool framed = false;
    // Sends willChangeContent() just before the first row change, so a refetch that changes no row
    // sends no frame at all.
    const auto frame = [&] {
        if (!framed) {
            framed = true;
            emit willChangeContent();
        }
    };

    // Removals, last rows first, a contiguous run at a time.
    for (int end = static_cast<int>(objects_.size()) - 1; end >= 0;) {
        if (kept.contains(objects_[static_cast<std::size_t>(end)].get())) {
            --end;
            continue;
        }
        // Working upwards keeps the numbers of the rows above valid. With A B C D shown and A D
        // fetched, D is kept, then C and B go as rows 1 to 2 in one removal.
        int start = end;
        while (start > 0 && !kept.contains(objects_[static_cast<std::size_t>(start - 1)].get())) {
            --start;
        }
        frame();
        beginRemoveRows({}, start, end);
        objects_.erase(objects_.begin() + start, objects_.begin() + end + 1);
        endRemoveRows();
        end = start - 1;
    }

    // Then every row into its new place: a row already shown moves up to it, a new one is inserted.
    std::vector<int> inserted;
    // Rows before index already match the fetch. With A B C left and C A B D fetched, C moves from
    // row 2 to 0, A and B then stand right, and D is inserted at row 3.
    for (std::size_t index = 0; index < fetched.size(); ++index) {
        const auto row = static_cast<int>(index);
        if (index < objects_.size() && objects_[index] == fetched[index]) {
            continue;
        }
        if (!shown.contains(fetched[index].get())) {
            frame();
            beginInsertRows({}, row, row);
            objects_.insert(objects_.begin() + row, fetched[index]);
            endInsertRows();
            inserted.push_back(row);
            continue;
        }
        // The object was shown and is still fetched, so it outlived the removals and stands below
        // this row, provided the fetch lists an object once. A move is therefore upwards, where
        // the destination row needs no adjusting for the row taken out.
        const auto from = std::find(objects_.begin() + row, objects_.end(), fetched[index]);
        const auto fromRow = static_cast<int>(from - objects_.begin());
        frame();
        beginMoveRows({}, fromRow, fromRow, {}, row);
        std::shared_ptr<ManagedObject> moving = std::move(*from);
        objects_.erase(from);
        objects_.insert(objects_.begin() + row, std::move(moving));
        endMoveRows();
    }
    if (valuesChanged && !objects_.empty()) {
        // Which objects changed is not kept, so the whole list is reported.
        emit dataChanged(index(0), index(static_cast<int>(objects_.size()) - 1));
    }
    if (framed) {
        // Sent after the last move, when the noted rows are final: later steps touched only rows
        // further down.
        for (const int row : inserted) {
            emit objectInserted(row);
        }
        emit didChangeContent();
    }
}

int FetchedResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(objects_.size());
}

QVariant FetchedResultsModel::data(const QModelIndex& index, int role) const {
    const std::shared_ptr<ManagedObject> shown = index.isValid() ? object(index.row()) : nullptr;
    return shown && provider_ ? provider_(*shown, role) : QVariant();
}

}  // namespace plimo::app
