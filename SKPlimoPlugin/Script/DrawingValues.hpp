// The values a drawing reads out of a design document's layers and styles: numbers,
// flags, colours and the "{x, y}" points of paths and gradients. Documents are
// outside input, so every reader has a fallback for a value that is missing, of
// another kind or not finite. Pure functions; any thread.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

namespace skp::drawing {

// `object`[`key`] as a finite number; `fallback` otherwise.
inline double number(const nlohmann::json& object, const char* key, double fallback = 0) {
    if (!object.is_object()) {
        return fallback;
    }
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number()) {
        return fallback;
    }
    const double value = found->get<double>();
    return std::isfinite(value) ? value : fallback;
}

// `object`[`key`] as a flag (a boolean, or a number other than 0); `fallback` otherwise.
inline bool flag(const nlohmann::json& object, const char* key, bool fallback) {
    if (!object.is_object()) {
        return fallback;
    }
    const auto found = object.find(key);
    if (found == object.end()) {
        return fallback;
    }
    if (found->is_boolean()) {
        return found->get<bool>();
    }
    return found->is_number() ? found->get<double>() != 0 : fallback;
}

// `object`[`key`] when it is an object (or an array); null otherwise.
inline const nlohmann::json& member(const nlohmann::json& object, const char* key) {
    static const nlohmann::json none;
    if (!object.is_object()) {
        return none;
    }
    const auto found = object.find(key);
    return found != object.end() ? *found : none;
}

// The members of `object`[`key`] when it is an array; an empty array otherwise.
inline const nlohmann::json& list(const nlohmann::json& object, const char* key) {
    static const nlohmann::json empty = nlohmann::json::array();
    const nlohmann::json& found = member(object, key);
    return found.is_array() ? found : empty;
}

struct Colour {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;
};

// A document colour {"red", "green", "blue", "alpha"} (fractions, clamped); `fallback`
// when `value` is no object.
inline Colour colour(const nlohmann::json& value, Colour fallback = {}) {
    if (!value.is_object()) {
        return fallback;
    }
    const auto channel = [&](const char* key, double otherwise) {
        return std::clamp(number(value, key, otherwise), 0.0, 1.0);
    };
    return {channel("red", 0), channel("green", 0), channel("blue", 0), channel("alpha", 1)};
}

struct Point {
    double x = 0;
    double y = 0;
};

// A point written "{x, y}" (as paths and gradients keep them); `fallback` when the
// text says anything else. Read whatever the locale's decimal mark.
inline Point point(const nlohmann::json& value, Point fallback = {}) {
    if (!value.is_string()) {
        return fallback;
    }
    const std::string& text = value.get_ref<const std::string&>();
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    const auto skip = [&](char wanted) {
        while (at != end && (*at == ' ' || *at == wanted)) {
            ++at;
        }
    };
    const auto read = [&](double& out) {
        const auto [next, error] = std::from_chars(at, end, out);
        if (error != std::errc() || !std::isfinite(out)) {
            return false;
        }
        at = next;
        return true;
    };
    Point parsed{};
    skip('{');
    if (!read(parsed.x)) {
        return fallback;
    }
    skip(',');
    if (!read(parsed.y)) {
        return fallback;
    }
    return parsed;
}

}  // namespace skp::drawing
