// Facts about the machine that requests and reports carry. Any thread; nothing
// here keeps state that changes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plimo {

class DeviceInfo {
public:
    DeviceInfo() = delete;

    static constexpr std::string_view osName = "Linux";

    // The kernel's release from uname() as major, minor and patch numbers joined by
    // "." and always three parts ("6.1.0" for "6.1.0-13-amd64"). Read once and kept.
    static const std::string& osVersion();
    // The version that `release` (a kernel release text) gives: the leading numbers
    // before any other character, missing parts as 0 ("5.10" gives "5.10.0", "" gives
    // "0.0.0").
    static std::string osVersion(std::string_view release);

    // The machine's model from the firmware (DMI product name in sysfs), or none when
    // the file is missing or is not UTF-8 text. Nothing calls it yet.
    static std::optional<std::string> modelIdentifier();
    // The model that the product-name file's `bytes` give: the final line feed
    // dropped and every NUL, backslash and slash removed; none when not UTF-8.
    static std::optional<std::string> modelIdentifier(std::string_view bytes);

    // What requests send as the platform. On purpose not osName and osVersion: the
    // service is told the distribution, which says more than the kernel's version.
    // "Linux", a space, then the distribution's NAME and VERSION_ID from os-release
    // ("Linux Debian GNU/Linux 12"); just "Linux" when neither can be read. Read
    // once from /etc/os-release (else /usr/lib/os-release) and kept.
    static const std::string& platformDescription();

    // The description that `osReleaseText` (the contents of an os-release file)
    // gives; control characters are dropped so the text is safe in a header.
    static std::string platformDescription(std::string_view osReleaseText);
};

}  // namespace plimo
