// What every session configuration opens its store with: the current data model and
// its version number. A plain description, shared by value: each session opens its
// own store connections (no connection is shared between users' stores). Any thread.
#pragma once

#include <memory>

namespace plimo {

class Model;

struct StoreCoordinator {
    std::shared_ptr<const Model> model;
    int modelVersion = 0;
};

}  // namespace plimo
