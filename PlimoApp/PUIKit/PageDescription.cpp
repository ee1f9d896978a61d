/*
 * Creates descriptions and edits their optional info map, keeping a missing map distinct from an
 * empty one.
 */
#include "PlimoApp/PUIKit/PageDescription.hpp"

namespace plimo::app {

// The identity is made here, so two descriptions with the same identifier and info still compare
// unequal.
PageDescription::PageDescription(ReuseIdentifier reuse, std::optional<QVariantMap> info)
    : uuid_(QUuid::createUuid()), reuse_(std::move(reuse)), info_(std::move(info)) {}

std::shared_ptr<PageDescription> PageDescription::make(ReuseIdentifier reuse, std::optional<QVariantMap> info) {
    // std::make_shared cannot reach the protected constructor, hence the plain new.
    return std::shared_ptr<PageDescription>(new PageDescription(std::move(reuse), std::move(info)));
}

void PageDescription::setValue(const std::optional<QVariant>& value, const QString& key) {
    if (info_) {
        if (value) {
            info_->insert(key, *value);
        } else {
            info_->remove(key);
        }
    } else if (value) {
        info_ = QVariantMap{{key, *value}};
    }
}

// An entry holding an invalid QVariant is returned as a value, not as none.
std::optional<QVariant> PageDescription::value(const QString& key) const {
    if (!info_) {
        return std::nullopt;
    }
    const auto found = info_->constFind(key);
    if (found == info_->constEnd()) {
        return std::nullopt;
    }
    return *found;
}

}  // namespace plimo::app
