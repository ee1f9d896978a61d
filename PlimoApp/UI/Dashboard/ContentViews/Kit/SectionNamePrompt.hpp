// The one-question panel that asks for a new section's name ("Add a Section", field
// "Name", "Done") over the dashboard. GUI thread only.
#pragma once

#include <QString>
#include <functional>

namespace plimo::app {

// Presents the prompt over the current dashboard; `completion` gets the typed
// name when the user confirms. Without a dashboard nothing is shown.
void promptForSectionName(std::function<void(const QString& name)> completion);

}  // namespace plimo::app
