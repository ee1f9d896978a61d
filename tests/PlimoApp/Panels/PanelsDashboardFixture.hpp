// A dashboard over a store of its own for the panels and preferences: the kits
// dashboard fixture, with a picture file to import, one-line makers of editable
// kits with drafts, and the clock turned by hand so modals and menus settle.
#pragma once

#include <QCoreApplication>
#include <QListView>
#include <QTest>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Image/ImageFileType.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/General/MetaKey.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalController.hpp"
#include "tests/PlimoApp/Kits/KitsDashboardFixture.hpp"
#include "tests/support/ImageFixtures.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app::testing {

inline void advancePanelsClock(double seconds) { testClock().advanceInSteps(seconds, AnimationEngine::kFrameInterval); }

class PanelsDashboardFixture : public KitsDashboardFixture {
protected:
    ~PanelsDashboardFixture() override {
        advancePanelsClock(3);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A kit named `name` in `scope` whose content the user may edit, with its draft.
    std::shared_ptr<ScopeKit> editableKit(const std::shared_ptr<Scope>& scope, const std::string& kitID,
                                          const std::string& name, const std::string& permissions = "edit_content") {
        auto made = kit(scope, kitID, permissions, {{"name", Value(name)}});
        version(kitID, 0, scope->id());
        return made;
    }

    // A small PNG file in the test's folder.
    std::filesystem::path screenshotFile(const std::string& name = "Screenshot 1.png") {
        const test::Bytes bytes = test::encodedSolid(ImageFileType::png, 24, 16, 0xff3366ff);
        const std::filesystem::path path = folder / name;
        test::writeFile(path, std::string(bytes.begin(), bytes.end()));
        return path;
    }

    // The stored preference under `key`.
    std::optional<std::string> stored(PreferenceKey key) const { return session->preference(key); }

    // The items of `draft`.
    std::vector<std::shared_ptr<Item>> itemsIn(const std::shared_ptr<KitVersion>& draft) {
        std::vector<std::shared_ptr<Item>> found;
        for (const auto& object : main().fetch(FetchRequest("Item"))) {
            auto item = std::dynamic_pointer_cast<Item>(object);
            if (item && item->version() == draft) {
                found.push_back(item);
            }
        }
        return found;
    }

    // Clicks the row `row` of `list`.
    static void clickRow(QListView& list, int row) {
        const QRect rect = list.visualRect(list.model()->index(row, 0));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center());
    }

    static std::vector<std::string> rowTitles(const QListView& list) {
        std::vector<std::string> titles;
        for (int row = 0; row < list.model()->rowCount(); ++row) {
            titles.push_back(list.model()->index(row, 0).data().toString().toStdString());
        }
        return titles;
    }
};

}  // namespace plimo::app::testing
