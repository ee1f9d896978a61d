#include "tests/support/BusListener.hpp"

#include <condition_variable>
#include <mutex>

#include <sdbus-c++/sdbus-c++.h>

#include "Platform/Notify/DistributedNotificationCenter.hpp"

namespace plimo::test {

struct BusListener::State {
    std::unique_ptr<sdbus::IConnection> connection;
    sdbus::Slot match;
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> messages;
};

BusListener::BusListener() : state_(std::make_unique<State>()) {
    try {
        state_->connection = sdbus::createSessionBusConnection();
        State* state = state_.get();
        state_->match = state_->connection->addMatch(
            std::string("type='signal',interface='") + DistributedNotificationCenter::kInterface + "',path='" +
                DistributedNotificationCenter::kObjectPath + "'",
            [state](sdbus::Message& message) {
                std::string object;
                message >> object;
                {
                    const std::lock_guard lock(state->mutex);
                    state->messages.push_back(message.getMemberName() + " " + object);
                }
                state->arrived.notify_all();
            });
        state_->connection->enterEventLoopAsync();
    } catch (const sdbus::Error&) {
        state_->connection.reset();
    }
}

BusListener::~BusListener() {
    if (state_->connection) {
        state_->connection->leaveEventLoop();
    }
}

bool BusListener::available() const { return state_->connection != nullptr; }

std::vector<std::string> BusListener::received(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(state_->mutex);
    state_->arrived.wait_for(lock, timeout, [&] { return state_->messages.size() >= count; });
    return state_->messages;
}

}  // namespace plimo::test
