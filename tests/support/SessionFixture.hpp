// A signed-in session over a fresh store in a temporary folder, made current for one
// test and closed after it, with helpers that make a row in one line.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Store/Model.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {

class SessionFixture : public testing::Test {
protected:
    // The session's store uses `model` (the current data model by default).
    explicit SessionFixture(std::shared_ptr<const Model> model = nullptr);
    ~SessionFixture() override;

    ObjectContext& main() { return *session->mainMOC(); }
    ObjectContext& background() { return *session->backgroundMOC(); }

    // A new object of `entity` in `context` with `values` set.
    static std::shared_ptr<ManagedObject> insert(ObjectContext& context, const std::string& entity,
                                                 const std::vector<std::pair<std::string, Value>>& values);

    TempDir folder;
    std::shared_ptr<ManagedObjectContext> stack;
    std::shared_ptr<Session> session;
};

}  // namespace plimo::test
