// What the font panel's suites share: a font provider that answers from a list (at
// once, or when the test says), and a panel over a window, driven by clicks.
#pragma once

#include <QAbstractItemModel>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlimoCore/Models/Catalog/FontProvider.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/FlowGridView.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalController.hpp"
#include "PlimoApp/PUIKit/Toolbar.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/UI/Panels/FontPanel/CheckboxCell.hpp"
#include "PlimoApp/UI/Panels/FontPanel/FontPanel.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app::testing {

// Supplies scripted font sources and the means to work the panel like a user. ListedFontProvider
// filters a fixed list and either answers within the call or stores the request until the test
// releases it, which lets answers arrive late or out of order. FontPanelHost shows a window,
// presents the panel over it in a modal and lets the animation finish. Its helpers read rows from
// the list's model and turn them into clicks on cells, so present() has to come before the others,
// apart from settle().
constexpr int kFontPanelDeadline = 60'000;  // a loaded two-core machine runs the sanitizer build

// Families from a list: those whose name holds the query ignoring ASCII case. With
// `deferred` the answers wait in `pending` until answer() sends one.
class ListedFontProvider : public FontProvider {
public:
    // Keeps the query with its completion, so a late answer fits the request it belongs to and not
    // the latest one.
    struct Pending {
        std::string query;
        FamiliesCompletion completion;
    };

    explicit ListedFontProvider(std::vector<FontFamily> listed) : listed_(std::move(listed)) {}

    // Without deferred, the completion runs before this call returns, so the caller must be ready
    // for its answer at once.
    void families(const std::string& query, FamiliesCompletion completion) override {
        if (deferred) {
            pending.push_back({query, std::move(completion)});
            return;
        }
        completion(matching(query));
    }

    void variants(const FontFamily& family, VariantsCompletion completion) override {
        // Looked at on each call, so a family can be made unreadable after the panel has listed
        // it.
        if (unreadable.contains(family.name)) {
            completion(SyncError(SyncError::Code::unknown, "This font is not supported by Plimo"));
            return;
        }
        const auto found = std::find(listed_.begin(), listed_.end(), family);
        // A family that is not in the list gets an empty list of faces, not an error.
        completion(found != listed_.end() ? found->variants : std::vector<FontVariant>());
    }

    std::vector<FontFamily> matching(const std::string& query) const {
        // Spaces around the query and its case are dropped: " BETA " becomes "beta" and finds
        // "Beta Serif". An empty query is contained in every name and so returns the whole list.
        const QString wanted = QString::fromStdString(query).trimmed().toLower();
        std::vector<FontFamily> found;
        for (const FontFamily& family : listed_) {
            if (QString::fromStdString(family.name).toLower().contains(wanted)) {
                found.push_back(family);
            }
        }
        return found;
    }

    // Sends the answer to the request `index` (in the order they were made).
    void answer(std::size_t index) {
        // Moved out first, because the completion may start a new request and make pending grow
        // while it runs. The entry itself stays, so later indexes keep their meaning, but each can
        // be answered just once.
        FamiliesCompletion completion = std::move(pending.at(index).completion);
        completion(matching(pending.at(index).query));
    }

    bool deferred = false;
    std::vector<Pending> pending;
    std::set<std::string> unreadable;

private:
    std::vector<FontFamily> listed_;
};

inline FontFamily listedFamily(const std::string& name, const std::string& source,
                               const std::vector<std::string>& faces) {
    FontFamily family{name, source, {}};
    for (const std::string& face : faces) {
        std::string fontName = name + "-" + face;
        // Drops the spaces from the joined name: "Alpha Sans" with "Bold" gives "AlphaSans-Bold".
        fontName.erase(std::remove(fontName.begin(), fontName.end(), ' '), fontName.end());
        family.variants.push_back({face, fontName});
    }
    return family;
}

// A font panel presented over a shown window.
class FontPanelHost {
public:
    FontPanelHost() {
        window.resize(900, 760);
        window.show();
    }

    // Without a factory the panel works with its own font sources, as the flow tests use it. The
    // returned reference is good only as long as the panel lives.
    FontPanel& present(FontPanel::Action action, FontPanel::ProviderFactory factory = {}) {
        panel = new FontPanel(std::move(action), std::move(factory));
        modal = new ModalController();
        modal->present(panel, &window);
        settle();
        return *panel;
    }

    // Advances the test clock by 1.5 seconds, one animation frame at a time, so nothing waits in
    // real time.
    static void settle() { testClock().advanceInSteps(1.5, AnimationEngine::kFrameInterval); }

    // A modal that has already been deleted counts as closed, hence the null check first.
    bool closing() const { return !modal || modal->isDismissing(); }

    QAbstractItemModel& model() const { return *panel->collectionView()->model(); }
    QStringList rowTitles() const {
        QStringList titles;
        for (int row = 0; row < model().rowCount(); ++row) {
            titles.append(model().index(row, 0).data().toString());
        }
        return titles;
    }
    // Gives -1 when no row has the title, and the first row when several do.
    int rowOf(const QString& title) const { return static_cast<int>(rowTitles().indexOf(title)); }
    // Empty while there is something to list or a family is open; otherwise it tells a running
    // fetch from a finished one without results.
    QString placeholder() const {
        return panel->selectedFamily() || !panel->families().empty() ? QString()
               : panel->isFetching()                                 ? QStringLiteral("loading")
                                                                     : QStringLiteral("no results");
    }

    // Scrolls the list as a side effect, so that the row is laid out and has a cell. The result
    // can be null.
    CollectionCell* cellAt(int row) const {
        FlowGridView& list = *panel->collectionView();
        list.scrollTo(model().index(row, 0));
        list.relayout();
        return panel->cells()->cellForIndex(model().index(row, 0));
    }

    // Clicks row `row` as a user does: on the check row's widget, or on the list.
    void clickRow(int row) const {
        CollectionCell* cell = cellAt(row);
        ASSERT_NE(cell, nullptr) << "row " << row << " is not shown";
        if (QWidget* view = cell->view()) {
            QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
            return;
        }
        FlowGridView& list = *panel->collectionView();
        // visualRect() is in viewport coordinates, which is why the click goes to the viewport and
        // not to the list.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(model().index(row, 0)).center());
    }
    void openFamily(const QString& name) const {
        const int row = rowOf(name);
        ASSERT_GE(row, 0) << name.toStdString() << " is not listed";
        clickRow(row);
    }

    // The rows whose check boxes show a check.
    std::vector<int> shownChecks() const {
        std::vector<int> rows;
        // Visits the rows one by one and leaves the list scrolled to the last. Rows without a
        // check box are passed over, so a list of families gives an empty result.
        for (int row = 0; row < model().rowCount(); ++row) {
            if (auto* box = dynamic_cast<CheckboxCell*>(cellAt(row)); box != nullptr && box->isChecked()) {
                rows.push_back(row);
            }
        }
        return rows;
    }

    void pressChange() const {
        // The button can be found only while a family is open, so a failure here means the panel
        // is on the family list.
        auto* change = panel->searchToolbar()->findChild<VQButton*>(QStringLiteral("fontPanelChange"));
        ASSERT_NE(change, nullptr) << "no family is shown";
        QTest::mouseClick(change, Qt::LeftButton);
    }
    void pressSource(const char* identifier) const {
        auto* button = panel->sourceToolbar()->findChild<QAbstractButton*>(QStringLiteral("source-") +
                                                                           QString::fromLatin1(identifier));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QWidget window;
    // The host does not delete the panel or its modal. These pointers turn null when either is
    // destroyed, which closing() relies on.
    QPointer<FontPanel> panel;
    QPointer<ModalController> modal;
};

}  // namespace plimo::app::testing
