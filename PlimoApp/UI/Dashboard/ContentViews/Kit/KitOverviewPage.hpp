// What a kit page shows when it has no section to show: the kit's versions as
// 60-high rows in one column ("Shared Draft", then each version's identifier), or
// one full-page message by the kit page's display state: "Permission denied"
// (access revoked) and "Kit deleted" (deleted, or no kit page around it), each
// with "View all Kits", or "Empty Kit" for an active kit without versions, in the
// editor's or the reader's words. Versions are those whose status (storeStatus
// for kits from the kit store) is "active". The title bar holds the kit's options
// button and "Share Kit". GUI thread only.
#pragma once

#include <memory>
#include <optional>

#include "PlimoApp/UI/Dashboard/ContentPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitContentPage.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"

namespace plimo::app {

class FetchedResultsModel;
class KitMessageView;
class ListCell;

class KitOverviewPage : public ContentPage {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 60;

    explicit KitOverviewPage(QWidget* parent = nullptr);
    ~KitOverviewPage() override;

    // The message for a kit page in `state` with or without versions, for a user
    // who may or may not edit the kit; none while versions are listed.
    static std::optional<KitMessage> message(KitDisplayState state, bool hasVersions, bool canEdit);

    std::shared_ptr<ScopeKit> kit() const;
    // The titles of the listed versions, in order; empty while a message shows.
    QStringList versionTitles() const;
    KitMessageView* messageView() const { return messageView_; }

    void restoreState() override;
    void reloadData() override;
    // Holds no place of its own (a section, an item): the kit page, which offers
    // every destination to its page first, goes there itself.
    bool goTo(const SubNavPoint&, bool) override { return false; }
    QSize itemSize(const QModelIndex& index, int lineWidth) const override;
    Kind kind(const QModelIndex& index) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    KitDisplayState displayState() const;
    void showMessageIfNeeded();
    void viewAllKits();

    FetchedResultsModel* content_ = nullptr;
    ListCell* rowCell_;
    KitMessageView* messageView_;
    std::shared_ptr<Toolbar::Item> optionsItem_;
    std::shared_ptr<Toolbar::Item> shareItem_;
};

}  // namespace plimo::app
