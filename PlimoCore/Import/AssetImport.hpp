// One import job: what is to be placed in a kit and where. So far it carries
// existing catalog items and moves them into a section; importing files, colours
// and pasteboard contents joins it later.
//
// A job changes the managed objects of the context that holds its items and the
// target, on that context's queue; it saves nothing and asks for no push: the caller
// does both.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace plimo {

class Item;
class Section;

class AssetImport {
public:
    AssetImport() = default;

    // Appends `items` to the job's items. Never fails.
    void addItems(const std::vector<std::shared_ptr<Item>>& items);

    // Moves the job's items, in their order, into `section`: immediately before
    // `before`, or at its end without it. They take consecutive display orders there
    // (neighbours are renumbered when there is no room), join the section's version
    // when they come from another one (the asset counts and sizes of both sides move
    // with them), come back from the trash, and are marked changed. Moving one item
    // before itself, or no item, changes nothing. Never fails.
    // Requires: the items, `section` and `before` (which lies in `section`) share one
    // context.
    void moveItems(Section& section, const std::shared_ptr<Item>& before);

    bool deleteOriginals = false;
    std::string identifier;
    std::vector<std::shared_ptr<Item>> items;
};

}  // namespace plimo
