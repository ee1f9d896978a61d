// A process-wide object that is never destroyed.
//
// Code that runs during static destruction (a logger flushing, a late timer, a
// thread still logging while the program exits) still finds the object whole.
// Construction follows the usual rules of the static that holds it; get() may be
// called from any thread once it is constructed.
#pragma once

#include <new>
#include <utility>

namespace plimo {

template <typename T>
class NoDestructor {
public:
    template <typename... Args>
    explicit NoDestructor(Args&&... args) {
        new (storage_) T(std::forward<Args>(args)...);
    }
    NoDestructor(const NoDestructor&) = delete;
    NoDestructor& operator=(const NoDestructor&) = delete;

    T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }
    T* operator->() { return &get(); }
    T& operator*() { return get(); }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace plimo
