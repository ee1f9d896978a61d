// The settings that point this process's client at a stand-in cloud service: its
// consumer credentials, and the "local" service environment at its address. A
// Config installed afterwards uses them. Header-only, so the benchmarks use it
// without the test support library.
#pragma once

#include <memory>

#include "Platform/Defaults/UserDefaults.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "tests/support/cloud/CloudStandIn.hpp"

namespace plimo::test {

inline void pointSettingsAtStandIn(const CloudStandIn& cloud) {
    const std::shared_ptr<UserDefaults> settings = Config::settings();
    settings->set("oauth-consumer-key", CloudStandIn::kConsumerKey);
    settings->set("oauth-consumer-secret", CloudStandIn::kConsumerSecret);
    settings->set("service-local-api", cloud.baseURL());
    settings->set("service-local-www", cloud.baseURL());
}

}  // namespace plimo::test
