/*
 * Sends mouse and drag events to a document window and checks what comes out at the other side.
 * Clicks in the layer list travel through the selectionEdited signal to the document's model, and
 * a removal made on the document travels back to the list and the title. Drags are tried on a
 * window with no document, where the signal itemsDropped is the result. The windows are shown and
 * exposed before any event is sent.
 */
#include "tools/plimo-sketch-host/DocumentWindow.hpp"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSplitter>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "SketchHost/API/HostAPI.hpp"
#include "tests/SketchHost/Document/SketchArchive.hpp"
#include "tests/support/TempDir.hpp"
#include "tools/plimo-sketch-host/HostDocument.hpp"

namespace sk {
namespace {

// The recursive flag reaches layers nested inside groups, which findItems would otherwise skip.
// Returns the first match, or null when there is none.
QTreeWidgetItem* layerItemNamed(QTreeWidget& list, const QString& name) {
    const auto found = list.findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

TEST(DocumentWindow, ClickingLayersSelectsThemInTheDocument) {
    plimo::test::TempDir folder;
    test::writeArchive(folder / "card.sketch", test::sampleDocumentEntries());
    HostDocument document(SketchDocument::open(folder / "card.sketch"));
    DocumentWindow& window = document.window();
    // Carries the ids the window reports into the model, where the test reads the selection back.
    QObject::connect(&window, &DocumentWindow::selectionEdited, [&document](const QStringList& ids) {
        std::vector<std::string> selected;
        for (const QString& id : ids) {
            selected.push_back(id.toStdString());
        }
        document.model().select(selected);
    });
    // The qualified name calls the base class's show, whatever DocumentWindow declares under that
    // name.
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
    // Item views take mouse events on their viewport, and visualItemRect is in the viewport's
    // coordinates.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(title).center());
    EXPECT_EQ(document.model().selection(), std::vector<std::string>{"T1"});
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, list.visualItemRect(button).center());
    EXPECT_EQ(document.model().selection(), (std::vector<std::string>{"T1", "S1"}));

    // Removing the selection takes the layers out of the list too.
    document.removeSelection();
    // Looked up by name again: the item pointers found earlier may not outlive the removal.
    EXPECT_EQ(layerItemNamed(list, "Title"), nullptr);
    EXPECT_NE(layerItemNamed(list, "Card"), nullptr);
    EXPECT_TRUE(window.windowTitle().endsWith(" *"));
}

TEST(DocumentWindow, TakesDropsOfTheApplicationsItemsOnly) {
    DocumentWindow window;
    window.QMainWindow::show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QList<QByteArray> dropped;
    QObject::connect(&window, &DocumentWindow::itemsDropped,
                     [&](const QByteArray& items) { dropped.push_back(items); });
    const QByteArray items = R"([{"uri": "plimo://item/I1", "id": "I1", "version": 0, "type": "SKETCH_SYMBOL"}])";
    struct Case {
        const char* name;
        const char* mimeType;
        bool accepted;
    };
    const Case cases[] = {{"the application's items", kItemMimeType, true}, {"plain text", "text/plain", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is shared by the cases, so the accepted drop must not carry over into the next
        // one.
        dropped.clear();
        QMimeData data;
        // Both cases carry the same bytes, so the type alone decides.
        data.setData(c.mimeType, items);
        const QPoint at = window.rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted);
        // Sent even when the enter was refused, so the window has to check the type at the drop
        // too.
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &drop);
        EXPECT_EQ(dropped, c.accepted ? QList<QByteArray>{items} : QList<QByteArray>{});
    }
}

}  // namespace
}  // namespace sk
