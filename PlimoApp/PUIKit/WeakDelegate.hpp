// A delegate held weakly: an object of a QObject class that implements
// `Interface`. Once the object is destroyed, get() answers null, so a view never
// calls a destroyed delegate. GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>

namespace plimo::app {

template <typename Interface>
class WeakDelegate {
public:
    template <typename Delegate>
    void set(Delegate* delegate) {
        object_ = delegate;
        delegate_ = delegate;
    }
    void clear() {
        object_ = nullptr;
        delegate_ = nullptr;
    }
    Interface* get() const { return object_ ? delegate_ : nullptr; }

private:
    QPointer<QObject> object_;
    Interface* delegate_ = nullptr;
};

}  // namespace plimo::app
