// Builds the JSON tree of one entry of a design document as nlohmann's own DOM
// parser does, within limits that all the entries of one document share: how deep
// arrays and objects nest, how many values there are, and about how much memory
// the trees take. A document is outside input, and a few megabytes of small values
// would otherwise take gigabytes once parsed.
//
// Keys of a large object are found through a hash table, so an object with many
// keys costs linear time (an ordered object looks keys up one by one). A repeated
// key keeps its first place and takes the last value, as nlohmann's parser does.
//
// Use with OrderedJSON::sax_parse. A limit passed throws DocumentTooLarge, which
// says which limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

namespace sk {

// The limits of one document and what its entries used of them so far.
struct DocumentBudget {
    int maxDepth = 0;
    std::size_t maxValues = 0;
    std::size_t maxBytes = 0;
    std::size_t values = 0;
    std::size_t bytes = 0;  // an estimate of the memory the parsed trees take
};

class DocumentTooLarge : public std::length_error {
public:
    using std::length_error::length_error;
};

class DocumentJSONBuilder {
public:
    using Json = nlohmann::ordered_json;

    // Builds into `root`, counting against `budget` (which must outlive the builder).
    DocumentJSONBuilder(Json& root, DocumentBudget& budget);
    ~DocumentJSONBuilder();
    DocumentJSONBuilder(const DocumentJSONBuilder&) = delete;
    DocumentJSONBuilder& operator=(const DocumentJSONBuilder&) = delete;

    bool null();
    bool boolean(bool value);
    bool number_integer(std::int64_t value);
    bool number_unsigned(std::uint64_t value);
    bool number_float(double value, const std::string& text);
    bool string(std::string& value);
    bool binary(Json::binary_t& value);
    bool start_object(std::size_t elements);
    bool key(std::string& value);
    bool end_object();
    bool start_array(std::size_t elements);
    bool end_array();
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error);

    // Why the parser stopped, after sax_parse() answered false.
    const std::string& error() const { return error_; }

private:
    // An array or object being filled. Objects past a few keys index them.
    struct Open {
        Json* container;
        std::unique_ptr<std::unordered_map<std::string, std::size_t>> keys;
    };

    // Puts `value` where the parser is (the root, the next array element or the
    // value of the last key) and answers where it went.
    Json* place(Json&& value);
    void count(std::size_t bytes);
    // Starts filling `empty`, an array or object, one level deeper.
    bool openContainer(Json&& empty);

    Json& root_;
    DocumentBudget& budget_;
    std::vector<Open> open_;
    Json* keyed_ = nullptr;  // the value slot of the key just read
    std::string error_;
};

}  // namespace sk
