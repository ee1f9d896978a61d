// One group of a search answer: the kit version (space search) or section (kit
// version search) that holds the matching items, the items the answer carried, and
// the service's count of matches there. Values holding main-context objects; used on
// the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace plimo {

class Item;

template <typename Container>
struct SearchResultContainer {
    std::shared_ptr<Container> container;
    // In the answer's order.
    std::vector<std::shared_ptr<Item>> results = {};
    // The service's "total" as sent; it may exceed results.size().
    std::int64_t count = 0;
};

}  // namespace plimo
