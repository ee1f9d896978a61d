// Builds a JSON tree as nlohmann's own DOM parser does, refusing arrays and objects
// nested deeper than a limit as they open, so that recursive readers of the tree
// never walk one deeper. The parser keeps its own stack, so depth costs no
// recursion here, and counting during the parse spares a pass over the text.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace plimo {

// Use with Json::sax_parse; throws std::length_error when the text nests too deeply.
template <typename Json>
class DepthLimitedJSONBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
    using Base = nlohmann::detail::json_sax_dom_parser<Json>;

public:
    DepthLimitedJSONBuilder(Json& root, int maxDepth) : Base(root, true), maxDepth_(maxDepth) {}
    bool start_object(std::size_t elements) {
        enter();
        return Base::start_object(elements);
    }
    bool end_object() {
        --depth_;
        return Base::end_object();
    }
    bool start_array(std::size_t elements) {
        enter();
        return Base::start_array(elements);
    }
    bool end_array() {
        --depth_;
        return Base::end_array();
    }

private:
    void enter() {
        if (++depth_ > maxDepth_) {
            throw std::length_error("JSON nested deeper than " + std::to_string(maxDepth_) + " levels");
        }
    }
    int maxDepth_;
    int depth_ = 0;
};

}  // namespace plimo
