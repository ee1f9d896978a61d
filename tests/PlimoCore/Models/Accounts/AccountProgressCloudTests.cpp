// Reporting app progress to the stand-in cloud service, signed as the session's user.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "PlimoCore/Models/Accounts/Account.hpp"
#include "tests/support/CloudFixture.hpp"
#include "tests/support/RecordingDestination.hpp"
#include "tests/support/SessionFixture.hpp"

namespace plimo::test {
namespace {

// Tests count reports that got through by this exact text: successLines compares whole messages,
// so a changed wording in the logged line makes every wait on it run out.
constexpr const char* kSuccessLine = "Successfully update users app progress";

class AccountProgressCloudTest : public SessionFixture {
protected:
    // The recording destination is added first so that later log lines reach it. The login answer
    // then supplies the id, email and token for a second session over the fixture's store, which
    // becomes the current one. A failed login leaves signedIn null, which is why each test asserts
    // it before use.
    AccountProgressCloudTest() {
        Logger::addDestination(logged);
        const std::shared_ptr<Session> login = cloud.login(kEmail);
        if (!login) {
            return;
        }
        // The signed-in user's session over the fixture's store.
        signedIn = std::make_shared<Session>(login->accountID(), login->email(), stack);
        signedIn->setAccessToken(login->accessToken());
        Session::setCurrent(signedIn);
        // Drops the requests recorded during login, so the counts in the tests start from zero.
        cloud.cloud().clearRecord();
    }

    std::shared_ptr<Account> account(const std::string& id) {
        return Account::insertOrUpdate({{"id", id}, {"name", "Ann"}}, &main());
    }

    std::size_t progressPosts() { return cloud.cloud().requests("POST", "/v4/me").size(); }
    std::size_t successLines() {
        const auto messages = logged->messages();
        return static_cast<std::size_t>(std::count(messages.begin(), messages.end(), kSuccessLine));
    }
    nlohmann::json storedProgress() { return cloud.cloud().user(kEmail)->progress; }

    // Waits, boundedly, for `condition`; the answer arrives on the transport's queue.
    static bool eventually(const std::function<bool()>& condition) {
        // The steady clock keeps the 20 second limit independent of changes to the system time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    static constexpr const char* kEmail = "ann@example.com";
    LoggerReset loggerReset;
    std::shared_ptr<RecordingDestination> logged = std::make_shared<RecordingDestination>();
    CloudFixture cloud;
    std::shared_ptr<Session> signedIn;
};

TEST_F(AccountProgressCloudTest, NewStepsAreSentAsTheWholeListOnce) {
    ASSERT_NE(signedIn, nullptr);
    auto me = account(signedIn->accountID());
    // The same step given twice in one call must end up as one entry, "app_login", in one request.
    me->addProgress({AppProgress::AppLogin, AppProgress::AppLogin});
    ASSERT_TRUE(eventually([&] { return successLines() == 1; }));
    EXPECT_EQ(storedProgress(), "app_login");
    ASSERT_EQ(progressPosts(), 1U);
    EXPECT_EQ(cloud.cloud().requests("POST", "/v4/me")[0].json, nlohmann::json({{"progress", "app_login"}}));
    EXPECT_TRUE(cloud.cloud().requests("POST", "/v4/me")[0].userID.has_value());  // the signature checked out

    // This call leaves no event to wait for. The check comes after the next step's success line:
    // two posts in total mean this one sent none.
    me->addProgress({AppProgress::AppLogin});  // nothing new: no request
    me->addProgress({AppProgress::OnboardV1});
    ASSERT_TRUE(eventually([&] { return successLines() == 2; }));
    EXPECT_EQ(progressPosts(), 2U);
    EXPECT_EQ(storedProgress(), "app_login,onboard_v1");
}

TEST_F(AccountProgressCloudTest, AFailedReportKeepsTheStepsAndGoesWithTheNextOne) {
    ASSERT_NE(signedIn, nullptr);
    // The fault has to hit only the first post, because the second one below must succeed.
    cloud.cloud().injectFault("POST", "/v4/me", CloudStandIn::errorEnvelope(99, "Try later"));
    auto me = account(signedIn->accountID());
    me->addProgress({AppProgress::Download});
    // A refused report writes no success line, so the wait is on the recorded request instead.
    ASSERT_TRUE(eventually([&] { return progressPosts() == 1; }));
    EXPECT_EQ(me->appProgress(), "download");
    // The step is already saved locally although the service refused it, so the next report can
    // carry both.
    EXPECT_FALSE(main().hasChanges());

    me->addProgress({AppProgress::ExampleKit});
    ASSERT_TRUE(eventually([&] { return successLines() == 1; }));
    EXPECT_EQ(storedProgress(), "download,example_kit");
    EXPECT_EQ(successLines(), 1U);  // the refused report logged nothing
}

TEST_F(AccountProgressCloudTest, AnotherMembersStepsAreNeverReportedAsTheUsers) {
    ASSERT_NE(signedIn, nullptr);
    auto other = account("999");
    other->addProgress({AppProgress::CreatedInApp});
    EXPECT_EQ(other->appProgress(), "created_in_app");

    // The user's own step gives the test something to wait for. One post in total then shows that
    // account 999 sent nothing, though its step was stored locally.
    account(signedIn->accountID())->addProgress({AppProgress::Download});
    ASSERT_TRUE(eventually([&] { return successLines() == 1; }));
    EXPECT_EQ(progressPosts(), 1U);
    EXPECT_EQ(storedProgress(), "download");
}

}  // namespace
}  // namespace plimo::test
