/*
 * Runs two live fetches for one version, its active sections and its active heading items, and
 * joins them only when rows() is asked. Changes in either fetch, the expanded section or the
 * insert header flag all end in the same contentChanged(), which carries no detail, so a listener
 * reads the rows again. setVersion() replaces both fetches and forgets the expanded section, so an
 * expansion has to be set after it.
 */
#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorModel.hpp"

#include <string>

#include "Platform/Store/FetchRequest.hpp"
#include "Platform/Store/Predicate.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/FetchedResultsModel.hpp"

namespace plimo::app {
namespace {

// Display order first; of two equal orders the newer comes first.
std::vector<SortDescriptor> navigatorSortOrder() {
    return {SortDescriptor{"displayOrder", true}, SortDescriptor{"createdAt", false}};
}

}  // namespace

KitNavigatorModel::KitNavigatorModel(QObject* parent) : QObject(parent) {}

KitNavigatorModel::~KitNavigatorModel() = default;

void KitNavigatorModel::drop() {
    for (FetchedResultsModel* model : {sections_, headings_}) {
        if (model != nullptr) {
            // Disconnecting first keeps a late change in the old version from being reported as
            // one in the new. Deletion waits for the event loop, because this may run inside a
            // signal of the very model being dropped.
            model->disconnect(this);
            model->deleteLater();
        }
    }
    sections_ = nullptr;
    headings_ = nullptr;
}

void KitNavigatorModel::setVersion(const std::shared_ptr<Session>& session,
                                   const std::shared_ptr<KitVersion>& version) {
    drop();
    // Without a session nothing can be fetched, so version() then returns null as well.
    version_ = session ? version : nullptr;
    expanded_ = nullptr;
    if (version_) {
        const Value active(std::string("active"));
        FetchRequest sections(std::string(Section::entityName),
                              equal("version", version_->objectID()) && equal("status", active));
        sections.sortDescriptors = navigatorSortOrder();
        FetchRequest headings(std::string(Item::entityName), equal("version", version_->objectID()) &&
                                                                 equal("type", Value(std::string("heading"))) &&
                                                                 equal("status", active));
        headings.sortDescriptors = navigatorSortOrder();
        sections_ = new FetchedResultsModel(*session, std::move(sections), this);
        headings_ = new FetchedResultsModel(*session, std::move(headings), this);
        for (FetchedResultsModel* model : {sections_, headings_}) {
            connect(model, &FetchedResultsModel::didChangeContent, this, &KitNavigatorModel::contentChanged);
            // didChangeContent alone is not relied on: dataChanged also forwards changes to
            // objects already listed.
            connect(model, &QAbstractItemModel::dataChanged, this, &KitNavigatorModel::contentChanged);
        }
    }
    emit contentChanged();
}

void KitNavigatorModel::setShowsInsertHeader(bool shows) {
    if (shows != showsInsertHeader_) {
        showsInsertHeader_ = shows;
        emit contentChanged();
    }
}

void KitNavigatorModel::setExpandedSection(const std::shared_ptr<Section>& section) {
    // This compares pointers, while rows() compares object ids: another instance of the same
    // section signals a change though the rows stay equal. The section need not be listed yet; its
    // headings appear once a section with its id is.
    if (section != expanded_) {
        expanded_ = section;
        emit contentChanged();
    }
}

void KitNavigatorModel::refetch() {
    for (FetchedResultsModel* model : {sections_, headings_}) {
        if (model != nullptr) {
            model->refetch();
        }
    }
}

int KitNavigatorModel::sectionCount() const { return sections_ != nullptr ? sections_->rowCount() : 0; }

std::shared_ptr<Section> KitNavigatorModel::section(int index) const {
    return sections_ != nullptr ? std::dynamic_pointer_cast<Section>(sections_->object(index)) : nullptr;
}

int KitNavigatorModel::indexOf(const Section& section) const {
    return sections_ != nullptr ? sections_->row(section) : -1;
}

std::vector<std::shared_ptr<Item>> KitNavigatorModel::headings(const Section& section) const {
    std::vector<std::shared_ptr<Item>> found;
    if (headings_ == nullptr) {
        return found;
    }
    // Walks the headings of the whole version and keeps the fetch's order: from A (section 1), B
    // (section 2), C (section 1), section 1 gets A, C. Items without a section are passed over.
    for (const std::shared_ptr<ManagedObject>& object : headings_->objects()) {
        auto item = std::dynamic_pointer_cast<Item>(object);
        const std::shared_ptr<Section> owner = item ? item->section() : nullptr;
        if (owner && owner->objectID() == section.objectID()) {
            found.push_back(std::move(item));
        }
    }
    return found;
}

// With sections S1 and S2, S2 expanded with two headings, and the insert header shown, this gives
// five rows: S1, S2, its two headings, the insert header.
std::vector<KitNavigatorModel::Row> KitNavigatorModel::rows() const {
    std::vector<Row> rows;
    for (int index = 0; index < sectionCount(); ++index) {
        std::shared_ptr<Section> shown = section(index);
        if (!shown) {
            continue;
        }
        rows.push_back({Row::Kind::section, shown, nullptr});
        if (expanded_ && expanded_->objectID() == shown->objectID()) {
            // headings() returns a fresh vector that lives as long as the loop, so its pointers
            // can be moved out.
            for (std::shared_ptr<Item>& heading : headings(*shown)) {
                rows.push_back({Row::Kind::heading, shown, std::move(heading)});
            }
        }
    }
    // The flag alone decides this row; setVersion() does not reset it.
    if (showsInsertHeader_) {
        rows.push_back({Row::Kind::insertHeader, nullptr, nullptr});
    }
    return rows;
}

}  // namespace plimo::app
