// One group of the resolution window (a kit section, an asset type, or "All"):
// its new, updated and previously skipped objects, shown as parts "New",
// "Updated" and "Previously skipped", and a counter of the selected objects.
// Selecting an object sets its resolution type, which is how the user's choices
// reach the session's commit. Main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "SKPlimoPlugin/Core/SKPKit.hpp"
#include "SKPlimoPlugin/Sync/SKPCounter.hpp"
#include "SKPlimoPlugin/Sync/SKPDiff.hpp"

namespace skp {

// Title and expansion state of one part of a group.
struct ContainerSettings {
    ContainerSettings(std::string title, bool collapsed)
        : title(std::move(title)), canCollapse(collapsed), isExpanded(!collapsed) {}
    std::string title;
    bool canCollapse;
    bool isExpanded;
};

class SKPResolutionContainer {
public:
    explicit SKPResolutionContainer(std::string title);
    SKPResolutionContainer(std::string title, const std::shared_ptr<SKPSyncObject>& object, bool skipped);
    explicit SKPResolutionContainer(SKPSection section);

    std::string title() const { return rootTitle_.value_or("Error"); }
    const std::optional<SKPSection>& section() const { return section_; }
    const SyncObjectList& inserted() const { return inserted_; }
    const SyncObjectList& updated() const { return updated_; }
    const SyncObjectList& skipped() const { return skipped_; }
    SKPCounter& counter() { return counter_; }
    const SKPCounter& counter() const { return counter_; }

    // Counts a not-skipped object in the total and a resolution 1 as selected.
    void addObject(const std::shared_ptr<SKPSyncObject>& object, bool skipped);

    // The parts, fixed once first asked for.
    int numberOfSections();
    int countOfObjectsInSection(int part);
    // The part's count when expanded, else 0.
    int numberOfObjectsInSection(int part);
    std::shared_ptr<SKPSyncObject> objectAtIndexPath(int part, int item);
    std::string titleForSection(int part);
    bool canExpandSection(int part);
    bool isSectionExpanded(int part);
    ContainerSettings* settingsForSection(int part);
    const SyncObjectList* objectsInSection(int part);

    bool hasNew() const { return !inserted_.empty(); }
    bool hasUpdates() const { return !updated_.empty(); }
    bool isEmpty() const { return inserted_.empty() && updated_.empty() && skipped_.empty(); }
    // 0 nothing selected, 1 every counted object selected, -1 otherwise.
    int selectionState() const;
    // Recounts over the expanded parts: every object, selected unless resolution 0.
    void reloadData();
    std::string description() const;

private:
    void resolveSections();

    std::optional<std::string> rootTitle_;
    std::optional<SKPSection> section_;
    SyncObjectList inserted_;
    SyncObjectList updated_;
    SyncObjectList skipped_;
    SKPCounter counter_;
    bool resolved_ = false;
    std::vector<SyncObjectList> resolvedSections_;
    std::vector<ContainerSettings> sectionSettings_;
};

}  // namespace skp
