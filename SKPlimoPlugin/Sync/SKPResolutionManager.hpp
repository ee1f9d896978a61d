// The model behind the resolution window: the session's new and changed objects
// grouped by kit section or by asset type, under headings (the kit's name, and
// "Found in Document" for objects only the document has), with the operations
// the window's checkboxes and part headers perform. Lives as long as its session;
// main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "SKPlimoPlugin/Sync/SKPResolutionContainer.hpp"

namespace skp {

class SKPSession;

// A (part, item) or (heading, group) position.
struct IndexPath {
    int section = 0;
    int item = 0;
    bool operator==(const IndexPath&) const = default;
};

// The window's list of a group's objects, which shows or hides a part's rows.
class ResolutionListView {
public:
    virtual ~ResolutionListView() = default;
    virtual void insertItems(const std::vector<IndexPath>& paths) = 0;
    virtual void deleteItems(const std::vector<IndexPath>& paths) = 0;
};

// One heading of the navigation list and its groups.
struct NavSource {
    std::string title;
    std::vector<std::shared_ptr<SKPResolutionContainer>> containers;
};

class SKPResolutionManager {
public:
    // Builds both groupings from the session's diff; `session` outlives the manager.
    explicit SKPResolutionManager(SKPSession& session);

    const std::vector<NavSource>& bySection() const { return bySection_; }
    const std::vector<NavSource>& byType() const { return byType_; }
    bool groupByType() const { return groupByType_; }
    // Switches the grouping and recounts every group of the new one.
    void setGroupByType(bool byType);
    const std::vector<NavSource>& navContainers() const { return groupByType_ ? byType_ : bySection_; }

    int numberOfSections() const { return static_cast<int>(navContainers().size()); }
    int numberOfContainersInSection(int heading) const;
    std::shared_ptr<SKPResolutionContainer> containerAtIndexPath(IndexPath path) const;
    std::string titleForSection(int heading) const;
    // The first group with new or updated objects, else the first not empty, else (0, 0).
    IndexPath indexPathForFirstContainer() const;

    // Selects every object of the expanded parts, or deselects them all when all
    // were selected; answers the new selection state.
    int toggleSelectionForContainer(SKPResolutionContainer& container);
    // Expands or collapses a collapsible part, showing or hiding its rows in
    // `list`; collapsing deselects its objects.
    void toggleExpansionForSection(int part, SKPResolutionContainer& container, ResolutionListView& list);
    void setResolutionType(std::int32_t type, IndexPath path, SKPResolutionContainer& container);

private:
    std::vector<NavSource> bySection_;
    std::vector<NavSource> byType_;
    bool groupByType_ = false;
};

}  // namespace skp
