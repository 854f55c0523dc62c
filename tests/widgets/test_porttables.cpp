// The PoE switch port tables: column menus of the port header, the setting
// combo boxes, the VLAN buttons and the PVID combo box.
#include "test_env.h"

#include "ydportdelegates.h"

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Collects the texts in menu order and skips hidden actions, so an entry that the header hides
// rather than removes counts as absent in the checks.
QStringList visibleEntries(QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions())
        if (a->isVisible())
            out.append(a->text());
    return out;
}

// The int parameter is the header's mode and is read by the TEST_P cases only. A TEST_F on this
// fixture has no parameter, so it must pass its mode to build() itself and not call GetParam().
class PortHeader : public ::testing::TestWithParam<int> {
protected:
    void build(int mode)
    {
        // The view is the header's parent and deletes it, so the fixture keeps a plain pointer.
        header = new YdPortSwControlHeaderView(mode, Qt::Horizontal, &view);
        view.setHorizontalHeader(header);
        // The column count follows the header's titles, which differ by mode: five in mode 0, two
        // in modes 1 to 4. Without columns there would be no sections to click.
        model.setColumnCount(header->titles().size());
        model.setRowCount(3);
        view.setModel(&model);
        view.resize(900, 200);
        view.show();
        // Lets the show and layout events run first, since the clicks aim at section positions in
        // the shown header.
        QCoreApplication::processEvents();
    }
    // Opens the section's menu with a click on its mark and reads it while
    // it runs, then chooses `entry` (or closes it when empty).
    QStringList openAndChoose(int section, const QString &entry)
    {
        QStringList seen;
        // Must be set up before the click: the list is returned as soon as the click comes back,
        // so the menu has to be read and closed by then. `seen` is captured by reference to carry
        // the texts out.
        whenModal([&seen, entry] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // A failed ASSERT leaves this lambda only. The test itself goes on, with an empty list
            // returned.
            ASSERT_TRUE(menu);
            seen = visibleEntries(menu);
            // Return triggers the active action, so the entry is made active by its text first.
            // Escape closes the menu without triggering one.
            for (QAction *a : menu->actions())
                if (a->text() == entry)
                    menu->setActiveAction(a);
            QTest::keyClick(menu, entry.isEmpty() ? Qt::Key_Escape : Qt::Key_Return);
        });
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->hotSpot(section).center());
        return seen;
    }
    // Members are destroyed in reverse order: the view goes first, while its model and the
    // environment still exist.
    TestWidgetsEnv env;
    QStandardItemModel model;
    QTableView view;
    YdPortSwControlHeaderView *header = nullptr;
};

TEST_F(PortHeader, AttributePageOffersSpeedsWithoutGigabitWhenHidden)
{
    build(0);
    EXPECT_EQ(header->titles().size(), 5);
    QSignalSpy change(header, &YdPortSwControlHeaderView::ChangeSwStateSig);
    EXPECT_EQ(openAndChoose(1, QStringLiteral("100M")),
              (QStringList{QStringLiteral("text#1943"), QStringLiteral("10M"), QStringLiteral("100M"), QStringLiteral("1000M")}));
    ASSERT_EQ(change.count(), 1);
    // The signal carries the section number and the chosen text, not the position of the entry in
    // the menu.
    EXPECT_EQ(change.at(0), (QList<QVariant>{1, QStringLiteral("100M")}));
    header->setGigabitHidden(true);
    header->setGigabitHidden(false); // never cleared once set
    // Four entries less the hidden one make three, although the call just before passed false.
    EXPECT_EQ(openAndChoose(1, QStringLiteral("100M")).size(), 3);
    EXPECT_EQ(change.count(), 2); // the same entry again still reports
    openAndChoose(4, QStringLiteral("text#75"));
    EXPECT_EQ(change.last(), (QList<QVariant>{4, QStringLiteral("text#75")}));
    EXPECT_TRUE(header->hotSpot(0).isEmpty());
    // Section 0 has an empty hot spot to aim at, so the click goes 20 pixels into the section. The
    // count stays at the three reports made so far.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 20, 10));
    EXPECT_EQ(change.count(), 3);
}

TEST_P(PortHeader, OtherPagesHaveOneOnOffColumn)
{
    build(GetParam());
    EXPECT_EQ(header->titles().size(), 2);
    QSignalSpy change(header, &YdPortSwControlHeaderView::ChangeSwStateSig);
    EXPECT_EQ(openAndChoose(1, QStringLiteral("text#70")), (QStringList{QStringLiteral("text#70"), QStringLiteral("text#75")}));
    EXPECT_EQ(change.at(0), (QList<QVariant>{1, QStringLiteral("text#70")}));
}

// Mode 0 is left out because its header has five titles, and has its own test above.
INSTANTIATE_TEST_SUITE_P(Modes, PortHeader, ::testing::Values(1, 2, 3, 4));

TEST(PortSettingCells, ComboEditorsLoadQuietlyAndReportTheOperatorsChoice)
{
    TestWidgetsEnv env;
    QStandardItemModel model(2, 5);
    const QStringList entries = {QStringLiteral("auto"), QStringLiteral("half"), QStringLiteral("full")};
    for (int c = 1; c < 5; ++c) {
        // Qt::UserRole + 2 holds the list of entries and Qt::UserRole + 1 the index of the current
        // one, here 2 for "full". Column 0 gets neither.
        model.setData(model.index(0, c), entries, Qt::UserRole + 2);
        model.setData(model.index(0, c), 2, Qt::UserRole + 1);
    }
    // A view does not own its delegate, so the delegate is declared first and outlives the view.
    ydPropertyConfigDelegate delegate;
    QSignalSpy changed(&delegate, &ydPropertyConfigDelegate::changeSetdata);
    QTableView view;
    view.setItemDelegate(&delegate);
    view.setModel(&model);
    view.resize(700, 200);
    view.show();
    view.openPersistentEditor(model.index(0, 2));
    auto *combo = qobject_cast<QComboBox *>(view.indexWidget(model.index(0, 2)));
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->currentIndex(), 2);
    // The spy was there before the editor opened, so a zero shows that loading index 2 into the
    // combo box was not reported as a choice.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(combo->width(), view.visualRect(model.index(0, 2)).width());
    combo->setCurrentIndex(1);
    ASSERT_EQ(changed.count(), 1);
    // Argument 0 is the cell and argument 1 the new entry index.
    EXPECT_EQ(changed.at(0).at(1).toInt(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>(), model.index(0, 2));
    delegate.setModelData(combo, &model, model.index(0, 2));
    EXPECT_EQ(model.index(0, 2).data(Qt::UserRole + 1).toInt(), 1);
    EXPECT_EQ(delegate.createEditor(view.viewport(), QStyleOptionViewItem(), model.index(0, 0)), nullptr);

    ydPOEorLongConfigDelegate poe;
    QTableView poeView;
    poeView.setItemDelegate(&poe);
    poeView.setModel(&model);
    poeView.resize(700, 200);
    poeView.show();
    poeView.openPersistentEditor(model.index(0, 1));
    auto *onOff = qobject_cast<QComboBox *>(poeView.indexWidget(model.index(0, 1)));
    // The model is shared with the first view, but only column 2 was changed there. Column 1 still
    // holds 2, hence "full" below.
    ASSERT_TRUE(onOff);
    EXPECT_EQ(onOff->width(), 200);
    EXPECT_EQ(onOff->currentText(), QStringLiteral("full"));
    onOff->setCurrentIndex(0);
    poe.setModelData(onOff, &model, model.index(0, 1));
    EXPECT_EQ(model.index(0, 1).data(Qt::UserRole + 1).toInt(), 0);
}

TEST(VlanTable, ButtonsFromTheSecondRowReportTheirRow)
{
    TestWidgetsEnv env;
    QStandardItemModel model(3, 5);
    ydRemoteVlanDelegate delegate;
    QSignalSpy modify(&delegate, &ydRemoteVlanDelegate::ModifyInfo);
    QSignalSpy del(&delegate, &ydRemoteVlanDelegate::deleteInfo);
    QTableView view;
    view.setItemDelegate(&delegate);
    view.setModel(&model);
    view.setColumnWidth(4, 120);
    view.resize(700, 200);
    view.show();
    // Gives the centre of button i in column 4 of row r, in viewport coordinates. The checks below
    // show that button 0 modifies and button 1 deletes. It needs the shown view, as the cell's
    // rectangle comes from its layout.
    auto button = [&](int r, int i) { return ydRemoteVlanDelegate::buttonRect(view.visualRect(model.index(r, 4)), i).center(); };
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, button(0, 0)); // the first VLAN has no buttons
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, button(0, 1));
    EXPECT_EQ(modify.count() + del.count(), 0);
    // Press and release are sent apart so that the pressed state can be read between them; the two
    // together make the click that reports row 2.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, button(2, 0));
    EXPECT_EQ(delegate.pressState(), 1);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, button(2, 0));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, button(1, 1));
    ASSERT_EQ(modify.count(), 1);
    // The rows are reported counting from 0: 2 for the modify button, 1 for the delete button.
    EXPECT_EQ(modify.at(0).at(0).toInt(), 2);
    ASSERT_EQ(del.count(), 1);
    EXPECT_EQ(del.at(0).at(0).toInt(), 1);
}

TEST(VlanPortTable, PvidComboOffersTheCurrentListAndWritesOnlyAChoiceMade)
{
    TestWidgetsEnv env;
    QStandardItemModel model(2, 2);
    // The two rows differ on purpose: 20 is in the list set later, 99 is not.
    model.setData(model.index(0, 1), QStringLiteral("20"), Qt::UserRole + 1);
    model.setData(model.index(1, 1), QStringLiteral("99"), Qt::UserRole + 1);
    ydRemoteVlanPortDelegate delegate;
    QTableView view;
    view.setItemDelegate(&delegate);
    view.setModel(&model);
    view.resize(400, 200);
    view.show();
    view.openPersistentEditor(model.index(0, 1));
    auto *combo = qobject_cast<QComboBox *>(view.indexWidget(model.index(0, 1)));
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->count(), 0); // an empty list
    // Left without a choice while the list is empty: the port keeps its value.
    delegate.setModelData(combo, &model, model.index(0, 1));
    EXPECT_EQ(model.index(0, 1).data(Qt::UserRole + 1).toString(), QStringLiteral("20"));
    delegate.setPortList({1, 10, 20});
    // The editor was opened while the list was empty, so it is loaded again here to take up the
    // new one.
    delegate.setEditorData(combo, model.index(0, 1));
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), QStringLiteral("20"));
    // 99 is no choice: it shows as the hint, nothing is chosen, and leaving
    // the editor keeps it; a choice made is written.
    delegate.setEditorData(combo, model.index(1, 1));
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(combo->placeholderText(), QStringLiteral("99"));
    delegate.setModelData(combo, &model, model.index(1, 1));
    EXPECT_EQ(model.index(1, 1).data(Qt::UserRole + 1).toString(), QStringLiteral("99"));
    // Index 1 of {1, 10, 20} is 10, which replaces the stored 99.
    combo->setCurrentIndex(1);
    delegate.setModelData(combo, &model, model.index(1, 1));
    EXPECT_EQ(model.index(1, 1).data(Qt::UserRole + 1).toString(), QStringLiteral("10"));
}

} // namespace
