// The inspector column over a KitFixture's kit: a selection it follows, helpers
// that make colour assets, show one item and hand the context's changes to the
// panels. Shared by the inspector suites.
#pragma once

#include <QCoreApplication>
#include <memory>
#include <optional>
#include <string>

#include "PlimoCore/ActionCoordinator/ActionCoordinator.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoApp/Misc/ItemSelection.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorController.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/ItemInspector.hpp"
#include "tests/support/KitFixture.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {

class InspectorFixture : public test::KitFixture {
protected:
    InspectorFixture() {
        column.resize(240, 800);
        column.show();
    }
    ~InspectorFixture() override { ActionCoordinator::shared().clear(); }

    std::shared_ptr<Item> colorItem(const std::string& id, const std::string& name, std::optional<ColorValue> value) {
        std::shared_ptr<Item> item = placeAsset(*draft, id, name, AssetType::color);
        if (value) {
            auto color = main().insertNewObject<Color>(Color::entityName);
            color->setAsset(item->asset());
            color->update(*value);
        }
        return item;
    }
    // Shows `item` alone and lets the notice arrive.
    void inspect(const std::shared_ptr<Item>& item, const std::shared_ptr<ScopeKit>& of = nullptr) {
        selection.removeAll();
        selection.add(item, of ? of : kit);
        testing::testClock().advance(ItemSelection::kChangeDelay);
    }
    ItemInspector& panel() { return *column.itemVC(); }
    std::string sectionNames() {
        std::string names;
        for (const InspectorSection& section : panel().sections()) {
            names += (names.empty() ? "" : ",") + std::to_string(static_cast<int>(section.identifier));
        }
        return names;
    }
    template <typename Cell>
    Cell* cell(InspectorSection::Identifier identifier, int row) {
        const std::optional<int> section = panel().sectionIndex(identifier);
        return section ? qobject_cast<Cell*>(panel().listView()->cellForRow({*section, row})) : nullptr;
    }
    // Tells the panel's observer what the context saw change.
    void deliverChanges() {
        main().processPendingChanges();
        QCoreApplication::processEvents();
        runMainQueueForTests();
    }
    static void runMainQueueForTests() {
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    ItemSelection selection;
    InspectorController column;
};

}  // namespace plimo::app
