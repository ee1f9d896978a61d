// The settings that point this process's client at a stand-in cloud service: its
// consumer credentials, and the "local" service environment at its address. A
// Config installed afterwards uses them. Header-only, so the benchmarks use it
// without the test support library.
#pragma once

#include <memory>
#include <string>

#include "Platform/Defaults/UserDefaults.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "tests/support/cloud/CloudStandIn.hpp"

namespace plimo::test {

// The same for a stand-in at `baseURL` ("http://127.0.0.1:<port>"), as a child
// process that did not start it knows it.
inline void pointSettingsAtStandIn(const std::string& baseURL) {
    const std::shared_ptr<UserDefaults> settings = Config::settings();
    settings->set("oauth-consumer-key", CloudStandIn::kConsumerKey);
    settings->set("oauth-consumer-secret", CloudStandIn::kConsumerSecret);
    settings->set("service-local-api", baseURL);
    settings->set("service-local-www", baseURL);
}

inline void pointSettingsAtStandIn(const CloudStandIn& cloud) { pointSettingsAtStandIn(cloud.baseURL()); }

}  // namespace plimo::test
