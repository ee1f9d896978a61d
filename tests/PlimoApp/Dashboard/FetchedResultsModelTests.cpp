// The live list model: rows follow the store through inserts, removals and moves
// (never a reset), new rows are named in the change batch, and saves of the
// background context bring their rows.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "Platform/Store/Predicate.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoApp/PUIKit/FetchedResultsModel.hpp"
#include "tests/support/SpaceKitFixture.hpp"

namespace plimo::app {
namespace {

constexpr int kFetchedResultsDeadline = 30'000;

class FetchedResults : public test::SpaceKitFixture {
protected:
    FetchRequest activeByName() const {
        FetchRequest request(std::string(Scope::entityName), equal("status", "active"));
        request.sortDescriptors = {{"name", true}};
        return request;
    }

    static std::vector<std::string> names(const FetchedResultsModel& model) {
        std::vector<std::string> shown;
        for (const auto& object : model.objects()) {
            shown.push_back(std::dynamic_pointer_cast<Scope>(object)->name());
        }
        return shown;
    }

    std::shared_ptr<Scope> named(const std::string& id, const std::string& name) {
        auto made = space(id);
        made->setName(name);
        return made;
    }
};

TEST_F(FetchedResults, RowsFollowTheContextWithoutAReset) {
    auto b = named("S2", "B");
    auto d = named("S4", "D");
    FetchedResultsModel model(*session, activeByName());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &FetchedResultsModel::objectInserted);
    QSignalSpy batches(&model, &FetchedResultsModel::didChangeContent);
    EXPECT_EQ(names(model), (std::vector<std::string>{"B", "D"}));

    // One turn of the event loop: an insert, a rename that moves a row, a removal.
    named("S3", "C");
    named("S1", "A");
    d->setName("0 D");
    b->setStatus("deleted");
    ASSERT_TRUE(QTest::qWaitFor([&] { return batches.count() == 1; }, kFetchedResultsDeadline));
    EXPECT_EQ(names(model), (std::vector<std::string>{"0 D", "A", "C"}));
    EXPECT_EQ(resets.count(), 0);
    std::vector<int> insertedRows;
    for (const QList<QVariant>& call : inserted) {
        insertedRows.push_back(call.at(0).toInt());
    }
    EXPECT_EQ(insertedRows, (std::vector<int>{1, 2}));

    // Saving gives the new rows permanent IDs: the same objects, so nothing changes.
    main().save();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(batches.count(), 1);
    EXPECT_EQ(model.row(*d), 0);
}

TEST_F(FetchedResults, BackgroundSavesBringTheirRows) {
    named("S1", "A");
    main().save();
    FetchedResultsModel model(*session, activeByName());
    QSignalSpy inserted(&model, &FetchedResultsModel::objectInserted);
    background().performAndWait([&] {
        auto made = background().insertNewObject<Scope>(Scope::entityName);
        made->setId("S2");
        made->setUuid("S2");
        made->setName("B");
        made->setStatus("active");
        made->setAccessStatus("active");
        background().save();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.rowCount() == 2; }, kFetchedResultsDeadline));
    EXPECT_EQ(names(model), (std::vector<std::string>{"A", "B"}));
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.front().at(0).toInt(), 1);
}

}  // namespace
}  // namespace plimo::app
