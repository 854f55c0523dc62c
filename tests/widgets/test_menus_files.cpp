// File chooser and menu rows.
#include "test_env.h"

#include "ydfiledialog.h"
#include "ydviews.h"
#include "ydwidgetaction.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Finds the dialog that exec() is blocking on. The result is null when no modal widget is active
// or it is of another class, so callers check it before use.
YdMacFileDialog *openDialog()
{
    return qobject_cast<YdMacFileDialog *>(QApplication::activeModalWidget());
}

TEST(FileChooser, CancelLeavesNothingChosenAndRunsOnce)
{
    TestWidgetsEnv env;
    YdFileDialog chooser;
    EXPECT_EQ(chooser.directory, QDir::homePath());
    int opened = 0;
    // Set up before exec(), which does not return until the dialog is closed; the dialog has to be
    // answered from inside its own event loop.
    whenModal([&] {
        if (YdMacFileDialog *d = openDialog()) {
            ++opened;
            d->reject();
        }
    });
    chooser.exec();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(chooser.selectedFile.isEmpty());
    EXPECT_TRUE(chooser.selectedFiles.isEmpty());
    chooser.exec(); // returns at once: no dialog to close
    EXPECT_EQ(opened, 1);
}

TEST(FileChooser, PicksAFileWithTheListFilters)
{
    TestWidgetsEnv env;
    yd::test::TempDir dir;
    const QString file = dir.write(QStringLiteral("devices.xlsx"), "x");
    YdFileDialog chooser;
    chooser.directory = dir.path();
    // The single filter is set as well, to show that the list wins: the dialog ends up with the
    // two list entries and no *.txt.
    chooser.nameFilter = QStringLiteral("*.txt");
    chooser.nameFilters = QStringList{QStringLiteral("Excel (*.xlsx)"), QStringLiteral("CSV (*.csv)")};
    chooser.fileMode = 1;
    QStringList filters;
    whenModal([&] {
        YdMacFileDialog *d = openDialog();
        // A failed ASSERT returns from this lambda only. The test itself carries on after exec().
        ASSERT_NE(d, nullptr);
        filters = d->nameFilters();
        EXPECT_NE(dynamic_cast<YdItemDelegate *>(d->itemDelegate()), nullptr);
        d->selectFile(file);
        // accept() is protected in QFileDialog but still a slot, so it can be invoked by name
        // through the meta object.
        QMetaObject::invokeMethod(d, "accept");
    });
    chooser.exec();
    EXPECT_EQ(filters, chooser.nameFilters);
    EXPECT_EQ(chooser.selectedFile, file);
    EXPECT_EQ(chooser.selectedFiles, QStringList{file});
    EXPECT_EQ(chooser.selectedFilter, QStringLiteral("Excel (*.xlsx)"));
}

TEST(FileChooser, DirectoryModesGetNoFilter)
{
    TestWidgetsEnv env;
    yd::test::TempDir dir;
    YdFileDialog chooser;
    chooser.directory = dir.path();
    chooser.nameFilter = QStringLiteral("*.txt");
    chooser.fileMode = 2;
    // The option is passed along with useOption set, and the dialog has to report it as on.
    chooser.useOption = true;
    chooser.option = QFileDialog::ShowDirsOnly;
    QStringList filters;
    bool dirsOnly = false;
    whenModal([&] {
        YdMacFileDialog *d = openDialog();
        ASSERT_NE(d, nullptr);
        filters = d->nameFilters();
        dirsOnly = d->testOption(QFileDialog::ShowDirsOnly);
        d->reject();
    });
    chooser.exec();
    EXPECT_FALSE(filters.contains(QStringLiteral("*.txt")));
    EXPECT_TRUE(dirsOnly);
}

TEST(MenuRow, TextKeepsItsPlaceWithoutAnIcon)
{
    TestWidgetsEnv env;
    YdWidgetAction action;
    action.setText(QStringLiteral("Open all"));
    YdWidgetActionWidget *row = action.row();
    auto *lay = qobject_cast<QHBoxLayout *>(row->layout());
    EXPECT_EQ(lay->contentsMargins().left(), 16);
    // The row is not shown in this test, so isVisible() would be false either way. isVisibleTo
    // tells whether the button itself has been hidden.
    EXPECT_FALSE(row->iconButton()->isVisibleTo(row));
    action.setIcon(QIcon(env.image(QStringLiteral("preview/Zoom"), QStringLiteral("png"))));
    EXPECT_EQ(lay->contentsMargins().left(), 0);
    action.hideIcon();
    EXPECT_EQ(lay->contentsMargins().left(), 16);
    // The icon button becomes a square of the row's height and the text takes the rest: 200 - 30 =
    // 170 wide.
    action.setItemSize(QSize(200, 30));
    EXPECT_EQ(row->iconButton()->size(), QSize(30, 30));
    EXPECT_EQ(row->textLabel()->size(), QSize(170, 30));
}

TEST(MenuRow, HoverRepolishesOnceAndSubmenuCloseDropsIt)
{
    TestWidgetsEnv env;
    QMenu top;
    auto *action = new YdWidgetAction(&top);
    auto *sub = new QMenu(&top);
    action->setMenu(sub);
    action->setHasSubmenu(true);
    top.addAction(action);
    YdWidgetActionWidget *row = action->row();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(row, &enter);
    // A second Enter while already hovered must not polish again, so the count stays at 1.
    QCoreApplication::sendEvent(row, &enter);
    EXPECT_EQ(row->polishCount(), 1);
    EXPECT_TRUE(row->property("hover").toBool());
    // Emitted by hand, since the submenu was not opened. Pending events are run before the check,
    // so a queued reset of the hover property counts too.
    emit sub->aboutToHide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(row->property("hover").toBool());
    QSignalSpy triggered(action, &QAction::triggered);
    action->setIcon(QIcon(env.image(QStringLiteral("preview/Zoom"), QStringLiteral("png"))));
    // Clicking the icon has to act as choosing the row, with the action triggered once and not
    // twice.
    row->iconButton()->click();
    EXPECT_EQ(triggered.count(), 1);
}

} // namespace
