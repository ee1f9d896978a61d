// Feeds arbitrary bytes to the JSON reader, asks every accessor of every value
// in what it reads, and checks that a tree survives a round trip through text.
// Malformed text must end in JSONError and nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "PlimoCore/JSON/CodableJSON.hpp"
#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/JSON/JSONError.hpp"
#include "PlimoCore/JSON/JSONSerialization.hpp"

#include "fuzz/support/Require.hpp"

namespace {

using plimo::fuzz::require;

// Every accessor of every value in the tree; the answers only have to exist.
std::size_t askEverything(const nlohmann::json& value) {
    const plimo::JSON json(value);
    std::size_t answers = json.stringValue().size() + json.string().value_or("").size();
    answers += json.boolValue() ? 1 : 0;
    answers += json.number() ? json.number()->description().size() : 0;
    answers += json.numberValue().description().size();
    answers += static_cast<std::size_t>(json.floatValue() != 0) + static_cast<std::size_t>(json.cgFloatValue() != 0) +
               static_cast<std::size_t>(json.doubleValue() != 0);
    answers += static_cast<std::size_t>(json.intValue() & 1) + static_cast<std::size_t>(json.int16Value() & 1) +
               static_cast<std::size_t>(json.int32Value() & 1);
    if (const plimo::JSON::Object* object = json.objectPayload()) {
        for (const auto& [key, member] : *object) {
            answers += plimo::JSON::field(value, key).stringValue().size();
            answers += askEverything(member);
        }
    } else if (const plimo::JSON::Array* array = json.arrayPayload()) {
        for (const nlohmann::json& element : *array) {
            answers += askEverything(element);
        }
    }
    return answers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    nlohmann::json value;
    try {
        value = plimo::readJSON(text);
    } catch (const plimo::JSONError&) {
        return 0;  // refused cleanly
    }

    volatile std::size_t answers = askEverything(value);
    (void)answers;

    // What the reader accepts, the writer writes, and it reads back the same.
    const std::string written = plimo::writeJSON(value);
    require(plimo::readJSON(written) == value, "text written from a value reads back differently");

    // A decoded tree never changes on a second round trip.
    const plimo::CodableJSON tree = plimo::CodableJSON::decode(value);
    (void)tree.isEmpty();
    (void)tree.anyValue();
    const std::string once = tree.encodeText();
    require(plimo::CodableJSON::decodeText(once).encodeText() == once, "a decoded tree changed on a round trip");
    return 0;
}
