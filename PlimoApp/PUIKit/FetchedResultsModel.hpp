// A list model over the results of one fetch request on a context of the GUI
// thread (the session's main context), kept live: after the context reports changed
// objects, or another context (the background one) saves, it fetches again once per
// turn of the event loop and tells views the difference as row removals,
// insertions and moves, so selection and scrolling survive. It never resets on an
// ordinary change. Rows are matched by object identity, which a save that makes a
// new object's ID permanent does not change.
//
// A batch that changes rows is framed by willChangeContent() and didChangeContent();
// between them objectInserted() names each inserted row (in the new order). Rows
// whose objects changed values get dataChanged().
//
// GUI thread only; the other context's saves may arrive on any thread.
#pragma once

#include <QAbstractListModel>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Store/FetchRequest.hpp"
#include "Platform/Threading/ObserverList.hpp"

namespace plimo {
class ManagedObject;
class ObjectContext;
class Session;
}  // namespace plimo

namespace plimo::app {

class FetchedResultsModel : public QAbstractListModel {
    Q_OBJECT

public:
    // What data() answers for an object and a role; none by default.
    using DataProvider = std::function<QVariant(const ManagedObject&, int role)>;

    // Fetches `request` from `context` at once. Saves of `savesOf` (may be null)
    // bring rows that the context itself does not report. A failed fetch leaves the
    // rows empty and is logged.
    FetchedResultsModel(std::shared_ptr<ObjectContext> context, FetchRequest request,
                        std::shared_ptr<ObjectContext> savesOf = nullptr, QObject* parent = nullptr);
    // Over the session's main context, following its background context's saves.
    FetchedResultsModel(const Session& session, FetchRequest request, QObject* parent = nullptr);
    ~FetchedResultsModel() override;

    void setDataProvider(DataProvider provider) { provider_ = std::move(provider); }
    const FetchRequest& request() const { return request_; }

    const std::vector<std::shared_ptr<ManagedObject>>& objects() const { return objects_; }
    std::shared_ptr<ManagedObject> object(int row) const;
    // The row of `object`, or -1.
    int row(const ManagedObject& object) const;

    // Fetches again now and applies the difference (a pending refetch is dropped).
    void refetch();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

signals:
    void willChangeContent();
    void objectInserted(int row);
    void didChangeContent();

private:
    struct Target;  // what queued refetches reach, only while this model lives

    std::vector<std::shared_ptr<ManagedObject>> fetch() const;
    void apply(std::vector<std::shared_ptr<ManagedObject>> fetched);

    std::shared_ptr<ObjectContext> context_;
    FetchRequest request_;
    DataProvider provider_;
    std::vector<std::shared_ptr<ManagedObject>> objects_;
    std::shared_ptr<Target> target_;
    std::optional<ObservationToken> changes_;
    std::optional<ObservationToken> saves_;
};

}  // namespace plimo::app
