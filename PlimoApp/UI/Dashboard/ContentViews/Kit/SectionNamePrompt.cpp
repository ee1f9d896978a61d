/*
 * Asks for a section name in a modal panel on the current dashboard and passes the trimmed answer
 * to the caller. If there is no dashboard, the function returns without calling the completion.
 */
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/SectionNamePrompt.hpp"

#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Menus/InputModalController.hpp"

namespace plimo::app {

void promptForSectionName(std::function<void(const QString& name)> completion) {
    DashboardController* dashboard = DashboardController::current();
    if (dashboard == nullptr) {
        return;
    }
    auto* prompt = new InputModalController(QStringLiteral("Add a Section"), QStringLiteral("Name"),
                                            QStringLiteral("e.g. Logos, Colors, Icons"), QStringLiteral("Done"));
    // The callback is moved into the lambda, so it stays valid after this function has returned.
    prompt->completion = [completion = std::move(completion)](const QString& name) {
        // A section needs a name: a blank one keeps the panel open.
        if (name.trimmed().isEmpty()) {
            return false;
        }
        // Typing "  Logos " hands over "Logos".
        completion(name.trimmed());
        return true;
    };
    dashboard->presentModal(prompt);
}

}  // namespace plimo::app
