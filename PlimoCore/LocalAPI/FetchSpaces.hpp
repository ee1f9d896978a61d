// GET "/v1/spaces": the spaces the user belongs to, each with its active kits, for
// the plug-in's kit picker.
#pragma once

#include "PlimoCore/LocalAPI/APIRequest.hpp"
#include "PlimoCore/LocalAPI/APIResponse.hpp"

namespace plimo {

class ObjectContext;

struct FetchSpaces {
    // {"spaces": [space object + "kits": [kit object, ...]]}, in the order of
    // Scope::all() and Scope::activeKits(). Never fails.
    // Requires: runs on `moc`'s queue.
    static APIResponse process(const APIRequest& request, ObjectContext& moc);
};

}  // namespace plimo
