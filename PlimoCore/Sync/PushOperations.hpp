// The six operations of the push, one per entity: what each selects
// (PushSelection.cpp) and what each makes of an element answer (PushAnswers.cpp).
//
// An accepted element takes the service's copy. A refusal with a recovery object
// applies that object and nothing else; a refusal with a recoverable code is
// recorded in the object's syncError, which keeps it out of later pushes; a few
// item and asset codes remove the item or reset the asset; any other refusal is
// logged and the element goes again with the next push.
#pragma once

#include "PlimoCore/Sync/EntityPushTask.hpp"

namespace plimo {

// Spaces with changes and no recorded refusal ("push_space").
class SpacePushOperation : public EntityPushTask {
public:
    explicit SpacePushOperation(const std::shared_ptr<Session>& session)
        : EntityPushTask(session, SyncAction::spaces, "space") {}
    std::vector<nlohmann::json> prepareChanges(ObjectContext& context) override;
    void processResult(const nlohmann::json& sent, const Result<nlohmann::json>& result,
                       ObjectContext& context) override;
};

// Kit versions with changes whose kit is stored without a recorded refusal
// ("push_kit"); the others are unmarked and never sent.
class KitPushOperation : public EntityPushTask {
public:
    explicit KitPushOperation(const std::shared_ptr<Session>& session)
        : EntityPushTask(session, SyncAction::kits, "kit") {}
    std::vector<nlohmann::json> prepareChanges(ObjectContext& context) override;
    void processResult(const nlohmann::json& sent, const Result<nlohmann::json>& result,
                       ObjectContext& context) override;
};

// The user's own settings of each kit changed here ("push_member").
class KitAccessPushOperation : public EntityPushTask {
public:
    explicit KitAccessPushOperation(const std::shared_ptr<Session>& session)
        : EntityPushTask(session, SyncAction::kitMembers, "member") {}
    std::vector<nlohmann::json> prepareChanges(ObjectContext& context) override;
    void processResult(const nlohmann::json& sent, const Result<nlohmann::json>& result,
                       ObjectContext& context) override;
};

// Sections with changes in versions that reached the service ("push_section").
class SectionPushOperation : public EntityPushTask {
public:
    explicit SectionPushOperation(const std::shared_ptr<Session>& session)
        : EntityPushTask(session, SyncAction::sections, "section") {}
    std::vector<nlohmann::json> prepareChanges(ObjectContext& context) override;
    void processResult(const nlohmann::json& sent, const Result<nlohmann::json>& result,
                       ObjectContext& context) override;
};

// Items with changes, 200 at a time ("push_item"). An item of a section that never
// reached the service is held back until the section has.
class ItemPushOperation : public EntityPushTask {
public:
    explicit ItemPushOperation(const std::shared_ptr<Session>& session)
        : EntityPushTask(session, SyncAction::items, "item") {}
    std::vector<nlohmann::json> prepareChanges(ObjectContext& context) override;
    void processResult(const nlohmann::json& sent, const Result<nlohmann::json>& result,
                       ObjectContext& context) override;
    void finishBatch() override { nextBatchOrFinish(); }

private:
    bool reportedHeldBack_ = false;  // the held-back line is logged once per run
};

// Assets with changes, 200 at a time ("push_asset"); a new file travels with its
// upload instead, except for a colour, which has none.
class AssetPushOperation : public EntityPushTask {
public:
    explicit AssetPushOperation(const std::shared_ptr<Session>& session)
        : EntityPushTask(session, SyncAction::assets, "asset") {}
    std::vector<nlohmann::json> prepareChanges(ObjectContext& context) override;
    void processResult(const nlohmann::json& sent, const Result<nlohmann::json>& result,
                       ObjectContext& context) override;
    void finishBatch() override { nextBatchOrFinish(); }
};

}  // namespace plimo
