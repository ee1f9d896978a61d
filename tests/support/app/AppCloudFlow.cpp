#include "tests/support/app/AppCloudFlow.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include <filesystem>
#include <system_error>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "PlimoApp/UI/Dashboard/NavPoint.hpp"
#include "tests/support/ClosedPort.hpp"
#include "tests/support/StandInSettings.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app::testing {

void AppCloudFlow::SetUp() {
    configureCloud();
    cloud_.start();
    test::pointSettingsAtStandIn(cloud_);
    Config::settings()->set("localapi-port", test::closedPort());
    if (options_.signedInDemoUser) {
        demoUserID_ = cloud_.addUser(kDemoEmail, kDemoPassword, "Ada");
        demo_ = cloud_.seedDemo(kDemoEmail);
    }
    seedCloud();
    delegate_ = std::make_unique<AppDelegate>(AppDelegate::Options{.useInstanceBus = false});
    ASSERT_FALSE(delegate_->launch({QStringLiteral("Plimo")}).has_value());
    if (options_.signedInDemoUser) {
        logInAndSync(QString::fromLatin1(kDemoEmail), QString::fromLatin1(kDemoPassword));
    }
}

void AppCloudFlow::TearDown() {
    Session::logOut();
    delegate_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    cloud_.stop();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(Config::current()->contentDirectory(), ignored)) {
        if (entry.path().filename().string().starts_with("user_")) {
            std::filesystem::remove(entry.path(), ignored);
        }
    }
}

void AppCloudFlow::logIn(const QString& email, const QString& password) {
    ASSERT_NE(login(), nullptr);
    QTest::keyClicks(login()->emailField(), email);
    QTest::keyClicks(login()->passwordField(), password);
    QTest::mouseClick(login()->submitButton(), Qt::LeftButton);
}

void AppCloudFlow::logInAndSync(const QString& email, const QString& password) {
    logIn(email, password);
    ASSERT_TRUE(waitFor([&] { return dashboard() != nullptr && dashboard()->scope() != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return !dashboard()->session()->isSyncing(); }));
}

KitController* AppCloudFlow::openKit(const std::string& kitID, const std::string& spaceID) {
    std::shared_ptr<ScopeKit> kit;
    if (!waitFor([&] {
            kit = ScopeKit::fetch(kitID, spaceID);
            return kit != nullptr;
        })) {
        return nullptr;
    }
    return qobject_cast<KitController*>(dashboard()->navigate(NavPoint::kit(kit)));
}

bool AppCloudFlow::waitFor(const std::function<bool()>& condition) {
    return waitRunningDueTimers(condition, kFlowDeadlineMilliseconds);
}

bool AppCloudFlow::waitAnimating(const std::function<bool()>& condition) {
    return waitRunningDueTimers(
        [&] {
            testClock().advance(AnimationEngine::kFrameInterval);
            return condition();
        },
        kFlowDeadlineMilliseconds);
}

}  // namespace plimo::app::testing
