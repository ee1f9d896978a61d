/*
 * Titles a section's page with the section's display name on each reload, before the base page
 * reloads, and reloads once more ahead of restoring saved state.
 */
#include "PlimoApp/UI/Dashboard/KitSectionController.hpp"

#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"

namespace plimo::app {

std::shared_ptr<KitSectionDescription> KitSectionDescription::make(const std::shared_ptr<Section>& section) {
    return std::shared_ptr<KitSectionDescription>(new KitSectionDescription(section));
}

KitSectionDescription::KitSectionDescription(const std::shared_ptr<Section>& section)
    : PageDescription(kReuse), section_(section) {}

KitSectionController::KitSectionController(QWidget* parent) : ContentPage(parent) {
    setObjectName(QStringLiteral("kitSectionController"));
}

void KitSectionController::reloadData() {
    const auto* description = dynamic_cast<const KitSectionDescription*>(pageDescription().get());
    // The title is empty when the description is of another type or its weakly held section is
    // gone, so an earlier section's name does not stay.
    const std::shared_ptr<Section> section = description != nullptr ? description->section() : nullptr;
    setTitle(section ? toQString(section->displayName()) : QString());
    ContentPage::reloadData();
}

void KitSectionController::restoreState() {
    reloadData();
    ContentPage::restoreState();
}

}  // namespace plimo::app
