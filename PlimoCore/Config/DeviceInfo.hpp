// Facts about the machine that requests and reports carry.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace plimo {

class DeviceInfo {
public:
    DeviceInfo() = delete;

    // "Linux", a space, then the distribution's NAME and VERSION_ID from os-release
    // ("Linux Debian GNU/Linux 12"); just "Linux" when neither can be read. Read
    // once from /etc/os-release (else /usr/lib/os-release) and kept.
    static const std::string& platformDescription();

    // The description that `osReleaseText` (the contents of an os-release file)
    // gives; control characters are dropped so the text is safe in a header.
    static std::string platformDescription(std::string_view osReleaseText);
};

}  // namespace plimo
