/*
 * Maps each onboarding step to its picture name and its title. The switches have no default, so a
 * compiler that warns about unhandled enumerators points here when a step is added.
 */
#include "PlimoApp/UI/Cells/WelcomeStep.hpp"

namespace plimo::app {

QString welcomeImageName(WelcomeStep step) {
    switch (step) {
    case WelcomeStep::welcome: return QStringLiteral("welcome_hello");
    case WelcomeStep::build: return QStringLiteral("welcome_build");
    case WelcomeStep::share: return QStringLiteral("welcome_share");
    case WelcomeStep::use: return QStringLiteral("welcome_use");
    case WelcomeStep::sketch: return QStringLiteral("welcome_sketch");
    }
    // Reached only by a value outside the enumerators, such as one from a cast.
    return {};
}

std::optional<QString> welcomeTitle(WelcomeStep step) {
    switch (step) {
    // None rather than an empty string, since WelcomeCell hides its title field only for none.
    case WelcomeStep::welcome: return std::nullopt;
    case WelcomeStep::build: return QStringLiteral("Assemble your design language and give it meaning");
    case WelcomeStep::share: return QStringLiteral("Share your design language to empower creation");
    case WelcomeStep::use: return QStringLiteral("Use your design language and automate consistency");
    case WelcomeStep::sketch: return QStringLiteral("Manage your Sketch design system with our plugin");
    }
    return std::nullopt;
}

}  // namespace plimo::app
