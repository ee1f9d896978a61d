/*
 * Collects matching session-bus signals on an event-loop thread and hands the test those its own
 * process sent. The handler appends each signal to a list under a mutex and wakes the reader,
 * which copies new entries out and then asks the bus, over a second connection, for each sender's
 * process ID. If setting up the bus fails, the connection is dropped and nothing is collected.
 */
#include "tests/support/BusListener.hpp"

#include <unistd.h>

#include <condition_variable>
#include <map>
#include <mutex>

#include <sdbus-c++/sdbus-c++.h>

#include "Platform/Notify/DistributedNotificationCenter.hpp"

namespace plimo::test {

namespace {

struct Received {
    std::string sender;  // the posting connection's unique name
    std::string text;
};

}  // namespace

struct BusListener::State {
    std::unique_ptr<sdbus::IConnection> connection;
    sdbus::Slot match;
    std::unique_ptr<sdbus::IProxy> bus;  // asks the bus which process a sender is
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Received> messages;
    std::map<std::string, bool> ownSenders;  // test thread only

    // A sender that has left the bus cannot be this process, which is still here.
    bool isOwn(const std::string& sender) {
        // Each sender is looked up once; the answer stays valid because the bus does not give a
        // unique name to a second connection.
        const auto known = ownSenders.find(sender);
        if (known != ownSenders.end()) {
            return known->second;
        }
        // Stays false when the call throws, and that false is cached too.
        bool own = false;
        try {
            std::uint32_t pid = 0;
            bus->callMethod("GetConnectionUnixProcessID")
                .onInterface("org.freedesktop.DBus")
                .withArguments(sender)
                .storeResultsTo(pid);
            own = pid == static_cast<std::uint32_t>(::getpid());
        } catch (const sdbus::Error&) {
        }
        return ownSenders.emplace(sender, own).first->second;
    }
};

BusListener::BusListener() : state_(std::make_unique<State>()) {
    try {
        state_->connection = sdbus::createSessionBusConnection();
        state_->bus =
            sdbus::createProxy(sdbus::createSessionBusConnection(), "org.freedesktop.DBus", "/org/freedesktop/DBus");
        // The handler keeps a plain pointer, so State must outlive the event loop.
        State* state = state_.get();
        state_->match = state_->connection->addMatch(
            std::string("type='signal',interface='") + DistributedNotificationCenter::kInterface + "',path='" +
                DistributedNotificationCenter::kObjectPath + "'",
            [state](sdbus::Message& message) {
                std::string object;
                message >> object;
                {
                    const std::lock_guard lock(state->mutex);
                    state->messages.push_back({message.getSender(), message.getMemberName() + " " + object});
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
        // Stops the loop before State goes: members die in reverse order, so the list and mutex
        // would vanish while the connection could still deliver signals.
        state_->connection->leaveEventLoop();
    }
}

bool BusListener::available() const { return state_->connection != nullptr; }

std::vector<std::string> BusListener::received(std::size_t count, std::chrono::milliseconds timeout) {
    // One deadline covers all rounds, so signals from other processes cannot prolong the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<std::string> own;
    // Every call starts again from the first message: after two own posts, received(3) waits for
    // one more and returns all three.
    std::size_t seen = 0;
    while (true) {
        std::vector<Received> fresh;
        {
            std::unique_lock lock(state_->mutex);
            state_->arrived.wait_until(lock, deadline, [&] { return state_->messages.size() > seen; });
            fresh.assign(state_->messages.begin() + static_cast<std::ptrdiff_t>(seen), state_->messages.end());
            seen = state_->messages.size();
        }
        // The bus is asked outside the lock, so the event loop can go on receiving.
        for (const Received& message : fresh) {
            if (state_->isOwn(message.sender)) {
                own.push_back(message.text);
            }
        }
        if (own.size() >= count || std::chrono::steady_clock::now() >= deadline) {
            return own;
        }
    }
}

}  // namespace plimo::test
