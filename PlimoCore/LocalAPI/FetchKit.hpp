// GET "/v1/kit/<space id>/<kit uuid>" with an optional query "v" (a version
// number): one kit with the versions the user may see. On the way it asks the
// session to fetch the kit's versions from the cloud and, for a "v" the store
// holds, to sync that version; the answer does not wait for either, and the plug-in
// sees their effect on a later request.
#pragma once

#include "PlimoCore/LocalAPI/APIRequest.hpp"
#include "PlimoCore/LocalAPI/APIResponse.hpp"

namespace plimo {

class ObjectContext;
class Session;

struct FetchKit {
    // {"kit": kit object + "versions": [version object, ...]}. The kit is looked up
    // in the space when the space id reads as a number above 0, else as the row
    // that is no kit-store purchase. Errors: 1100 "Kit not found" without a kit,
    // 1100 "Kit Not Found" for a kit that is not active, 403 "Permission Denied"
    // without "view". Requires: runs on `moc`'s queue, `session` valid.
    static APIResponse process(const APIRequest& request, ObjectContext& moc, Session& session);
};

}  // namespace plimo
