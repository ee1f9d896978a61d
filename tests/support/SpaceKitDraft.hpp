// The space, kit and draft that a local-API server's store holds before any item:
// a store the plug-in's routes can answer from. Header-only, so that the fuzz and
// benchmark programs, built without the test support library, seed the same store.
//
// Used from the thread that owns `main`.
#pragma once

#include <memory>
#include <string>

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"

namespace plimo::test {

// Inserts the active space `spaceID`, its kit `kitID` (active, admin role with
// "view,edit_content") and the kit's active draft into `main`, unsaved; returns
// the draft for the caller's items.
inline std::shared_ptr<KitVersion> addSpaceKitDraft(ObjectContext& main, const std::string& spaceID,
                                                    const std::string& kitID = "K1") {
    auto space = main.insertNewObject<Scope>(Scope::entityName);
    space->setId(spaceID);
    space->setStatus("active");
    space->setAccessStatus("active");
    auto kit = main.insertNewObject<ScopeKit>(ScopeKit::entityName);
    kit->setKitID(kitID);
    kit->setPermissions("view,edit_content");
    kit->setStatus("active");
    kit->setAccessStatus("active");
    kit->setAccessRole("admin");
    kit->setObject("scope", space);
    auto draft = main.insertNewObject<KitVersion>(KitVersion::entityName);
    draft->setKitID(kitID);
    draft->setScopeID(spaceID);
    draft->setStatus("active");
    return draft;
}

}  // namespace plimo::test
