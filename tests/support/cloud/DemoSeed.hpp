// The demo content that a fresh user of the stand-in sees: a space "Demo" shared
// with a teammate, holding two kits. "Brand Basics" has a released version 1 beside
// its draft (which has moved on since); "Icons" has only its draft. Between them
// they hold sections, headings, an inline note and an item of every asset type,
// each file small and valid for its type.
#pragma once

#include <optional>
#include <string>

#include "tests/support/cloud/CloudSyncData.hpp"

namespace plimo::test {

struct DemoContent {
    std::string spaceID;
    CloudPerson teammate;
    std::string brandKitID;  // versions 0 and 1
    std::string iconsKitID;  // version 0
};

// The family and PostScript name of the font of the demo's text style "Body".
inline constexpr const char* kDemoFontFamily = "Plimo Brand";
inline constexpr const char* kDemoFontName = "PlimoBrand";
// That font's file: DejaVu Sans renamed; none without fonts-dejavu-core.
std::optional<std::string> demoFontBytes();

// Seeds the demo for `user` into `data`. With the address of the service that
// serves `data`, the demo space's picture is that service's kDemoAvatarPath.
DemoContent seedDemo(CloudSyncData& data, const CloudPerson& user, const std::string& serviceAddress = {});

// Where the stand-in serves the demo space's picture (a PNG).
inline constexpr const char* kDemoAvatarPath = "/media/avatars/demo.png";
// That picture's bytes.
std::string demoAvatarBytes();
// Adds to the demo space a kit obtained from the kit store, "Store Icons", which
// `user` may manage (so it can be removed from the space); returns its id.
std::string addDemoStoreKit(CloudSyncData& data, const DemoContent& demo, const CloudPerson& user);

}  // namespace plimo::test
