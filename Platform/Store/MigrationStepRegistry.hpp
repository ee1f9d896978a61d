// The migration steps known to the process, each registered for the pair of model
// versions it joins, and the inferrer: what makes a step for a pair that has none of
// its own (the steps that only add or drop what two model descriptions tell apart).
// Without an inferrer such a pair has no step.
//
// Any thread; guarded by mutex_. Steps are shared: a step that a migration holds
// stays valid when it is replaced or removed meanwhile.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "Platform/Store/MigrationStep.hpp"
#include "Platform/Threading/Mutex.hpp"

namespace plimo {

class MigrationStepRegistry {
public:
    // Makes the step from version `from` to version `to`, or returns nullptr when it
    // cannot; may throw to say why.
    using Inferrer = std::function<std::shared_ptr<const MigrationStep>(int from, int to)>;

    MigrationStepRegistry() = default;
    MigrationStepRegistry(const MigrationStepRegistry&) = delete;
    MigrationStepRegistry& operator=(const MigrationStepRegistry&) = delete;

    // Registers `step` for the pair, replacing the step registered for it before.
    void add(int from, int to, std::shared_ptr<const MigrationStep> step);
    // Forgets the step of the pair; nothing when there is none.
    void remove(int from, int to);
    // The step registered for the pair, or nullptr.
    std::shared_ptr<const MigrationStep> step(int from, int to) const;

    // Installs the inferrer (an empty one removes it).
    void setInferrer(Inferrer inferrer);
    // The installed inferrer; empty when there is none.
    Inferrer inferrer() const;

private:
    mutable Mutex mutex_;
    std::map<std::pair<int, int>, std::shared_ptr<const MigrationStep>> steps_ PLIMO_GUARDED_BY(mutex_);
    Inferrer inferrer_ PLIMO_GUARDED_BY(mutex_);
};

}  // namespace plimo
