/*
 * Fills the section list from a reply and gives out the object lists that have something in them.
 */
#include "SKPlimoPlugin/Sync/SKPDiff.hpp"

namespace skp {

std::optional<SKPSection> SKPDiff::addSection(const nlohmann::json& record) {
    auto section = SKPSection::withData(record);
    if (section) {
        kitSections.push_back(*section);
    }
    return section;
}

void SKPDiff::addSections(const nlohmann::json& reply) {
    if (!reply.is_object()) {
        return;
    }
    const auto sections = reply.find("sections");
    if (sections == reply.end() || !sections->is_array()) {
        return;
    }
    // Records without a usable section are passed over and the rest still added; a section named
    // twice is added twice.
    for (const auto& section : *sections) {
        addSection(section);
    }
}

// The lists are copies that share their objects, so later changes to the members' order or length
// do not show in them.
std::vector<SyncObjectList> SKPDiff::sections() const {
    std::vector<SyncObjectList> lists;
    if (!inserted.empty()) {
        lists.push_back(inserted);
    }
    if (!updated.empty()) {
        lists.push_back(updated);
    }
    return lists;
}

std::string SKPDiff::description() const {
    return "Diff -- sections: " + std::to_string(kitSections.size()) +
           "\n inserted: " + std::to_string(inserted.size()) + " \nupdated:" + std::to_string(updated.size()) +
           " \nrevert: " + std::to_string(revert.size()) + " \nup to date: " + std::to_string(upToDate.size());
}

}  // namespace skp
