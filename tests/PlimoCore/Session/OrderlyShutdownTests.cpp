#include "PlimoCore/Session/OrderlyShutdown.hpp"

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/FetchRequest.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {
namespace {

std::shared_ptr<ManagedObjectContext> openStack(const std::filesystem::path& file) {
    return ManagedObjectContext::make(file, ManagedObjectContext::StoreType::sqlite, currentModel());
}

// As a program's main() would end: a session current, a save just made (its merge
// into the background context still queued), work queued on both contexts. Under
// the address sanitizer any use of a destroyed static at exit fails the exit code.
TEST(OrderlyShutdownDeathTest, AProgramEndingWithASessionOpenExitsCleanlyAndKeepsItsSave) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir folder;
    // The child runs this body again from the start, in a process of its own: it
    // finds the parent's store through the environment, which it inherits.
    constexpr const char* kStoreVariable = "PLIMO_SHUTDOWN_TEST_STORE";
    if (std::getenv(kStoreVariable) == nullptr) {
        ::setenv(kStoreVariable, (folder / "user_42.sqlite").c_str(), 1);
    }
    const std::filesystem::path file = std::getenv(kStoreVariable);
    EXPECT_EXIT(
        {
            {
                const OrderlyShutdown shutdown;
                const auto stack = openStack(file);
                Session::setCurrent(std::make_shared<Session>("42", std::nullopt, stack));
                const auto section = stack->mainContext()->insertNewObject("Section");
                section->setValue("id", Value("S1"));
                stack->mainContext()->save();
                stack->backgroundContext()->perform([stack] { (void)stack->backgroundContext()->hasChanges(); });
                stack->mainContext()->perform([stack] { (void)stack->mainContext()->hasChanges(); });
            }
            std::exit(Session::current() == nullptr ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");

    ::unsetenv(kStoreVariable);
    const auto reopened = openStack(file);
    EXPECT_EQ(reopened->mainContext()->count(FetchRequest{"Section", std::nullopt}), 1u);
}

TEST(OrderlyShutdown, WithoutASessionItOnlyRunsWhatIsQueued) {
    int ran = 0;
    DispatchQueue::main().async([&ran] { ++ran; });
    shutDownSessions();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(Session::current(), nullptr);
}

}  // namespace
}  // namespace plimo::test
