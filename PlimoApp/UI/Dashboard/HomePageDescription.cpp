/*
 * Creates the descriptions of a home's nested pages, calling new inside make because
 * std::make_shared cannot reach the private constructor.
 */
#include "PlimoApp/UI/Dashboard/HomePageDescription.hpp"

namespace plimo::app {

HomePageDescription::HomePageDescription(std::shared_ptr<Scope> scope, ReuseIdentifier reuse)
    : PageDescription(std::move(reuse)), scope_(std::move(scope)) {}

std::shared_ptr<HomePageDescription> HomePageDescription::make(std::shared_ptr<Scope> scope, ReuseIdentifier reuse) {
    return std::shared_ptr<HomePageDescription>(new HomePageDescription(std::move(scope), std::move(reuse)));
}

}  // namespace plimo::app
