/*
 * Distributes the session's inserted and updated objects over two sets of groups, by kit section
 * and by type, and applies the user's choices to them. Both sets point at the same objects but
 * keep their own containers and counters, so a choice made in one grouping leaves the other's
 * counters behind until setGroupByType() recounts them. The selection methods change an object's
 * resolution type and its container's counter together, and have to keep the two in step.
 */
#include "SKPlimoPlugin/Sync/SKPResolutionManager.hpp"

#include <algorithm>
#include <map>

#include "SKPlimoPlugin/Core/SKPLog.hpp"
#include "SKPlimoPlugin/Sync/SKPSession.hpp"
#include "SKPlimoPlugin/Sync/SKPStorage.hpp"

namespace skp {
namespace {

// Type groups in order of the types' ranks, then names, so the lists are stable.
using TypeGroups = std::map<std::pair<int, std::string>, std::shared_ptr<SKPResolutionContainer>>;

// The first object of a type creates the group and gives it its title; later ones join it. Types
// of equal rank still get separate groups, as the name is part of the key.
void addToTypeGroup(TypeGroups& groups, const std::shared_ptr<SKPSyncObject>& object, bool skipped) {
    const auto key = std::make_pair(object->typeRank(), object->type());
    const auto found = groups.find(key);
    if (found == groups.end()) {
        groups.emplace(key, std::make_shared<SKPResolutionContainer>(object->typeDisplay(), object, skipped));
    } else {
        found->second->addObject(object, skipped);
    }
}

std::vector<std::shared_ptr<SKPResolutionContainer>> typeGroupList(const TypeGroups& groups) {
    std::vector<std::shared_ptr<SKPResolutionContainer>> list;
    for (const auto& [key, group] : groups) {
        list.push_back(group);
    }
    return list;
}

}  // namespace

SKPResolutionManager::SKPResolutionManager(SKPSession& session) {
    SyncObjectList objects = session.diff().inserted;
    objects.insert(objects.end(), session.diff().updated.begin(), session.diff().updated.end());
    // Sorting before the objects are handed out gives every group the same order, since groups
    // only append.
    sortSyncObjects(objects);

    std::vector<SKPSection> sections = session.diff().kitSections;
    // A stable sort keeps sections with equal display order as the diff listed them.
    std::stable_sort(sections.begin(), sections.end(),
                     [](const SKPSection& a, const SKPSection& b) { return a.displayOrder() < b.displayOrder(); });
    std::vector<std::shared_ptr<SKPResolutionContainer>> sectionGroups;
    std::map<std::string, std::shared_ptr<SKPResolutionContainer>> sectionByUUID;
    for (const SKPSection& section : sections) {
        // Of several sections with one uuid, the first in display order gets the group, and the
        // rest are left out.
        if (sectionByUUID.contains(section.uuid())) {
            continue;
        }
        auto group = std::make_shared<SKPResolutionContainer>(section);
        sectionByUUID[section.uuid()] = group;
        sectionGroups.push_back(group);
    }
    auto all = std::make_shared<SKPResolutionContainer>("All");
    // Kit objects of no listed section (none named, or one the reply left out) would
    // show in no group when grouped by section, out of the user's sight and choice.
    auto unsectioned = std::make_shared<SKPResolutionContainer>("Other");
    TypeGroups kitTypes;
    TypeGroups documentTypes;
    for (const auto& object : objects) {
        const bool skipped = session.isInUnsyncedPool(object->syncID());
        // Plimo data decides the heading: objects with it go under the kit, the others under
        // "Found in Document". Each object lands in one group per grouping.
        if (object->hasPlimoData()) {
            const auto uuid = object->sectionUUID();
            // An object without a section uuid is treated like one whose uuid is not listed: both
            // give the end iterator and so fall into "Other".
            const auto group = uuid ? sectionByUUID.find(*uuid) : sectionByUUID.end();
            (group != sectionByUUID.end() ? group->second : unsectioned)->addObject(object, skipped);
            addToTypeGroup(kitTypes, object, skipped);
        } else {
            all->addObject(object, skipped);
            addToTypeGroup(documentTypes, object, skipped);
        }
    }

    const auto storage = session.storage();
    const std::string kitName = storage && storage->kit() ? storage->kit()->name() : std::string();
    // Added after the sorted sections so that it comes last, and only when it holds something.
    // Listed sections are kept even when empty.
    if (!unsectioned->isEmpty()) {
        sectionGroups.push_back(unsectioned);
    }
    if (!sectionGroups.empty()) {
        bySection_.push_back({kitName, sectionGroups});
    }
    if (!all->isEmpty()) {
        bySection_.push_back({"Found in Document", {all}});
    }
    if (!kitTypes.empty()) {
        byType_.push_back({kitName, typeGroupList(kitTypes)});
    }
    if (!documentTypes.empty()) {
        byType_.push_back({"Found in Document", typeGroupList(documentTypes)});
    }
}

void SKPResolutionManager::setGroupByType(bool byType) {
    groupByType_ = byType;
    // navContainers() already answers with the new grouping here, so its groups pick up the
    // choices made in the other one.
    for (const NavSource& heading : navContainers()) {
        for (const auto& container : heading.containers) {
            container->reloadData();
        }
    }
}

int SKPResolutionManager::numberOfContainersInSection(int heading) const {
    const auto& headings = navContainers();
    if (heading < 0 || heading >= static_cast<int>(headings.size())) {
        return 0;
    }
    return static_cast<int>(headings[static_cast<std::size_t>(heading)].containers.size());
}

std::shared_ptr<SKPResolutionContainer> SKPResolutionManager::containerAtIndexPath(IndexPath path) const {
    // The count is 0 for a heading out of range, so this one test guards both indexes below.
    if (path.item < 0 || path.item >= numberOfContainersInSection(path.section)) {
        return nullptr;
    }
    return navContainers()[static_cast<std::size_t>(path.section)].containers[static_cast<std::size_t>(path.item)];
}

std::string SKPResolutionManager::titleForSection(int heading) const {
    const auto& headings = navContainers();
    if (heading < 0 || heading >= static_cast<int>(headings.size())) {
        return "Error";
    }
    return headings[static_cast<std::size_t>(heading)].title;
}

// A group holding only skipped objects is a fallback. If heading 0 has an empty group and then a
// skipped-only one, and heading 1 starts with a group of new objects, the answer is (1, 0);
// without heading 1 it is (0, 1). With no headings at all, (0, 0) names no group and
// containerAtIndexPath() answers null for it.
IndexPath SKPResolutionManager::indexPathForFirstContainer() const {
    const auto& headings = navContainers();
    std::optional<IndexPath> firstNotEmpty;
    for (std::size_t heading = 0; heading < headings.size(); ++heading) {
        const auto& groups = headings[heading].containers;
        for (std::size_t group = 0; group < groups.size(); ++group) {
            const IndexPath path{static_cast<int>(heading), static_cast<int>(group)};
            if (groups[group]->hasNew() || groups[group]->hasUpdates()) {
                return path;
            }
            if (!firstNotEmpty && !groups[group]->isEmpty()) {
                firstNotEmpty = path;
            }
        }
    }
    return firstNotEmpty.value_or(IndexPath{0, 0});
}

int SKPResolutionManager::toggleSelectionForContainer(SKPResolutionContainer& container) {
    // A partly selected group is completed, not cleared. With one of three selected the state is
    // -1, two objects change and the state becomes 1; the next call deselects all three and gives
    // 0.
    const bool deselect = container.selectionState() == 1;
    std::uint64_t changed = 0;
    for (int part = 0; part < container.numberOfSections(); ++part) {
        // Collapsed parts are left alone because their rows are hidden and not in the counter's
        // total.
        if (!container.isSectionExpanded(part)) {
            continue;
        }
        for (const auto& object : *container.objectsInSection(part)) {
            // Only objects that really change are counted, and one with another resolution than
            // skip keeps it when the group is selected.
            if (deselect && object->resolutionType() != resolutionSkip) {
                object->setResolutionType(resolutionSkip);
                ++changed;
            } else if (!deselect && object->resolutionType() == resolutionSkip) {
                object->setResolutionType(resolutionUpdate);
                ++changed;
            }
        }
    }
    SKPCounter& counter = container.counter();
    // The counter is unsigned, so the subtraction is capped to stop it wrapping below zero.
    counter.selected = deselect ? counter.selected - std::min(changed, counter.selected) : counter.selected + changed;
    return container.selectionState();
}

void SKPResolutionManager::toggleExpansionForSection(int part, SKPResolutionContainer& container,
                                                     ResolutionListView& list) {
    ContainerSettings* settings = container.settingsForSection(part);
    if (settings == nullptr || !settings->canCollapse) {
        return;
    }
    // Flipped before the list is told, so that a row count asked for during the insert or delete
    // already fits the new state.
    settings->isExpanded = !settings->isExpanded;
    // Not null here: settings were found for this part, and parts and settings share their
    // indexes.
    const SyncObjectList& objects = *container.objectsInSection(part);
    std::vector<IndexPath> paths;
    for (std::size_t item = 0; item < objects.size(); ++item) {
        paths.push_back({part, static_cast<int>(item)});
    }
    SKPCounter& counter = container.counter();
    if (settings->isExpanded) {
        list.insertItems(paths);
        // Take two selected new objects and three skipped ones. Expanding moves the counter from 2
        // of 2 to 2 of 5, so the state turns from 1 to -1. If all are then selected, collapsing
        // deselects the three and returns to 2 of 2.
        counter.total += objects.size();
        return;
    }
    list.deleteItems(paths);
    std::uint64_t deselected = 0;
    for (const auto& object : objects) {
        if (object->resolutionType() == resolutionUpdate) {
            object->setResolutionType(resolutionSkip);
            ++deselected;
        }
    }
    counter.selected -= std::min(deselected, counter.selected);
    counter.total -= std::min<std::uint64_t>(objects.size(), counter.total);
}

// The path's section is a part of the container here, not a heading.
void SKPResolutionManager::setResolutionType(std::int32_t type, IndexPath path, SKPResolutionContainer& container) {
    const auto object = container.objectAtIndexPath(path.section, path.item);
    // Setting the same type again must not move the counter a second time.
    if (!object || object->resolutionType() == type) {
        return;
    }
    SKPCounter& counter = container.counter();
    // Only crossing to or from skip moves the counter; a change between two other types leaves it
    // as it is.
    if (object->resolutionType() == resolutionSkip) {
        ++counter.selected;
    } else if (type == resolutionSkip && counter.selected > 0) {
        --counter.selected;
    }
    object->setResolutionType(type);
    SKPLog(counter.description());
}

}  // namespace skp
