// The watch a cell keeps on the catalog object it shows: the store's notice may come
// from any thread, so the cell's handler runs on the main thread, and only while the
// cell still exists. The handler gets the changed object's address to compare with
// what the cell shows now (a recycled cell may show another object by then); it
// must not dereference it. The object holds the watch weakly: dropping the watch's
// last owner ends the watching.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <utility>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/ObservableManagedObject.hpp"

namespace plimo::app {

class CellObjectWatch : public ManagedObjectObserver {
public:
    using Handler = std::function<void(const ObservableManagedObject* changed)>;

    CellObjectWatch(QObject* cell, Handler handler) : cell_(cell), handler_(std::move(handler)) {}

    void observedObject(ObservableManagedObject& object, const ChangedValues&) override {
        const ObservableManagedObject* changed = &object;
        runMain([cell = cell_, handler = handler_, changed] {
            if (cell != nullptr) {
                handler(changed);
            }
        });
    }

private:
    QPointer<QObject> cell_;
    Handler handler_;
};

}  // namespace plimo::app
