// An image source that holds every request; the test answers them in any order.
#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "PlimoApp/PUIKit/ImageLoading.hpp"

namespace plimo::app::testing {

class HeldImages final : public ImageLoading {
public:
    struct Request {
        QString url;
        Completion completion;
    };
    void loadImage(const QString& url, Progress, Completion completion) override {
        requests.push_back({url, std::move(completion)});
    }
    std::vector<Request> requests;
};

}  // namespace plimo::app::testing
