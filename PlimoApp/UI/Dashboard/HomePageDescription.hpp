// The description of a page nested in a space's home: the space and the reuse
// identifier of its kits page ("AllKitsController") or members page
// ("MembersController"). GUI thread only.
#pragma once

#include <memory>

#include "PlimoApp/PUIKit/PageDescription.hpp"

namespace plimo {
class Scope;
}

namespace plimo::app {

class HomePageDescription : public PageDescription {
public:
    static inline const ReuseIdentifier kAllKits{QStringLiteral("AllKitsController")};
    static inline const ReuseIdentifier kMembers{QStringLiteral("MembersController")};

    static std::shared_ptr<HomePageDescription> make(std::shared_ptr<Scope> scope, ReuseIdentifier reuse);

    const std::shared_ptr<Scope>& scope() const { return scope_; }

private:
    HomePageDescription(std::shared_ptr<Scope> scope, ReuseIdentifier reuse);
    std::shared_ptr<Scope> scope_;
};

}  // namespace plimo::app
