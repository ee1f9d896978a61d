#include "Platform/Store/ObservableManagedObject.hpp"

#include <algorithm>

namespace plimo {

void ObservableManagedObject::addObserver(const std::shared_ptr<ManagedObjectObserver>& observer,
                                          const std::vector<std::string>& keys) {
    if (!observer) {
        return;
    }
    std::set<std::string> watched(keys.begin(), keys.end());
    if (!observers_) {
        observers_ = std::make_unique<std::vector<Entry>>();
    }
    for (Entry& entry : *observers_) {
        if (entry.identity == observer.get() && !entry.observer.expired()) {
            entry.keys = std::move(watched);
            return;
        }
    }
    // An expired entry may carry the address of a new observer: drop the dead first.
    std::erase_if(*observers_, [](const Entry& entry) { return entry.observer.expired(); });
    observers_->push_back({observer.get(), observer, std::move(watched)});
}

void ObservableManagedObject::removeObserver(const ManagedObjectObserver& observer) {
    if (!observers_) {
        return;
    }
    std::erase_if(*observers_, [&](const Entry& entry) { return entry.identity == &observer; });
}

void ObservableManagedObject::removeObservers() { observers_.reset(); }

void ObservableManagedObject::notifyObservers(const ChangedValues& changes) {
    // Collect first: an observer may register or remove observers while it is told.
    if (!observers_) {
        return;
    }
    // Only a watched observer is held, and then by the list: an observer whose owner
    // lets go on another thread meanwhile ends after the loop, not inside it, where
    // its destructor could change the registry being read.
    std::vector<std::shared_ptr<ManagedObjectObserver>> concerned;
    for (const Entry& entry : *observers_) {
        const bool watched = std::any_of(changes.begin(), changes.end(),
                                         [&](const auto& change) { return entry.keys.contains(change.first); });
        if (!watched) {
            continue;
        }
        if (std::shared_ptr<ManagedObjectObserver> observer = entry.observer.lock()) {
            concerned.push_back(std::move(observer));
        }
    }
    std::erase_if(*observers_, [](const Entry& entry) { return entry.observer.expired(); });
    for (const auto& observer : concerned) {
        observer->observedObject(*this, changes);
    }
}

std::size_t ObservableManagedObject::observerCount() const {
    if (!observers_) {
        return 0;
    }
    return static_cast<std::size_t>(std::count_if(observers_->begin(), observers_->end(),
                                                  [](const Entry& entry) { return !entry.observer.expired(); }));
}

}  // namespace plimo
