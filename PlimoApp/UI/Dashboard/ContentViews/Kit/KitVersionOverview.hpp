// What a kit page shows for a version with no section to open: one full-page
// message, or a spinning ring while the kit page syncs. An editor of the shared
// draft sees "Add a Section" with "Add Section", which asks for a name, creates
// the section at the end of the version, pushes and opens it; a reader of the
// version sees "Empty Kit"; a version the user may not view, "Version deleted".
//
// The page watches the version's active sections: the first one that comes into
// being (made here, by a teammate through sync, or by a drop elsewhere) hands the
// kit page over to it, once. While the version syncs (as the kit page saw it when
// the page came, then as the version's sync status notifications say) the page
// shows the ring. Nothing can be dropped here. GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "Platform/Threading/ObserverList.hpp"
#include "PlimoApp/UI/Dashboard/ContentPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitContentPage.hpp"

namespace plimo {
class KitVersion;
class Section;
}  // namespace plimo

namespace plimo::app {

class FetchedResultsModel;
class KitMessageView;

class KitVersionOverview : public ContentPage {
    Q_OBJECT

public:
    // Asks the user for a section name and calls back with it (never when cancelled).
    using NamePrompt = std::function<void(std::function<void(const QString& name)> completion)>;

    explicit KitVersionOverview(QWidget* parent = nullptr);
    ~KitVersionOverview() override;

    // The message for a user who may or may not view the version and edit its content.
    static KitMessage message(bool canView, bool canEditContent);

    std::shared_ptr<ScopeKit> kit() const;
    std::shared_ptr<KitVersion> version() const;
    KitMessageView* messageView() const { return messageView_; }
    // Replaces the prompt of "Add Section" (tests answer it themselves).
    void setNamePrompt(NamePrompt prompt) { namePrompt_ = std::move(prompt); }

    // "Add Section": asks for the name, then creates, pushes and opens the section.
    void addSection();

    void restoreState() override;
    void saveState() override;
    void reloadData() override;
    // Holds no place of its own (a section, an item): the kit page, which offers
    // every destination to its page first, goes there itself.
    bool goTo(const SubNavPoint&, bool) override { return false; }
    std::optional<Selectable> object(const QModelIndex&) const override { return std::nullopt; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showMessage();
    void openSection(const std::shared_ptr<Section>& section);
    void openFirstSection();
    void observeSyncStatus();

    struct SyncTarget;  // what queued sync statuses reach, only while this page lives

    FetchedResultsModel* content_ = nullptr;
    KitMessageView* messageView_;
    NamePrompt namePrompt_;
    std::shared_ptr<Toolbar::Item> optionsItem_;
    std::shared_ptr<Toolbar::Item> shareItem_;
    bool wasEmpty_ = false;
    std::shared_ptr<SyncTarget> syncTarget_;
    std::optional<ObservationToken> syncObservation_;
    bool syncing_ = false;  // the version's last sync status was "syncing"
};

}  // namespace plimo::app
