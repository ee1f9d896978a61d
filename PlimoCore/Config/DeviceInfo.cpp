#include "PlimoCore/Config/DeviceInfo.hpp"

#include <fstream>
#include <map>
#include <sstream>

namespace plimo {
namespace {

// One value of an os-release file: unquoted, or in single or double quotes with
// backslash escapes (the shell-compatible form that file uses).
std::string unquoted(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        const char quote = value.front();
        value = value.substr(1, value.size() - 2);
        std::string result;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (quote == '"' && value[i] == '\\' && i + 1 < value.size()) {
                ++i;
            }
            result += value[i];
        }
        return result;
    }
    return std::string(value);
}

std::string withoutControlCharacters(std::string text) {
    std::erase_if(text, [](unsigned char c) { return c < 0x20 || c == 0x7f; });
    return text;
}

std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

}  // namespace

std::string DeviceInfo::platformDescription(std::string_view osReleaseText) {
    std::map<std::string, std::string, std::less<>> values;
    std::istringstream lines{std::string(osReleaseText)};
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == std::string::npos) {
            continue;
        }
        values[line.substr(0, equals)] = withoutControlCharacters(unquoted(std::string_view(line).substr(equals + 1)));
    }
    std::string description = "Linux";
    for (const char* key : {"NAME", "VERSION_ID"}) {
        if (const auto found = values.find(key); found != values.end() && !found->second.empty()) {
            description += " " + found->second;
        }
    }
    return description;
}

const std::string& DeviceInfo::platformDescription() {
    static const std::string description = [] {
        for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
            const std::string text = readWholeFile(path);
            if (!text.empty()) {
                return platformDescription(text);
            }
        }
        return std::string("Linux");
    }();
    return description;
}

}  // namespace plimo
