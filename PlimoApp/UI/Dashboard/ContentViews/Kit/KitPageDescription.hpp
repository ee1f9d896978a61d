// What a content page of a kit shows: the page's reuse identifier and the kit,
// version and section it is about. The kit page keeps these in its history; the
// content navigator makes the page of the identifier (a section, the kit or a
// version overview, a search, the recently deleted or the recovered items).
//
// A description holds its three objects strongly for as long as it lives (the
// history keeps them), though their context owns them. GUI thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "PlimoApp/PUIKit/PageDescription.hpp"

namespace plimo {
class KitVersion;
class ScopeKit;
class Section;
}  // namespace plimo

namespace plimo::app {

class KitPageDescription : public PageDescription {
public:
    static inline const ReuseIdentifier kKitSection{QStringLiteral("KitSectionController")};
    static inline const ReuseIdentifier kKitOverview{QStringLiteral("KitOverviewController")};
    static inline const ReuseIdentifier kKitVersionOverview{QStringLiteral("KitVersionOverviewController")};
    static inline const ReuseIdentifier kKitSearch{QStringLiteral("KitSearchController")};
    static inline const ReuseIdentifier kKitTrash{QStringLiteral("KitTrashController")};
    // Singular, while the page is KitOrphansController.
    static inline const ReuseIdentifier kKitOrphans{QStringLiteral("KitOrphanController")};
    // The info key of a search's text.
    static inline const QString kQueryKey = QStringLiteral("query");

    // The page of `section`; its version is the section's.
    static std::shared_ptr<KitPageDescription> section(std::shared_ptr<ScopeKit> kit,
                                                       const std::shared_ptr<Section>& section);
    // A search in `version`; info "query" holds the text, "" without one.
    static std::shared_ptr<KitPageDescription> search(std::shared_ptr<ScopeKit> kit,
                                                      std::shared_ptr<KitVersion> version,
                                                      const std::optional<std::string>& query);
    // A page of the kit's shared draft: `reuse` is kKitTrash or kKitOrphans.
    static std::shared_ptr<KitPageDescription> draftPage(std::shared_ptr<ScopeKit> kit, ReuseIdentifier reuse);
    static std::shared_ptr<KitPageDescription> versionOverview(std::shared_ptr<ScopeKit> kit,
                                                               std::shared_ptr<KitVersion> version);
    static std::shared_ptr<KitPageDescription> kitOverviewOf(std::shared_ptr<ScopeKit> kit);

    const std::shared_ptr<ScopeKit>& kit() const { return kit_; }
    const std::shared_ptr<KitVersion>& version() const { return version_; }
    const std::shared_ptr<Section>& kitSection() const { return section_; }

    // Whether the entry may stay in the history when the user steps past it: never
    // for the two overviews, and not for the page of a section deleted for good.
    bool isRestorable() const;

private:
    KitPageDescription(ReuseIdentifier reuse, std::shared_ptr<ScopeKit> kit, std::shared_ptr<KitVersion> version,
                       std::shared_ptr<Section> section);

    std::shared_ptr<ScopeKit> kit_;
    std::shared_ptr<KitVersion> version_;
    std::shared_ptr<Section> section_;
};

}  // namespace plimo::app
