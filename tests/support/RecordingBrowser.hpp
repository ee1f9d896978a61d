// A browser that keeps the addresses it is asked to open and answers as the test
// says, installed for the lifetime of the object (the opener it replaced comes back
// afterwards). Any thread may open through it while a test reads it.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "PlimoCore/Utilities/Browser.hpp"

namespace plimo::test {

class RecordingBrowser {
public:
    RecordingBrowser()
        : state_(std::make_shared<State>()), previous_(Browser::setOpener([state = state_](const std::string& url) {
              const std::lock_guard lock(state->mutex);
              state->opened.push_back(url);
              return state->accepts;
          })) {}
    ~RecordingBrowser() { Browser::setOpener(previous_); }
    RecordingBrowser(const RecordingBrowser&) = delete;
    RecordingBrowser& operator=(const RecordingBrowser&) = delete;

    // What the browser answers from now on (true at first).
    void setAccepts(bool accepts) {
        const std::lock_guard lock(state_->mutex);
        state_->accepts = accepts;
    }
    std::vector<std::string> opened() const {
        const std::lock_guard lock(state_->mutex);
        return state_->opened;
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<std::string> opened;
        bool accepts = true;
    };
    std::shared_ptr<State> state_;
    Browser::Opener previous_;
};

}  // namespace plimo::test
