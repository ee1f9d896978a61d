/*
 * Sorts a group's objects into three lists and, on the first question about parts, freezes the
 * lists that are not empty into numbered parts with their expansion settings. Objects therefore
 * have to be added before anything asks for a part. The counter is kept up while objects are added
 * and can be rebuilt from the expanded parts; the selection state is read from it alone.
 */
#include "SKPlimoPlugin/Sync/SKPResolutionContainer.hpp"

#include "SKPlimoPlugin/Core/SKPLog.hpp"
#include "SKPlimoPlugin/Sync/SKPSyncObject.hpp"

namespace skp {

SKPResolutionContainer::SKPResolutionContainer(std::string title) : rootTitle_(std::move(title)) {}

SKPResolutionContainer::SKPResolutionContainer(std::string title, const std::shared_ptr<SKPSyncObject>& object,
                                               bool skipped)
    : rootTitle_(std::move(title)) {
    addObject(object, skipped);
}

SKPResolutionContainer::SKPResolutionContainer(SKPSection section)
    : rootTitle_(section.name()), section_(std::move(section)) {}

void SKPResolutionContainer::addObject(const std::shared_ptr<SKPSyncObject>& object, bool skipped) {
    if (!skipped) {
        ++counter_.total;
    }
    if (object->resolutionType() == resolutionUpdate) {
        ++counter_.selected;
    }
    if (object->isNewObject()) {
        (skipped ? skipped_ : inserted_).push_back(object);
    } else {
        updated_.push_back(object);
    }
}

// Runs once and copies the lists, so an object added afterwards appears in no part. Both vectors
// grow together, which keeps a part's index the same in each.
void SKPResolutionContainer::resolveSections() {
    if (resolved_) {
        return;
    }
    resolved_ = true;
    if (!inserted_.empty()) {
        resolvedSections_.push_back(inserted_);
        sectionSettings_.emplace_back("New", false);
    }
    if (!updated_.empty()) {
        resolvedSections_.push_back(updated_);
        sectionSettings_.emplace_back("Updated", false);
    }
    if (!skipped_.empty()) {
        // Skipped objects on their own are shown expanded and become the total, since addObject()
        // left them out of it: three skipped objects give one open part and a total of 3. Beside
        // two new objects the part starts collapsed and the total stays 2.
        const bool alone = resolvedSections_.empty();
        if (alone) {
            counter_.total = skipped_.size();
        }
        resolvedSections_.push_back(skipped_);
        sectionSettings_.emplace_back("Previously skipped", !alone);
    }
}

int SKPResolutionContainer::numberOfSections() {
    resolveSections();
    return static_cast<int>(resolvedSections_.size());
}

const SyncObjectList* SKPResolutionContainer::objectsInSection(int part) {
    resolveSections();
    if (part < 0 || part >= static_cast<int>(resolvedSections_.size())) {
        return nullptr;
    }
    // The pointer stays valid for the container's life in place, as the parts do not change once
    // resolved.
    return &resolvedSections_[static_cast<std::size_t>(part)];
}

ContainerSettings* SKPResolutionContainer::settingsForSection(int part) {
    resolveSections();
    if (part < 0 || part >= static_cast<int>(sectionSettings_.size())) {
        return nullptr;
    }
    return &sectionSettings_[static_cast<std::size_t>(part)];
}

int SKPResolutionContainer::countOfObjectsInSection(int part) {
    const SyncObjectList* objects = objectsInSection(part);
    return objects == nullptr ? 0 : static_cast<int>(objects->size());
}

int SKPResolutionContainer::numberOfObjectsInSection(int part) {
    return isSectionExpanded(part) ? countOfObjectsInSection(part) : 0;
}

// Ignores expansion: an object in a collapsed part is still returned.
std::shared_ptr<SKPSyncObject> SKPResolutionContainer::objectAtIndexPath(int part, int item) {
    const SyncObjectList* objects = objectsInSection(part);
    if (objects == nullptr || item < 0 || item >= static_cast<int>(objects->size())) {
        return nullptr;
    }
    return (*objects)[static_cast<std::size_t>(item)];
}

std::string SKPResolutionContainer::titleForSection(int part) {
    const ContainerSettings* settings = settingsForSection(part);
    return settings == nullptr ? "Error" : settings->title;
}

// Also true while the part is already expanded. "New" and "Updated" parts can never collapse.
bool SKPResolutionContainer::canExpandSection(int part) {
    const ContainerSettings* settings = settingsForSection(part);
    return settings != nullptr && settings->canCollapse;
}

bool SKPResolutionContainer::isSectionExpanded(int part) {
    const ContainerSettings* settings = settingsForSection(part);
    return settings != nullptr && settings->isExpanded;
}

int SKPResolutionContainer::selectionState() const {
    SKPLog(counter_.description());
    if (counter_.selected == 0) {
        return 0;
    }
    // Selected may exceed the total, because addObject() counts a selected object even when it is
    // skipped; hence `>=`. With a total of 3, two selected give -1 and three give 1.
    return counter_.selected >= counter_.total ? 1 : -1;
}

void SKPResolutionContainer::reloadData() {
    resolveSections();
    counter_ = {};
    for (std::size_t part = 0; part < resolvedSections_.size(); ++part) {
        // Collapsed parts count for nothing, in line with how toggling a part's expansion adds its
        // size to the total or takes it off.
        if (!sectionSettings_[part].isExpanded) {
            continue;
        }
        for (const auto& object : resolvedSections_[part]) {
            ++counter_.total;
            if (object->resolutionType() != resolutionSkip) {
                ++counter_.selected;
            }
        }
    }
}

std::string SKPResolutionContainer::description() const {
    return "Inserted: " + std::to_string(inserted_.size()) + " Updated: " + std::to_string(updated_.size()) +
           " skipped: " + std::to_string(skipped_.size());
}

}  // namespace skp
