// The data-model versions the framework knows, oldest first: each a name carrying
// its number ("DataModel 20"), the number and the model. The current model registers
// itself as "DataModel 20"; the migrations add the older versions, and tests may add
// versions of their own. The migration driver walks the list from the newest down.
//
// Order: the digits and dots of each name; a name without any comes first; the
// others compare as base-10 integers, a text that is not one (it holds a dot)
// counting as 0. Ties keep the order of registration. Any thread; guarded by mutex_.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Threading/Mutex.hpp"

namespace plimo {

class Model;

struct ModelVersion {
    std::string name;
    int version = 0;
    std::function<std::shared_ptr<const Model>()> model;  // builds or returns the model
};

// True when the version named `a` sorts before the one named `b` (a strict weak order).
bool modelVersionPrecedes(std::string_view a, std::string_view b);
// The digits and dots of the version name `name`, in their order ("18.5" of
// "DataModel 18.5"); "0" when it holds none.
std::string modelVersionDigits(std::string_view name);

class ModelVersionRegistry {
public:
    // A registry holding the current model only ("DataModel 20").
    ModelVersionRegistry();
    // A registry holding nothing, for tests.
    struct Empty {};
    explicit ModelVersionRegistry(Empty) {}
    ModelVersionRegistry(const ModelVersionRegistry&) = delete;
    ModelVersionRegistry& operator=(const ModelVersionRegistry&) = delete;

    // Adds `version`, replacing one of the same name. A version of another name with
    // the same number is a programming error that stops the program: a store's
    // number must name one version.
    void add(ModelVersion version);
    // Removes the version named `name`; nothing when there is none.
    void remove(const std::string& name);
    // Every version, in order, oldest first.
    std::vector<ModelVersion> versions() const;

private:
    mutable Mutex mutex_;
    std::vector<ModelVersion> versions_ PLIMO_GUARDED_BY(mutex_);  // in registration order
};

}  // namespace plimo
