/*
 * Keeps migration steps in a map keyed by the ordered version pair, so a step from 1 to 2 is not
 * found for 2 to 1, and holds mutex_ around every access.
 */
#include "Platform/Store/MigrationStepRegistry.hpp"

namespace plimo {

void MigrationStepRegistry::add(int from, int to, std::shared_ptr<const MigrationStep> step) {
    const MutexLock lock(mutex_);
    steps_.insert_or_assign({from, to}, std::move(step));
}

void MigrationStepRegistry::remove(int from, int to) {
    const MutexLock lock(mutex_);
    steps_.erase({from, to});
}

std::shared_ptr<const MigrationStep> MigrationStepRegistry::step(int from, int to) const {
    const MutexLock lock(mutex_);
    const auto found = steps_.find({from, to});
    return found == steps_.end() ? nullptr : found->second;
}

void MigrationStepRegistry::setInferrer(Inferrer inferrer) {
    const MutexLock lock(mutex_);
    inferrer_ = std::move(inferrer);
}

MigrationStepRegistry::Inferrer MigrationStepRegistry::inferrer() const {
    const MutexLock lock(mutex_);
    // Returns a copy, so the caller runs the inferrer after the lock is released.
    return inferrer_;
}

}  // namespace plimo
