// What a page shows: a reuse identifier that names the kind of page, a fresh
// identity, and the page's saved state (`info`), shared by reference between the
// page controller's history and the page showing it.
//
// Two descriptions are equal exactly when their identities are; two reuse
// identifiers when their raw strings are. GUI thread only.
#pragma once

#include <QString>
#include <QUuid>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

namespace plimo::app {

struct ReuseIdentifier {
    QString rawValue;

    bool operator==(const ReuseIdentifier&) const = default;
};

class PageDescription {
public:
    // A plain description. Subclasses choose their identifier in their own
    // constructors, through the protected one; this factory only makes the base.
    static std::shared_ptr<PageDescription> make(ReuseIdentifier reuse, std::optional<QVariantMap> info = std::nullopt);
    virtual ~PageDescription() = default;
    PageDescription(const PageDescription&) = delete;
    PageDescription& operator=(const PageDescription&) = delete;

    const QUuid& uuid() const { return uuid_; }
    const ReuseIdentifier& reuseIdentifier() const { return reuse_; }

    const std::optional<QVariantMap>& info() const { return info_; }
    void setInfo(std::optional<QVariantMap> info) { info_ = std::move(info); }

    // A value stores it under `key`; none removes the key's entry. Without info,
    // none changes nothing and a value makes info with just that entry; info that
    // becomes empty stays present.
    void setValue(const std::optional<QVariant>& value, const QString& key);
    // None when there is no info or no entry for `key`.
    std::optional<QVariant> value(const QString& key) const;

    bool operator==(const PageDescription& other) const { return uuid_ == other.uuid_; }

protected:
    explicit PageDescription(ReuseIdentifier reuse, std::optional<QVariantMap> info = std::nullopt);

private:
    const QUuid uuid_;
    const ReuseIdentifier reuse_;
    std::optional<QVariantMap> info_;
};

}  // namespace plimo::app

template <>
struct std::hash<plimo::app::ReuseIdentifier> {
    std::size_t operator()(const plimo::app::ReuseIdentifier& id) const noexcept { return qHash(id.rawValue); }
};
