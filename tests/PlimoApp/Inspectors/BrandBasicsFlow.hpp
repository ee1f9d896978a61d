// A signed-in user of the demo space on the stand-in service, with a section of
// "Brand Basics" open in the kit page and the inspector column shown: its grid rows
// found by asset name, clicked with modifiers, and the column's panel once the
// selection's notice arrived.
#pragma once

#include <QTest>
#include <string>

#include "PlimoCore/ActionCoordinator/ActionCoordinator.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSectionPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/KitVersionMenu.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/ItemInspector.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "tests/support/app/AppCloudFlow.hpp"
#include "tests/support/app/AppTestSupport.hpp"
#include "tests/support/cloud/DemoSeed.hpp"

namespace plimo::app::testing {

class BrandBasicsFlow : public AppCloudFlow {
protected:
    void seedCloud() override {
        cloud_.addUser("ada@example.com", "secret1", "Ada");
        demo_ = cloud_.seedDemo("ada@example.com");
    }

    void SetUp() override {
        AppCloudFlow::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        logInAndSync(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
    }
    void TearDown() override {
        ActionCoordinator::shared().clear();
        AppCloudFlow::TearDown();
    }

    KitController* kitPage() {
        return dashboard() ? qobject_cast<KitController*>(dashboard()->pageController()->currentPage()) : nullptr;
    }
    KitSectionPage* sectionPage() {
        KitController* kit = kitPage();
        return kit ? dynamic_cast<KitSectionPage*>(kit->contentPageController()->currentPage()) : nullptr;
    }

    // Opens the section `name` of "Brand Basics" (in its draft, where edits go, when
    // asked) with the inspector shown, once `firstAsset` is in its grid.
    void openSection(const std::string& name, const std::string& firstAsset, bool inDraft) {
        std::shared_ptr<ScopeKit> brand;
        ASSERT_TRUE(waitFor([&] {
            const std::shared_ptr<Scope> space = dashboard()->scope();
            for (const std::shared_ptr<ScopeKit>& kit : space ? space->activeKits() : decltype(space->activeKits()){}) {
                if (kit->name() == "Brand Basics") {
                    brand = kit;
                }
            }
            return brand != nullptr;
        }));
        dashboard()->navigate(NavPoint::kit(brand));
        ASSERT_TRUE(waitFor([&] { return kitPage() != nullptr && kitPage()->version() != nullptr; }));
        if (inDraft) {
            // The kit opens at its release; the draft is chosen from the version menu.
            KitVersionMenu* versions = kitPage()->showVersionMenu();
            ASSERT_NE(versions, nullptr);
            ASSERT_NE(versions->draftCell(), nullptr);
            QTest::mouseClick(versions->draftCell(), Qt::LeftButton, {}, QPoint(40, 10));
            ASSERT_TRUE(waitFor([&] { return kitPage()->version()->versionNumber() == 0; }));
        }
        std::shared_ptr<Section> found;
        ASSERT_TRUE(waitFor([&] {
            const std::shared_ptr<KitVersion> shown = kitPage() ? kitPage()->version() : nullptr;
            for (const std::shared_ptr<Section>& section :
                 shown ? shown->activeSections() : decltype(shown->activeSections()){}) {
                if (section->name() == name) {
                    found = section;
                }
            }
            return found != nullptr;
        }));
        kitPage()->goTo(SubNavPoint(KitNavPoint::section(found)), false);
        ASSERT_TRUE(waitFor([&] { return sectionPage() != nullptr && rowOf(firstAsset) >= 0; }));
        sectionPage()->setInspectorHidden(false, false);
    }

    QModelIndex index(int row) { return sectionPage()->grid()->model()->index(row, 0); }
    // The grid row of the asset named `name`, or -1.
    int rowOf(const std::string& name) {
        KitSectionPage* page = sectionPage();
        const int rows = page && page->grid()->model() ? page->grid()->model()->rowCount() : 0;
        for (int row = 0; row < rows; ++row) {
            const std::optional<Selectable> shown = page->object(index(row));
            if (shown && shown->item && shown->item->asset() && shown->item->asset()->name() == name) {
                return row;
            }
        }
        return -1;
    }
    std::shared_ptr<Item> itemAt(int row) {
        const std::optional<Selectable> shown = sectionPage()->object(index(row));
        return shown ? shown->item : nullptr;
    }
    void click(int row, Qt::KeyboardModifiers modifiers = {}) {
        FlowGridView* grid = sectionPage()->grid();
        grid->scrollTo(index(row));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, grid->visualRect(index(row)).center());
    }
    InspectorController* column() { return sectionPage()->inspector(); }
    ItemInspector* shownPanel() { return qobject_cast<ItemInspector*>(column()->currentController()); }
    // What the column shows once the selection's notice arrived: an asset's name, or "".
    QString shownName() {
        ItemInspector* panel = shownPanel();
        return panel ? panel->name() : QString();
    }
    // Waits for the column to show `name`, moving the UI clock past the selection's
    // notice delay at each look (the test's clock moves only when told).
    bool waitShown(const QString& name) {
        return waitFor([&] {
            testClock().advance(ItemSelection::kChangeDelay);
            return shownName() == name;
        });
    }
    bool waitEmpty() {
        return waitFor([&] {
            testClock().advance(ItemSelection::kChangeDelay);
            return column()->currentController() == nullptr;
        });
    }

    test::DemoContent demo_;
};

}  // namespace plimo::app::testing
