// The AI alarm group dialog: the lists of face and plate groups with their
// "All" rows, ticking rules, 64-bit group ids and what a save hands back.

#include "ydaialarmgroup.h"

#include "deviceiteminfo.h"

#include "localrecord_fixture.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include <memory>

using lrtest::LocalRecordTest;

namespace {

using Groups = ydAIAlarmGroup::Groups;
using Selection = ydAIAlarmGroup::Selection;

Groups groups(std::initializer_list<std::pair<qint64, const char *>> list)
{
    Groups g;
    for (const auto &p : list)
        g.insert(p.first, QJsonObject{{QStringLiteral("Name"), QString::fromLatin1(p.second)}});
    return g;
}

class AiGroupTest : public LocalRecordTest {
protected:
    // The AI recorder whose group maps the live AI alarm intake reads.
    std::unique_ptr<DeviceIteminfo> device = std::make_unique<DeviceIteminfo>(false);
    DeviceIteminfo *aiDevice() const { return device.get(); }
    QStringList rows(const QListWidget *l) const
    {
        QStringList out;
        for (int i = 0; i < l->count(); ++i)
            out << QStringLiteral("%1:%2").arg(l->item(i)->text()).arg(int(l->item(i)->checkState()));
        return out;
    }
    // Clicks a row's check box as the operator does.
    void clickBox(QListWidget *l, int row)
    {
        QListWidgetItem *item = l->item(row);
        QStyleOptionViewItem opt;
        opt.initFrom(l->viewport());
        opt.rect = l->visualItemRect(item);
        opt.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = l->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, l);
        QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    }
};

} // namespace

TEST_F(AiGroupTest, ListsShowTheGroupsTickedAsTheSelectionSaysWithTheAllRowsState)
{
    struct Case {
        const char *name;
        Selection selection;
        QStringList shown; // text:state (0 un, 1 partly, 2 checked)
    };
    const Groups g = groups({{3, "Staff"}, {1, "VIP"}, {2, "Black"}});
    const Case cases[] = {
        {"empty selection: no All row, first group partly", {}, {"VIP:1", "Black:0", "Staff:0"}},
        {"all ticked", {{1, true}, {2, true}, {3, true}}, {"t14:2", "VIP:2", "Black:2", "Staff:2"}},
        {"mixed", {{1, true}, {2, false}}, {"t14:1", "VIP:2", "Black:0", "Staff:0"}},
        {"unticked only", {{1, false}}, {"t14:0", "VIP:0", "Black:0", "Staff:0"}},
        {"ids not listed", {{9, true}}, {"t14:1", "VIP:0", "Black:0", "Staff:0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ydAIAlarmGroup dialog;
        dialog.setDevice(aiDevice());
        dialog.setSelection(c.selection, {{7, true}});
        dialog.setGroups(g, groups({{7, "Cars"}}));
        EXPECT_EQ(rows(dialog.faceList()), c.shown);
        EXPECT_EQ(rows(dialog.plateList()), (QStringList{"t14:2", "Cars:2"}));
    }
}

TEST_F(AiGroupTest, TickingGroupsSetsTheAllRowAndAllSetsEveryGroup)
{
    ydAIAlarmGroup dialog;
    dialog.setDevice(aiDevice());
    dialog.setSelection({{1, true}, {2, false}}, {});
    dialog.setGroups(groups({{1, "A"}, {2, "B"}}), {});
    dialog.resize(571, 383);
    dialog.show();
    QApplication::processEvents();
    QListWidget *face = dialog.faceList();
    ASSERT_EQ(rows(face), (QStringList{"t14:1", "A:2", "B:0"}));
    clickBox(face, 1); // untick the last ticked group
    EXPECT_EQ(rows(face), (QStringList{"t14:0", "A:0", "B:0"}));
    clickBox(face, 2);
    EXPECT_EQ(rows(face), (QStringList{"t14:1", "A:0", "B:2"}));
    clickBox(face, 1); // every group ticked
    EXPECT_EQ(rows(face), (QStringList{"t14:2", "A:2", "B:2"}));
    clickBox(face, 0); // All off
    EXPECT_EQ(rows(face), (QStringList{"t14:0", "A:0", "B:0"}));
    clickBox(face, 1);
    ASSERT_EQ(rows(face), (QStringList{"t14:1", "A:2", "B:0"}));
    // All while partly checked checks every group.
    face->item(0)->setCheckState(Qt::PartiallyChecked);
    dialog.FacecheckboxStateChanged(face->item(0));
    EXPECT_EQ(rows(face), (QStringList{"t14:2", "A:2", "B:2"}));
    dialog.FacecheckboxStateChanged(nullptr);
}

// A group's 64-bit id stays whole, and a group whose id reads -1 in an int
// is a group, not the "All" row.
TEST_F(AiGroupTest, GroupIdsAreSixtyFourBitAndNoneIsTakenForTheAllRow)
{
    const qint64 big = (qint64(5) << 32) | 7;   // an int would keep only 7
    const qint64 minusOne = 0xFFFFFFFFll;        // an int would read -1
    ydAIAlarmGroup dialog;
    dialog.setDevice(aiDevice());
    dialog.setSelection({{big, true}, {minusOne, true}, {7, false}}, {{-1, false}});
    dialog.setGroups(groups({{big, "Big"}, {minusOne, "Wide"}, {7, "Seven"}}), groups({{-1, "Minus"}}));
    QListWidget *face = dialog.faceList();
    ASSERT_EQ(face->count(), 4);
    EXPECT_TRUE(ydAIAlarmGroup::isAllRow(face->item(0)));
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(ydAIAlarmGroup::isAllRow(face->item(i))) << i;
    // Clicking the group "Wide" follows the group rule, not the All rule.
    face->item(2)->setCheckState(Qt::Unchecked);
    dialog.FacecheckboxStateChanged(face->item(2));
    EXPECT_EQ(face->item(3)->checkState(), Qt::Checked) << "the other groups keep their ticks";
    EXPECT_EQ(face->item(0)->checkState(), Qt::PartiallyChecked);
    QListWidget *plate = dialog.plateList();
    ASSERT_EQ(plate->count(), 2);
    plate->item(1)->setCheckState(Qt::Checked);
    dialog.LPcheckboxStateChanged(plate->item(1));
    EXPECT_EQ(plate->item(0)->checkState(), Qt::Checked);

    QSignalSpy saved(&dialog, &ydAIAlarmGroup::selectionSaved);
    QList<int> done;
        QObject::connect(&dialog, &Widget_DialogBase::doneRequest, [&done](int r, QObject *) { done << r; });
    dialog.saveButton()->click();
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done.at(0), 1);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(dialog.faceSelection(), (Selection{{big, true}, {minusOne, false}, {7, false}}));
    EXPECT_EQ(dialog.plateSelection(), (Selection{{-1, true}}));
    // The device record's maps are what the live AI alarms are filtered by.
    EXPECT_EQ(device->m_faceAlarmGroups, dialog.faceSelection());
    EXPECT_EQ(device->m_plateAlarmGroups, dialog.plateSelection());
}

TEST_F(AiGroupTest, SavingEveryGroupTickedStoresTrueAndCancelOrNoDeviceStoresNothing)
{
    {
        ydAIAlarmGroup dialog;
        dialog.setDevice(aiDevice());
        dialog.setSelection({{1, false}}, {});
        dialog.setGroups(groups({{1, "A"}, {2, "B"}}), groups({{4, "P"}}));
        dialog.faceList()->item(0)->setCheckState(Qt::Checked);
        dialog.FacecheckboxStateChanged(dialog.faceList()->item(0));
        dialog.onSaveData();
        EXPECT_EQ(dialog.faceSelection(), (Selection{{1, true}, {2, true}}));
        EXPECT_EQ(dialog.plateSelection(), (Selection{{4, true}})) << "an empty selection lists the group unticked, the first row partly";
        EXPECT_EQ(device->m_faceAlarmGroups, (Selection{{1, true}, {2, true}}));
        EXPECT_EQ(device->m_plateAlarmGroups, (Selection{{4, true}}));
    }
    struct Case {
        bool device;
        bool cancel;
        int result;
    };
    for (const Case &c : {Case{true, true, -1}, Case{false, false, 1}}) {
        device->m_faceAlarmGroups = {{1, false}};
        ydAIAlarmGroup dialog;
        if (c.device)
            dialog.setDevice(aiDevice());
        dialog.setSelection({{1, true}}, {});
        dialog.setGroups(groups({{1, "A"}}), {});
        QSignalSpy saved(&dialog, &ydAIAlarmGroup::selectionSaved);
        QList<int> done;
        QObject::connect(&dialog, &Widget_DialogBase::doneRequest, [&done](int r, QObject *) { done << r; });
        (c.cancel ? dialog.cancelButton() : dialog.saveButton())->click();
        ASSERT_EQ(done.size(), 1);
        EXPECT_EQ(done.at(0), c.result);
        EXPECT_TRUE(saved.isEmpty());
        EXPECT_EQ(device->m_faceAlarmGroups, (Selection{{1, false}})) << "the device's map is untouched";
    }
}
