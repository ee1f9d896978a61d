/*
 * Keeps the list of screen cases and builds what they draw on: a configuration, a session with an
 * in-memory store, model objects and plain-coloured pictures. Registrars append to the list while
 * the program's statics are set up. makeScreensSession() sees to the configuration before it
 * builds anything else; the space and the kit go into whatever context the caller passes.
 */
#include "tools/screens/ScreenCase.hpp"

#include <QColor>
#include <QImage>

#include <optional>

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Shell/VQWindow.hpp"

namespace plimo::app::screens {

std::vector<ScreenCase>& registeredCases() {
    // Built on the first call, so registrars in other source files can add cases during static
    // initialisation, whatever order the files come in.
    static std::vector<ScreenCase> cases;
    return cases;
}

ScreenCaseRegistrar::ScreenCaseRegistrar(std::vector<ScreenCase> cases) {
    for (auto& screenCase : cases) {
        registeredCases().push_back(std::move(screenCase));
    }
}

void ensureScreensConfig() {
    // A configuration already installed stays as it is, so the call that each makeScreensSession()
    // makes changes nothing after the first.
    if (!Config::currentIfInstalled()) {
        Config::setup(Config::make(
            Config::Flavour::release, Config::Service::local(),
            Config::Host::fromInfo(
                {{"name", "Plimo"}, {"identifier", "com.plimoapp.Plimo"}, {"version", "2.1"}, {"build", "345"}})));
    }
}

// Only the width shrinks; the navigator takes nothing off the height.
QSize smallestWindowPageSize() { return VQWindow::kMinimumSize - QSize(DashboardController::kNavigatorWidth, 0); }

std::shared_ptr<Session> makeScreensSession() {
    ensureScreensConfig();
    auto stack = ManagedObjectContext::make({}, ManagedObjectContext::StoreType::inMemory, currentModel());
    auto session = std::make_shared<Session>("42", std::nullopt, stack);
    Session::setCurrent(session);
    session->setSyncEnabled(false);
    return session;
}

void ColouredImages::loadImage(const QString& url, Progress, Completion completion) {
    QImage image(size_, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(url.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0)));
    completion(ImageResult::success(image));
}

std::shared_ptr<Scope> makeScreensSpace(ObjectContext& context, const std::string& id, const std::string& name) {
    auto space = context.insertNewObject<Scope>(std::string(Scope::entityName));
    space->setId(id);
    space->setUuid(id);
    space->setName(name);
    space->setStatus("active");
    space->setAccessStatus("active");
    space->setAccessRole("admin");
    return space;
}

std::shared_ptr<ScopeKit> makeScreensKit(ObjectContext& context, const std::shared_ptr<Scope>& space,
                                         const std::string& id, const std::string& name) {
    auto kit = context.insertNewObject<ScopeKit>(std::string(ScopeKit::entityName));
    kit->setKitID(id);
    kit->setName(name);
    kit->setScope(space);
    kit->setStatus("active");
    kit->setAccessStatus("active");
    kit->setAccessRole("admin");
    return kit;
}

}  // namespace plimo::app::screens
