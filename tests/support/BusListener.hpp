// Listens on the session bus for the notifications the application posts, so a
// test can say which arrived, in order. Only this process's posts count: test
// programs run side by side on one bus, and another program's server starting or
// stopping must not show up here. Needs the private bus that scripts/with-services
// starts; without one, available() is false and the test skips its bus checks.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace plimo::test {

class BusListener {
public:
    BusListener();  // starts listening before it returns
    ~BusListener();
    BusListener(const BusListener&) = delete;
    BusListener& operator=(const BusListener&) = delete;

    bool available() const;

    // One received notification: "<member> <object>" ("DidInstallPlugin com.plimoapp.Plimo").
    // Waits up to `timeout` for at least `count` of them from this process, then
    // returns all of those so far.
    std::vector<std::string> received(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace plimo::test
