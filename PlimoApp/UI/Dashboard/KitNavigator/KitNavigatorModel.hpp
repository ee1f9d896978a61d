// What a kit's navigator lists: the active sections of one version, each by its
// own fetch so that a section without items is listed too, ordered by display
// order and then newest first; under the expanded section its active heading
// items (a second fetch, joined to the sections by the item's section); and, when
// the navigator offers it, one more header at the end that creates sections.
//
// Both fetches stay live: a sync or an edit that changes them is applied once per
// turn of the event loop and reported by contentChanged(). Without a version the
// model is empty. GUI thread only.
#pragma once

#include <QObject>
#include <memory>
#include <vector>

namespace plimo {
class Item;
class KitVersion;
class Section;
class Session;
}  // namespace plimo

namespace plimo::app {

class FetchedResultsModel;

class KitNavigatorModel : public QObject {
    Q_OBJECT

public:
    struct Row {
        enum class Kind { section, heading, insertHeader };
        Kind kind;
        std::shared_ptr<Section> section;  // the section of a section or heading row
        std::shared_ptr<Item> heading;     // a heading row's item

        bool operator==(const Row&) const = default;
    };

    explicit KitNavigatorModel(QObject* parent = nullptr);
    ~KitNavigatorModel() override;

    // Lists `version` from `session`'s main context; none (or no session) empties it.
    void setVersion(const std::shared_ptr<Session>& session, const std::shared_ptr<KitVersion>& version);
    std::shared_ptr<KitVersion> version() const { return version_; }

    // Whether the insert header follows the sections.
    void setShowsInsertHeader(bool shows);
    bool showsInsertHeader() const { return showsInsertHeader_; }

    // The section whose headings are listed; none collapses every section.
    void setExpandedSection(const std::shared_ptr<Section>& section);
    std::shared_ptr<Section> expandedSection() const { return expanded_; }

    // The listed sections, the insert header not counted.
    int sectionCount() const;
    // The sections the navigator shows, with the insert header.
    int numberOfSections() const { return sectionCount() + (showsInsertHeader_ ? 1 : 0); }
    // The section at `index`, or none (also for the insert header's index).
    std::shared_ptr<Section> section(int index) const;
    // The index of `section`, or -1.
    int indexOf(const Section& section) const;
    // The active headings of `section` in their order.
    std::vector<std::shared_ptr<Item>> headings(const Section& section) const;

    // Fetches both lists again now (after an edit that must show at once).
    void refetch();

    // Every row from the top: each section, the headings of the expanded one under
    // it, then the insert header when shown.
    std::vector<Row> rows() const;

signals:
    void contentChanged();

private:
    void drop();

    std::shared_ptr<KitVersion> version_;
    std::shared_ptr<Section> expanded_;
    FetchedResultsModel* sections_ = nullptr;
    FetchedResultsModel* headings_ = nullptr;
    bool showsInsertHeader_ = false;
};

}  // namespace plimo::app
