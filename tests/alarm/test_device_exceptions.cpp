// Device exception notices: one pending notice per device (its latest, at the
// end), the list dialog's mute check boxes writing the device's flag by id,
// closing the list removing only what it showed, and the red bar's clicks.
#include "dialog_alarm.h"

#include "language_text.h"
#include "test_support.h"
#include "ydalarmeventdelegate.h"
#include "ydequipmentheadview.h"

#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <map>

namespace {

// Feeds notices into a Dialog_Alarm and checks what stays pending, which devices get muted and how
// the bar answers clicks. The runModal hook replaces the modal loop: it notes the number of rows,
// runs the test's duringList callback as if the list were open, and returns the chosen result, so
// openAlarmlist finishes within one call. Tests therefore set result and duringList before they
// open the list. Mute choices land in a map keyed by device id.
DeviceExceptionEntry notice(qint64 device, const QString &message, const QString &time = "2026-01-02 03:04:05")
{
    return {time, QStringLiteral("dev%1").arg(device), QStringLiteral("Disk"), message, device};
}

QStringList messages(const QList<DeviceExceptionEntry> &list)
{
    QStringList out;
    for (const auto &e : list)
        out << e.message;
    return out;
}

class DeviceExceptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Looks for the id before reading it, because operator[] would insert an entry and one
        // test expects the map to stay empty.
        hooks.isMuted = [this](qint64 id) { return muted.count(id) && muted[id]; };
        hooks.setMuted = [this](qint64 id, bool on) { muted[id] = on; };
        hooks.runModal = [this](QWidget *content, QWidget *) {
            auto *list = qobject_cast<AlarmListDialog *>(content);
            // Taken before the callback runs, so notices that arrive while the list is open aren't
            // counted.
            shownRows = list->model()->rowCount();
            if (duringList)
                duringList(list);
            return result;
        };
        popup = std::make_unique<Dialog_Alarm>("caption", nullptr, hooks);
    }
    DeviceExceptionHooks hooks;
    std::map<qint64, bool> muted;
    std::function<void(AlarmListDialog *)> duringList;
    int result = -1;
    // -1 means that no list was opened, which differs from 0, a list opened without rows.
    int shownRows = -1;
    // Declared last and so destroyed first, while the members its hooks refer to still exist.
    std::unique_ptr<Dialog_Alarm> popup;
};

TEST_F(DeviceExceptions, EachDeviceKeepsItsLatestNoticeAtTheEnd)
{
    popup->addAlarmInfo(notice(1, "a1"));
    popup->addAlarmInfo(notice(2, "b1"));
    popup->addAlarmInfo(notice(3, "c1"));
    popup->addAlarmInfo(notice(1, "a2"));
    EXPECT_EQ(messages(popup->pending()), (QStringList{"b1", "c1", "a2"}));
    // Same name and category but another device id: a notice of its own.
    DeviceExceptionEntry other = notice(2, "b-other");
    // Only the id differs from device 2's notice, so the list grows from 3 to 4 and nothing is
    // replaced.
    other.deviceId = 9;
    popup->addAlarmInfo(other);
    EXPECT_EQ(popup->pending().size(), 4);
    popup->closeDialog();
    EXPECT_TRUE(popup->pending().isEmpty());
}

TEST_F(DeviceExceptions, ClosingTheListRemovesWhatItShowedOnly)
{
    struct Case {
        int result;
        QStringList after;
    };
    // The list shows a1, b1, c1 and d1; "late" arrives and a2 replaces a1 meanwhile. Result -1
    // removes b1, c1 and d1 but keeps a2, which was never shown. Result 1 removes nothing.
    const Case cases[] = {{-1, {"late", "a2"}}, {1, {"b1", "c1", "d1", "late", "a2"}}};
    for (const Case &c : cases) {
        // Builds a new popup, so the second case starts without the first one's notices.
        SetUp();
        for (int d : {1, 2, 3, 4})
            popup->addAlarmInfo(notice(d, QString(QChar('a' + d - 1)) + "1"));
        result = c.result;
        duringList = [&](AlarmListDialog *) {
            popup->addAlarmInfo(notice(5, "late"));
            popup->addAlarmInfo(notice(1, "a2", "2026-01-02 03:09:00")); // replaces a shown one
        };
        popup->openAlarmlist();
        EXPECT_EQ(shownRows, 4);
        EXPECT_EQ(messages(popup->pending()), c.after) << c.result;
    }
}

TEST_F(DeviceExceptions, ATickMutesTheDeviceByIdAndMutedNoticesGo)
{
    for (int d : {1, 2, 3})
        popup->addAlarmInfo(notice(d, QStringLiteral("n%1").arg(d)));
    result = 0; // left open: nothing removed on return
    duringList = [&](AlarmListDialog *list) {
        AlarmListDialogModel *m = list->model();
        ASSERT_EQ(m->rowCount(), 3);
        EXPECT_EQ(m->data(m->index(1, AlarmListDialogModel::CheckColumn), Qt::CheckStateRole).toInt(), 0);
        // The value 2 is Qt::Checked. Row 1 belongs to device 2, and the map must receive that id
        // and not the row number.
        m->setData(m->index(1, AlarmListDialogModel::CheckColumn), 2, Qt::CheckStateRole);
        // The device is muted at once, while the list is still open.
        EXPECT_TRUE(muted[2]);
        EXPECT_FALSE(muted[1]);
    };
    popup->openAlarmlist();
    // Muting alone removes nothing: device 2's notice stays pending until the list is opened
    // again.
    EXPECT_EQ(messages(popup->pending()), (QStringList{"n1", "n2", "n3"}));
    // The next opening drops the muted device's notice and shows its state.
    duringList = [&](AlarmListDialog *list) {
        AlarmListDialogModel *m = list->model();
        ASSERT_EQ(m->rowCount(), 2);
        EXPECT_EQ(m->data(m->index(0, 2), Qt::DisplayRole).toString(), "dev1");
        EXPECT_EQ(m->data(m->index(1, 2), Qt::DisplayRole).toString(), "dev3");
        // The header's tick mutes every shown device; unticking frees them.
        list->show();
        QDir().mkpath(yd::test::binDir() + QStringLiteral("/../screenshots/alarm"));
        EXPECT_TRUE(list->grab().save(yd::test::binDir() + QStringLiteral("/../screenshots/alarm/device_exception_list.png")));
        YdEquipmentHeadView *h = list->header();
        // The click goes to the viewport, which is the widget that receives mouse events in a Qt
        // item view.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, h->checkBoxRect().center());
        EXPECT_TRUE(muted[1] && muted[3]);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, h->checkBoxRect().center());
        EXPECT_FALSE(muted[1] || muted[3]);
    };
    popup->openAlarmlist();
    EXPECT_EQ(messages(popup->pending()), (QStringList{"n1", "n3"}));
    EXPECT_EQ(shownRows, 2);
}

TEST_F(DeviceExceptions, NoticeWithoutADeviceIsNeverMuted)
{
    popup->addAlarmInfo(notice(0, "nobody"));
    result = 0;
    // Device id 0 means no device: its row offers no check state, and an attempt to tick it must
    // not reach setMuted.
    duringList = [&](AlarmListDialog *list) {
        AlarmListDialogModel *m = list->model();
        EXPECT_FALSE(m->data(m->index(0, AlarmListDialogModel::CheckColumn), Qt::CheckStateRole).isValid());
        m->setData(m->index(0, AlarmListDialogModel::CheckColumn), 2, Qt::CheckStateRole);
    };
    popup->openAlarmlist();
    EXPECT_TRUE(muted.empty());
    EXPECT_EQ(popup->pending().size(), 1);
}

TEST_F(DeviceExceptions, BarClicksAndCaption)
{
    Dialog_AlarmBar *bar = popup->titleBar();
    popup->show();
    EXPECT_EQ(bar->captionLabel()->text(), "caption");
    EXPECT_EQ(bar->captionLabel()->x(), (bar->width() - 200) / 2);
    QSignalSpy view(bar, &Dialog_AlarmBar::ViewAlarm);
    result = 0;
    QTest::mouseClick(bar, Qt::RightButton);
    EXPECT_EQ(view.count(), 0);
    // Still the starting value, so the right click opened no list.
    EXPECT_EQ(shownRows, -1);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(view.count(), 1);
    EXPECT_EQ(shownRows, 0); // the list opened, empty
    EXPECT_FALSE(popup->isVisible());

    // The left click has hidden the popup, so it is shown again before the close button is tried
    // with one notice pending.
    popup->addAlarmInfo(notice(1, "x"));
    popup->show();
    QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(popup->pending().isEmpty());
    EXPECT_FALSE(popup->isVisible());
}

} // namespace
