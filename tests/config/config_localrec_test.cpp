// The local recording dialogs: the disk row's reserve and folder, and one
// day's recording times with the days they go to, typed and clicked.
#include "config_fixture.h"
#include "date_text.h"

#include "localrecordhooks.h"
#include "timespans.h"
#include "ydlocalrecdiskmodel.h"
#include "ydmodifylocalrecconfigwidget.h"
#include "ydschtimesettingwidget.h"
#include "ydscheduleboard.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

using namespace configtest;

namespace {

// Lets the tables below write a range as two texts. The order of the ends is not checked, which
// the reversed case relies on.
TimeSegment r(const char *b, const char *e)
{
    return {parseTime(b, "hh:mm"), parseTime(e, "hh:mm")};
}

// Fixture for the dialogs, which are driven through their own child widgets with key and mouse
// events, so that the checks cover the same path as an operator's input.
class LocalRecordDialogs : public ConfigTest {
protected:
    // Records the result a dialog content ends with; 0 while it has not ended.
    struct Ending {
        // Create it before the click that ends the dialog, as a signal sent earlier is not
        // repeated. The connection keeps a pointer to this object, so it must stay in place while
        // the dialog can still send the signal.
        explicit Ending(Widget_DialogBase *w)
        {
            QObject::connect(w, &Widget_DialogBase::doneRequest, w, [this](int r, QObject *) { last = r; });
        }
        int last = 0;
    };
    int result(const Ending &e) const { return e.last; }
    void typeSize(ydModifyLocalRecConfigWidget &w, const QString &text)
    {
        // The old text is deleted as a step of its own because the empty case types nothing
        // afterwards; without the Backspace the old size would remain.
        w.m_sizeEdit->selectAll();
        QTest::keyClick(w.m_sizeEdit, Qt::Key_Backspace);
        QTest::keyClicks(w.m_sizeEdit, text);
    }
    void typeTime(QTimeEdit *e, const QTime &t)
    {
        e->setFocus();
        // Digits go into the selected section, so the hour and the minute are each selected and
        // typed as two digits.
        e->setSelectedSection(QDateTimeEdit::HourSection);
        QTest::keyClicks(e, formatTime(t, "hh"));
        e->setSelectedSection(QDateTimeEdit::MinuteSection);
        QTest::keyClicks(e, formatTime(t, "mm"));
    }
};

TEST_F(LocalRecordDialogs, TheReserveIsCheckedAgainstTheDriveAndStoredInMiB)
{
    struct Case {
        const char *typed;
        bool system;
        bool accepted;
        QString text;
        qint64 mib;
    } cases[] = {
        {"2", true, false, "1.000", 1024},
        {"3", true, true, "3.000", 3072},
        {"0", false, true, "0.000", 0},
        {"100", false, true, "100.000", 102400},     // the whole capacity
        {"100.001", false, false, "1.000", 1024},
        {"abc", false, false, "1.000", 1024},
        {"", false, false, "1.000", 1024},
        {"nan", false, false, "1.000", 1024},   // not a number, though the parser reads it
        {"1e400", false, false, "1.000", 1024},
    };
    // Each row starts with a reserve of 1.000 GB, or 1024 MiB, so a refused input shows as exactly
    // these values left in place.
    for (const Case &c : cases) {
        SavePathRow e;
        e.path = "C:/localRecordFile/";
        // The drive holds 102400 MiB. Typing 3 gives 3 * 1024 = 3072; typing 100 gives 102400,
        // just the capacity, and is accepted, while 100.001 goes past it.
        e.totalSizeMB = 100 * 1024;
        e.isSystemDrive = c.system;
        e.retainSize = "1.000";
        e.reservedSize = 1024;
        // The dialog works on the caller's row through this pointer and writes the result there,
        // so the row is declared first and outlives it.
        ydModifyLocalRecConfigWidget w(&e);
        Ending done(&w);
        w.show();
        typeSize(w, c.typed);
        QTest::mouseClick(w.m_save, Qt::LeftButton);
        // 1 means saved and ended; 0 means the dialog is still waiting for a better value.
        EXPECT_EQ(result(done), c.accepted ? 1 : 0) << c.typed;
        EXPECT_EQ(e.retainSize, c.text) << c.typed;
        EXPECT_EQ(e.reservedSize, c.mib) << c.typed;
        if (!c.accepted) {
            EXPECT_EQ(lastToast(), "t2017") << c.typed;
        }
    }
}

TEST_F(LocalRecordDialogs, TheFolderOfADiskStaysOnItsDriveAndAFolderRowHasNoReserve)
{
    const QString drive = dir.file("disk") + "/";
    SavePathRow disk;
    disk.path = drive + "localRecordFile/";
    disk.totalSizeMB = 1024;
    disk.retainSize = "0.000";
    ydModifyLocalRecConfigWidget w(&disk);
    w.show();
    // The fixture's folder stands in for the operator's choice in the folder dialog.
    env.folder = "Z:/elsewhere";
    QTest::mouseClick(w.m_browse, Qt::LeftButton);
    EXPECT_EQ(lastToast(), "t191");
    EXPECT_EQ(w.m_pathEdit->text(), disk.path);
    env.folder = drive + "records";
    QTest::mouseClick(w.m_browse, Qt::LeftButton);
    EXPECT_EQ(w.m_pathEdit->text(), env.folder);
    // Every path starts with "/": another filesystem is another drive all the same.
    env.folder = "/proc";
    QTest::mouseClick(w.m_browse, Qt::LeftButton);
    // A refused choice keeps the last accepted folder, not the one the row came with.
    EXPECT_EQ(w.m_pathEdit->text(), drive + "records");
    // No browse follows; this only restores the value that the saved path is compared with below.
    env.folder = drive + "records";
    // Save is off while local recording runs.
    w.setdisenable(true);
    EXPECT_FALSE(w.m_save->isEnabled());
    // A disabled button ignores clicks, so Save has to be enabled again before it is pressed.
    w.setdisenable(false);
    QTest::mouseClick(w.m_save, Qt::LeftButton);
    EXPECT_EQ(disk.path, env.folder);

    SavePathRow folder;
    folder.path = dir.file("clips");
    folder.custom = true;
    ydModifyLocalRecConfigWidget f(&folder);
    f.show();
    EXPECT_FALSE(f.m_sizeEdit->isVisible());
    // The same kind of choice was refused for the disk row; a custom row is not tied to a drive.
    env.folder = "Q:/anywhere";
    QTest::mouseClick(f.m_browse, Qt::LeftButton);
    Ending done(&f);
    QTest::mouseClick(f.m_save, Qt::LeftButton);
    EXPECT_EQ(result(done), 1);
    EXPECT_EQ(folder.path, "Q:/anywhere");
    EXPECT_EQ(folder.reservedSize, 0);
}

// Save was on until the disk job's first report, up to 3 s after opening,
// while channels recorded: the recorder itself decides it at opening.
TEST_F(LocalRecordDialogs, SaveStartsOffWhenChannelsRecordAtOpening)
{
    // The hook is shared by the whole process, so the old function is kept and put back at the end
    // for the tests that follow.
    const std::function<bool()> saved = LocalRecordHooks::get().isRecording;
    for (bool recording : {true, false}) {
        // It must be in place before the dialog is built, because the state of Save is checked
        // right after opening.
        LocalRecordHooks::get().isRecording = [recording] { return recording; };
        SavePathRow disk;
        disk.path = dir.file("disk") + "/localRecordFile/";
        disk.totalSizeMB = 1024;
        ydModifyLocalRecConfigWidget w(&disk);
        w.show();
        EXPECT_EQ(w.m_save->isEnabled(), !recording) << recording;
    }
    LocalRecordHooks::get().isRecording = saved;
}

TEST_F(LocalRecordDialogs, TheFolderChooserOffersFoldersAloneFromTheRowsFolder)
{
    const QString drive = dir.file("disk");
    // Both folders must exist on disk, since the real chooser opens in one and selects the other.
    QDir().mkpath(drive + "/localRecordFile");
    QDir().mkpath(drive + "/records");
    SavePathRow disk;
    disk.path = drive + "/localRecordFile";
    disk.totalSizeMB = 1024;
    ydModifyLocalRecConfigWidget w(&disk);
    w.show();
    env.realChooser = true;
    bool dirsOnly = false, folderMode = false;
    QString opened;
    // The click on Browse blocks inside the chooser's own event loop, so the work on the chooser
    // is queued first and runs within that loop. The locals captured by reference stay valid, as
    // the click returns only after the chooser has closed.
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dirsOnly = dlg->testOption(QFileDialog::ShowDirsOnly);
        folderMode = dlg->fileMode() == QFileDialog::Directory;
        opened = dlg->directory().absolutePath();
        dlg->selectFile(drive + "/records");
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dlg, "accept");
    });
    QTest::mouseClick(w.m_browse, Qt::LeftButton);
    EXPECT_TRUE(folderMode);
    EXPECT_TRUE(dirsOnly);
    EXPECT_EQ(opened, disk.path);
    EXPECT_EQ(w.m_pathEdit->text(), drive + "/records");
}

TEST_F(LocalRecordDialogs, RangesThatTouchAreJoinedDroppedOrKeptApartAndSorted)
{
    struct Case {
        const char *name;
        QList<TimeSegment> rows;
        QList<TimeSegment> saved;
    } cases[] = {
        {"one minute apart join", {r("08:00", "09:00"), r("09:01", "10:00")}, {r("08:00", "10:00")}},
        {"two minutes apart stay", {r("08:00", "09:00"), r("09:02", "10:00")}, {r("08:00", "09:00"), r("09:02", "10:00")}},
        {"empty and reversed dropped", {r("10:00", "10:00"), r("11:00", "10:30")}, {}},
        {"to the last minute", {r("22:00", "23:00"), r("23:01", "23:59")}, {r("22:00", "23:59")}},
        {"chains in any order", {r("10:00", "11:00"), r("09:00", "10:30"), r("10:45", "12:00")}, {r("09:00", "12:00")}},
        {"sorted by begin", {r("15:00", "16:00"), r("01:00", "02:00"), r("07:00", "08:00")},
         {r("01:00", "02:00"), r("07:00", "08:00"), r("15:00", "16:00")}},
    };
    // In the chain case 09:00-10:30 does not reach 10:45 by itself. It first grows to 11:00
    // through 10:00-11:00 and only then takes in 10:45-12:00, so the end to compare with is that
    // of the joined range.
    for (const Case &c : cases) {
        ydSchTimeSettingWidget w(2, {});
        w.show();
        for (int i = 0; i < c.rows.size(); ++i) {
            ydSchTimeItem *item = w.m_items.at(i);
            // The click lands near the left edge, on the box itself, because the widget can be
            // wider than its box and text.
            QTest::mouseClick(item->m_check, Qt::LeftButton, {}, QPoint(5, item->m_check->height() / 2));
            typeTime(item->m_begin, c.rows[i].begin);
            typeTime(item->m_end, c.rows[i].end);
        }
        Ending done(&w);
        QTest::mouseClick(w.m_save, Qt::LeftButton);
        // The dialog also ends with 1 when every range was dropped: an empty list is a valid
        // result and leaves the day without times.
        EXPECT_EQ(result(done), 1) << c.name;
        EXPECT_EQ(w.timeRanges, c.saved) << c.name;
        EXPECT_EQ(w.selectedDays(), QList<int>{2}) << c.name;
    }
}

TEST_F(LocalRecordDialogs, TheDayShowsItsFirstEightRangesAndGoesToTheChosenDays)
{
    QList<TimeSegment> ten;
    // Half an hour at every second hour, 00:00 to 18:00; the eighth, at index 7, is 14:00-14:30.
    for (int h = 0; h < 10; ++h)
        ten << TimeSegment{QTime(h * 2, 0), QTime(h * 2, 30)};
    ydSchTimeSettingWidget w(4, ten);
    w.show();
    ASSERT_EQ(w.m_items.size(), 8);
    EXPECT_TRUE(w.m_items.at(7)->isChecked());
    EXPECT_EQ(w.m_items.at(7)->timeRange(), ten.at(7));
    // The edited day's own button is disabled, so that day cannot be deselected and is among the
    // selected days below.
    EXPECT_FALSE(w.m_dayButtons.at(4)->isEnabled());
    QTest::mouseClick(w.m_dayButtons.at(0), Qt::LeftButton);
    QTest::mouseClick(w.m_dayButtons.at(6), Qt::LeftButton);
    QTest::mouseClick(w.m_save, Qt::LeftButton);
    EXPECT_EQ(w.selectedDays(), (QList<int>{0, 4, 6}));
    EXPECT_EQ(w.timeRanges, ten.mid(0, 8)) << "only what the eight rows hold";

    // With no ranges given, the first row offers the whole day but stays unticked.
    ydSchTimeSettingWidget fresh(1, {});
    EXPECT_FALSE(fresh.m_items.at(0)->isChecked());
    EXPECT_EQ(fresh.m_items.at(0)->timeRange(), r("00:00", "23:59"));
    screenshot(&w, "config_local_record_times");
}

// The program's editor opened from the week board's day button: the day's
// spans come in, the saved rows go to the chosen days of the board.
TEST_F(LocalRecordDialogs, WeekBoardDayButtonOpensTheRealEditor)
{
    installScheduleTimeEditor();
    ydScheduleFrame frame;
    frame.resize(600, 300);
    frame.show();
    // Seven days of 48 half hours. Day 3 at 08:00 is cell 3 * 48 + 16 = 160.
    std::array<quint8, 336> grid{};
    grid[size_t(3 * 48 + 16)] = 1;
    // The same half hour is given twice, as a grid cell and as an exact segment, so both start in
    // agreement.
    frame.setSchedule(grid.data(), {{3, {r("08:00", "08:30")}}});
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *editor = modal ? modal->findChild<ydSchTimeSettingWidget *>() : nullptr;
        ASSERT_TRUE(editor);
        seen = true;
        EXPECT_TRUE(editor->m_items.at(0)->isChecked());
        EXPECT_EQ(editor->m_items.at(0)->timeRange(), r("08:00", "08:30"));
        ydSchTimeItem *second = editor->m_items.at(1);
        QTest::mouseClick(second->m_check, Qt::LeftButton, {}, QPoint(5, second->m_check->height() / 2));
        typeTime(second->m_begin, QTime(20, 0));
        typeTime(second->m_end, QTime(21, 0));
        QTest::mouseClick(editor->m_dayButtons.at(5), Qt::LeftButton);
        QTest::mouseClick(editor->m_save, Qt::LeftButton);
    });
    QTest::mouseClick(frame.dayButton(3), Qt::LeftButton);
    // The factory is static, so it is cleared here, before the first ASSERT that could leave the
    // test early.
    ydScheduleFrame::setTimeEditorFactory({});
    // If the editor never opened, the checks inside the timer did not run, and this is what makes
    // the test fail.
    ASSERT_TRUE(seen);
    for (int day : {3, 5}) {
        EXPECT_EQ(frame.segments().value(day), (QList<TimeSegment>{r("08:00", "08:30"), r("20:00", "21:00")})) << day;
        EXPECT_EQ(frame.grid()[day * 48 + 16], 1) << day;
        EXPECT_EQ(frame.grid()[day * 48 + 40], 1) << day;
        EXPECT_EQ(frame.grid()[day * 48 + 41], 1) << day;
        // The end is exclusive: 20:00-21:00 fills cells 40 and 41, and cell 42, which begins at
        // 21:00, stays empty.
        EXPECT_EQ(frame.grid()[day * 48 + 42], 0) << day;
    }
    // Day 4 lies between the two chosen days and must get nothing, so the days are taken singly
    // and not as a span.
    EXPECT_TRUE(frame.segments().value(4).isEmpty());
}

} // namespace
