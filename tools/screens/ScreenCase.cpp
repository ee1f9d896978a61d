#include "tools/screens/ScreenCase.hpp"

namespace plimo::app::screens {

std::vector<ScreenCase>& registeredCases() {
    static std::vector<ScreenCase> cases;
    return cases;
}

ScreenCaseRegistrar::ScreenCaseRegistrar(std::vector<ScreenCase> cases) {
    for (auto& screenCase : cases) {
        registeredCases().push_back(std::move(screenCase));
    }
}

}  // namespace plimo::app::screens
