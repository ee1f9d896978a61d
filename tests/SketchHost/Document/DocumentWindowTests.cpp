#include "tools/plimo-sketch-host/DocumentWindow.hpp"

#include <QSplitter>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "tests/SketchHost/Document/SketchArchive.hpp"
#include "tests/support/TempDir.hpp"
#include "tools/plimo-sketch-host/HostDocument.hpp"

namespace sk {
namespace {

QTreeWidgetItem* layerItemNamed(QTreeWidget& list, const QString& name) {
    const auto found = list.findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

TEST(DocumentWindow, ClickingLayersSelectsThemInTheDocument) {
    plimo::test::TempDir folder;
    test::writeArchive(folder / "card.sketch", test::sampleDocumentEntries());
    HostDocument document(SketchDocument::open(folder / "card.sketch"));
    DocumentWindow& window = document.window();
    QObject::connect(&window, &DocumentWindow::selectionEdited, [&document](const QStringList& ids) {
        std::vector<std::string> selected;
        for (const QString& id : ids) {
            selected.push_back(id.toStdString());
        }
        document.model().select(selected);
    });
    window.QMainWindow::show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The canvas sits where plug-ins look for it.
    auto* split = window.findChild<QSplitter*>("MSSplitView");
    ASSERT_NE(split, nullptr);
    EXPECT_NE(split->findChild<QWidget*>("MSContentDrawView"), nullptr);

    QTreeWidget& list = window.layerList();
    QTreeWidgetItem* title = layerItemNamed(list, "Title");
    QTreeWidgetItem* button = layerItemNamed(list, "Button/Primary");
    ASSERT_TRUE(title && button);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(title).center());
    EXPECT_EQ(document.model().selection(), std::vector<std::string>{"T1"});
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, list.visualItemRect(button).center());
    EXPECT_EQ(document.model().selection(), (std::vector<std::string>{"T1", "S1"}));

    // Removing the selection takes the layers out of the list too.
    document.removeSelection();
    EXPECT_EQ(layerItemNamed(list, "Title"), nullptr);
    EXPECT_NE(layerItemNamed(list, "Card"), nullptr);
    EXPECT_TRUE(window.windowTitle().endsWith(" *"));
}

}  // namespace
}  // namespace sk
