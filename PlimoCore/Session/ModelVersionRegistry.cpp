/*
 * Keeps the known data model versions under a lock, unique by name and by number, and hands them
 * out as a sorted copy. The order comes from the digits in a version's name, not from its version
 * field.
 */
#include "PlimoCore/Session/ModelVersionRegistry.hpp"

#include <algorithm>

#include "Platform/Diagnostics/Fatal.hpp"

#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Utilities/NumberParsing.hpp"

namespace plimo {
namespace {

// Digits from separate places run together: "V2 Model 10" gives "210".
std::string digitsAndDots(std::string_view name) {
    std::string kept;
    for (const char c : name) {
        if ((c >= '0' && c <= '9') || c == '.') {
            kept.push_back(c);
        }
    }
    return kept;
}

}  // namespace

std::string modelVersionDigits(std::string_view name) {
    const std::string digits = digitsAndDots(name);
    return digits.empty() ? "0" : digits;
}

bool modelVersionPrecedes(std::string_view a, std::string_view b) {
    const std::string left = digitsAndDots(a);
    const std::string right = digitsAndDots(b);
    // Two unnumbered names are equal here (neither precedes the other), which keeps
    // the comparison a strict weak order.
    if (left.empty() || right.empty()) {
        // A name without digits or dots precedes one that has them, even "Model 0".
        return left.empty() && !right.empty();
    }
    // Compared as numbers, so 9 precedes 10; text that parseInteger rejects counts as 0.
    return parseInteger(left).value_or(0) < parseInteger(right).value_or(0);
}

ModelVersionRegistry::ModelVersionRegistry() {
    add({"DataModel " + std::to_string(kCurrentModelVersion), kCurrentModelVersion, [] { return currentModel(); }});
}

void ModelVersionRegistry::add(ModelVersion version) {
    MutexLock lock(mutex_);
    // Dropping the same name first lets a version be registered again under its own number; the
    // scan below then objects only to a different name holding it.
    std::erase_if(versions_, [&](const ModelVersion& known) { return known.name == version.name; });
    for (const ModelVersion& known : versions_) {
        if (known.version == version.version) {
            fatal("Model version " + std::to_string(version.version) + " registered twice: \"" + known.name +
                  "\" and \"" + version.name + "\"");
        }
    }
    versions_.push_back(std::move(version));
}

void ModelVersionRegistry::remove(const std::string& name) {
    MutexLock lock(mutex_);
    std::erase_if(versions_, [&](const ModelVersion& known) { return known.name == name; });
}

std::vector<ModelVersion> ModelVersionRegistry::versions() const {
    std::vector<ModelVersion> sorted;
    {
        MutexLock lock(mutex_);
        sorted = versions_;
    }
    // Works on the copy, so the lock is already released; versions that compare equal stay in
    // registration order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ModelVersion& a, const ModelVersion& b) { return modelVersionPrecedes(a.name, b.name); });
    return sorted;
}

}  // namespace plimo
