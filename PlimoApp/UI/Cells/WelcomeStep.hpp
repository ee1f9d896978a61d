// The steps of the onboarding screen, in the order they show, with the picture
// and the title each step shows (the greeting has no title). Values; any thread.
#pragma once

#include <QString>
#include <optional>

namespace plimo::app {

enum class WelcomeStep { welcome, build, share, use, sketch };

// The name of the step's picture among the application's images.
QString welcomeImageName(WelcomeStep step);
// The title under the picture; none for the greeting.
std::optional<QString> welcomeTitle(WelcomeStep step);

}  // namespace plimo::app
