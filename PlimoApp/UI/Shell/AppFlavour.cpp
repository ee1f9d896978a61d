/*
 * Turns the flavour fixed at compile time into the strings and choices that depend on it.
 * flavourTraits() holds the one table of per-flavour strings; the feed address and the conflict
 * list are built from it, so a changed entry reaches both. Only buildFlavour() looks at the build
 * macros; the other functions take the flavour as an argument and so answer for any flavour.
 */
#include "PlimoApp/UI/Shell/AppFlavour.hpp"

#include <vector>

namespace plimo::app {

Config::Flavour buildFlavour() {
#if defined(PLIMO_FLAVOUR_ALPHA)
    return Config::Flavour::alpha;
#elif defined(PLIMO_FLAVOUR_BETA)
    return Config::Flavour::beta;
#else
    return Config::Flavour::release;
#endif
}

FlavourTraits flavourTraits(Config::Flavour flavour) {
    switch (flavour) {
    case Config::Flavour::release: return {"com.plimoapp.Plimo", "plimo", "/appcast/"};
    case Config::Flavour::alpha: return {"com.plimoapp.Plimo.alpha", "plimo-alpha", "/appcast/alpha"};
    case Config::Flavour::beta: return {"com.plimoapp.Plimo.beta", "plimo-beta", "/appcast/beta"};
    }
    // Reached only for a value outside the enumerators, which gets the release strings.
    return {"com.plimoapp.Plimo", "plimo", "/appcast/"};
}

std::string updateFeedURL(Config::Flavour flavour, std::string_view wwwURL) {
    // The appended path brings its own leading slash, so "host//" is cut to "host" and beta gives
    // "host/appcast/beta".
    while (wwwURL.ends_with('/')) {
        wwwURL.remove_suffix(1);
    }
    return std::string(wwwURL) + flavourTraits(flavour).appcastPath;
}

std::vector<std::string> conflictingBundleIdentifiers(Config::Flavour flavour) {
    // The alpha build keeps its own library, so it runs beside the others; release
    // and beta share one library and must never write it at the same time.
    if (flavour == Config::Flavour::alpha) {
        return {};
    }
    std::vector<std::string> others;
    for (const Config::Flavour other : {Config::Flavour::alpha, Config::Flavour::release, Config::Flavour::beta}) {
        if (other != flavour) {
            others.push_back(flavourTraits(other).bundleIdentifier);
        }
    }
    return others;
}

std::string chooseServiceName(Config::Flavour flavour, const std::optional<std::string>& debugServiceName,
                              const std::optional<std::string>& serviceSetting) {
    const std::optional<std::string>& chosen = flavour == Config::Flavour::alpha ? debugServiceName : serviceSetting;
    // An unset or unknown name falls to the default; the source that this flavour ignores is not
    // tried instead.
    if (chosen && Config::Service::named(*chosen)) {
        return *chosen;
    }
    return std::string(kDefaultServiceName);
}

}  // namespace plimo::app
