// Pictures of the schedule board, the video pop-ups and a table of each
// delegate family in the program's look, saved under build/screenshots; each
// must have its size and show more than a flat fill.
#include "date_text.h"
#include "test_env.h"
#include "screenshot_fixture.h"

#include "presetcruisedelegate.h"
#include "ydattendancedelegates.h"
#include "ydplatedelegates.h"
#include "ydportdelegates.h"
#include "ydscenedelegates.h"
#include "ydswitchlistdelegates.h"
#include "ydattendancescheduleframe.h"
#include "ydholidaycalendar.h"
#include "ydalarmconfigbtn.h"
#include "ydcustomcutwidget.h"
#include "ydcustomscreen.h"
#include "ydalarmeventdelegate.h"
#include "ydalarmlinkdelegate.h"
#include "ydalarmscheduleboard.h"
#include "ydcheckdelegates.h"
#include "ydeventplaybackmodel.h"
#include "ydscheduledelegate.h"
#include "ydswitchdelegates.h"
#include "ydtagdelegate.h"
#include "ydvolumewidget.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QSet>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QTest>
#include <QTableView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

int windowCount(const ydCustomScreen &canvas)
{
    int n = 0;
    for (const ScreenCell &c : canvas.cells)
        n += c.value == 1;
    return n;
}

class WidgetScreens : public ScreenshotTest {
protected:
    void shoot(QWidget *w, const QString &name, const QSize &expected)
    {
        w->show();
        QCoreApplication::processEvents();
        const QImage img = w->grab().toImage();
        // Pop-ups take the size their layout asks for in this style.
        EXPECT_EQ(img.size(), expected.isValid() ? expected : w->size()) << name.toStdString();
        ASSERT_TRUE(img.save(m_dir + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
        QSet<QRgb> colours;
        for (int y = 0; y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 2)
                colours.insert(img.pixel(x, y));
        EXPECT_GE(colours.size(), 3) << name.toStdString();
        w->hide();
    }

    // A table of `rows` x `columns` under the delegate, sized to show it all.
    static void fitTable(QTableView &view, int width, int height)
    {
        view.horizontalHeader()->setStretchLastSection(true);
        view.verticalHeader()->hide();
        view.resize(width, height);
    }

    TestWidgetsEnv env;
};

TEST_F(WidgetScreens, WeeklyScheduleBoard)
{
    QWidget week;
    auto *layout = new QVBoxLayout(&week);
    const char *days[7][2] = {{"08:00", "17:30"}, {"08:00", "17:30"}, {"00:00", "06:00"}, {"12:00", "13:00"},
                              {"08:00", "17:30"}, {"00:00", "23:59"}, {"22:00", "23:59"}};
    for (int d = 0; d < 7; ++d) {
        auto *frame = new YdAlarmScheduleFrame;
        frame->setDayText(QStringLiteral("Day %1").arg(d + 1));
        layout->addWidget(frame);
        frame->show();
        frame->Input(parseTime(QLatin1String(days[d][0]), QStringLiteral("hh:mm")),
                     parseTime(QLatin1String(days[d][1]), QStringLiteral("hh:mm")));
    }
    week.resize(1100, 560);
    shoot(&week, QStringLiteral("schedule_board"), QSize(1100, 560));
}

TEST_F(WidgetScreens, HolidayCalendarAndOvertimeChart)
{
    YdNormalHolidayCalendar cal(QDate(2024, 5, 10));
    HolidayRecord labour;
    labour.name = QStringLiteral("Labour Day");
    labour.firstDate = QDate(2024, 5, 1);
    labour.days = 3;
    cal.setHolidays({labour});
    shoot(&cal, QStringLiteral("holiday_calendar"), QSize());

    ydAttendanceScheduleFrame chart;
    for (int g = 1; g <= 3; ++g)
        chart.applyRule(g, true);
    chart.setPeriod(3, 6, 4, 12);
    chart.resize(760, 330);
    shoot(&chart, QStringLiteral("overtime_chart"), QSize(760, 330));
}

TEST_F(WidgetScreens, VolumeAndAspectPopups)
{
    YdVolumeWidget volume;
    volume.setVolumeState(true, 60, 0, 100);
    shoot(&volume, QStringLiteral("volume_popup"), QSize());
    EXPECT_GE(volume.height(), 180);
    YdSwitchScale scale;
    shoot(&scale, QStringLiteral("aspect_popup"), QSize());
    EXPECT_GE(scale.width(), 193);
}

TEST_F(WidgetScreens, CheckBoxAndAlarmTables)
{
    QStandardItemModel checks(4, 2);
    for (int r = 0; r < 4; ++r) {
        checks.setData(checks.index(r, 0), QStringLiteral("Camera %1").arg(r + 1));
        checks.setData(checks.index(r, 0), r % 3, Qt::UserRole + 120);
        checks.setData(checks.index(r, 1), r == 3 ? QVariant(QStringLiteral("UnShowCheckBox")) : QVariant(2), Qt::UserRole + 120);
        checks.item(r, 0)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    }
    QTableView checkView;
    YdFaceStatisticsDelegate checkDelegate;
    checkView.setItemDelegate(&checkDelegate);
    checkView.setModel(&checks);
    fitTable(checkView, 300, 150);
    shoot(&checkView, QStringLiteral("delegates_check_cells"), QSize(300, 150));

    alarmlink::setScheduleSource([] { return alarmlink::ScheduleList{{QStringLiteral("Workdays"), 1}}; });
    QStandardItemModel link(3, 13);
    for (int r = 0; r < 3; ++r) {
        link.setData(link.index(r, 0), QStringLiteral("IO %1").arg(r + 1));
        link.setData(link.index(r, 1), QStringLiteral("Alarm in %1").arg(r + 1));
        for (int c = 3; c <= 7; ++c)
            link.setData(link.index(r, c), (r + c) % 2 ? QStringLiteral("ON") : QStringLiteral("OFF"));
        link.setData(link.index(r, 11), r != 1, Qt::EditRole);
    }
    QTableView linkView;
    YdAlarmLinkDelegate linkDelegate(&linkView);
    auto *linkHeader = new YdAlarmHeadView(&linkView, Qt::Horizontal);
    linkView.setHorizontalHeader(linkHeader);
    linkView.setItemDelegate(&linkDelegate);
    linkView.setModel(&link);
    linkHeader->onCheckStateChangeToTable(1);
    fitTable(linkView, 1400, 150);
    shoot(&linkView, QStringLiteral("delegates_alarm_linkage"), QSize(1400, 150));
    alarmlink::setScheduleSource({});

    QStandardItemModel events(4, 9);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 9; ++c)
            events.setData(events.index(r, c), QVariant::fromValue<quint64>(r + 1), Qt::UserRole + 3);
        events.setData(events.index(r, 0), r % 2 ? 2 : 0, Qt::CheckStateRole);
        events.setData(events.index(r, 1), QStringLiteral("2024-05-01 10:0%1").arg(r));
        events.setData(events.index(r, 5), QStringLiteral("picture"));
        events.setData(events.index(r, 6), QStringLiteral("video"));
        events.setData(events.index(r, 7), r);
        events.setData(events.index(r, 8), r % 2 == 0);
    }
    QTableView eventView;
    YdAlarmEventDelegate eventDelegate;
    eventDelegate.setCurrentAlarm(2);
    eventView.setItemDelegate(&eventDelegate);
    eventView.setModel(&events);
    eventView.setColumnWidth(7, 120);
    eventView.setColumnWidth(8, 160);
    fitTable(eventView, 1000, 160);
    shoot(&eventView, QStringLiteral("delegates_alarm_events"), QSize(1000, 160));
}

TEST_F(WidgetScreens, ButtonAndSwitchTables)
{
    QStandardItemModel presets(3, 4);
    for (int r = 0; r < 3; ++r) {
        presets.setData(presets.index(r, 0), r + 1);
        presets.setData(presets.index(r, 1), QStringLiteral("preset %1").arg(r + 1));
        presets.setData(presets.index(r, 2), 15);
    }
    QTableView presetView;
    presetCruiseDelegate presetDelegate;
    presetView.setItemDelegate(&presetDelegate);
    presetView.setModel(&presets);
    presetView.setColumnWidth(3, 120);
    fitTable(presetView, 460, 130);
    shoot(&presetView, QStringLiteral("delegates_ptz_presets"), QSize(460, 130));

    QStandardItemModel arming(3, 4);
    for (int r = 0; r < 3; ++r) {
        arming.setData(arming.index(r, 1), QStringLiteral("Motion %1").arg(r + 1));
        arming.setData(arming.index(r, 3), r != 1 ? 1 : 0, Qt::UserRole + 1);
    }
    QTableView armingView;
    ydArmingDelegate armingDelegate;
    armingView.setItemDelegate(&armingDelegate);
    armingView.setModel(&arming);
    for (int r = 0; r < 3; ++r)
        armingView.openPersistentEditor(arming.index(r, 3));
    fitTable(armingView, 460, 130);
    shoot(&armingView, QStringLiteral("delegates_switch_cells"), QSize(460, 130));

    QStandardItemModel groups(3, 5);
    for (int r = 0; r < 3; ++r) {
        groups.setData(groups.index(r, 0), r, YdFaceGroupsDelegate::LampRole);
        groups.setData(groups.index(r, 1), QStringLiteral("group %1").arg(r + 1));
        for (int c = 0; c < 5; ++c)
            groups.setData(groups.index(r, c), 1, YdFaceGroupsDelegate::DeletableRole);
        groups.setData(groups.index(r, 4), r % 2, YdFaceGroupsDelegate::SwitchRole);
    }
    QTableView groupView;
    YdFaceGroupsDelegate groupDelegate;
    groupView.setItemDelegate(&groupDelegate);
    groupView.setModel(&groups);
    for (int r = 0; r < 3; ++r)
        groupView.openPersistentEditor(groups.index(r, 4));
    fitTable(groupView, 560, 130);
    shoot(&groupView, QStringLiteral("delegates_face_groups"), QSize(560, 130));

    QStandardItemModel templates(3, 4);
    for (int r = 0; r < 3; ++r) {
        templates.setData(templates.index(r, 0), r == 1 ? 2 : 0, Qt::CheckStateRole);
        templates.setData(templates.index(r, 1), QStringLiteral("template %1").arg(r + 1));
        templates.setData(templates.index(r, 2), r == 0 ? 1 : 0, Qt::UserRole + 1);
    }
    QTableView templateView;
    YdScheduleDelegate templateDelegate;
    templateView.setItemDelegate(&templateDelegate);
    templateView.setModel(&templates);
    fitTable(templateView, 460, 130);
    shoot(&templateView, QStringLiteral("delegates_schedule_templates"), QSize(460, 130));

    QList<EventPlaybackRecord> records;
    for (int i = 0; i < 3; ++i) {
        EventPlaybackRecord r;
        r.name = QStringLiteral("event %1").arg(i);
        r.channelIndex = i;
        r.dateText = QStringLiteral("01/05/2024");
        r.startText = QStringLiteral("10:00:00");
        r.endText = QStringLiteral("10:05:00");
        r.byteCount = 3145728 * (i + 1);
        r.locked = i == 1;
        records.append(r);
    }
    YdEventPlayBackModel list;
    list.setRecords(records, 1);
    list.setData(list.index(1, 0), true, YdEventPlayBackModel::CheckRole);
    QTableView listView;
    auto *listHeader = new YdEventPlayBackHeaderView(Qt::Horizontal, &listView);
    listView.setHorizontalHeader(listHeader);
    YdEventPlayBackDelegate listDelegate;
    listView.setItemDelegate(&listDelegate);
    listView.setModel(&list);
    listHeader->onCheckStateChangeToTable(Qt::PartiallyChecked);
    fitTable(listView, 1100, 130);
    shoot(&listView, QStringLiteral("delegates_event_playback"), QSize(1100, 130));
}

TEST_F(WidgetScreens, SceneSwitchAttendanceAndBackupTables)
{
    QStandardItemModel scene(3, 8);
    for (int r = 0; r < 3; ++r) {
        scene.setData(scene.index(r, 0), QStringLiteral("group %1").arg(r + 1));
        scene.setData(scene.index(r, 2), r != 1, Qt::UserRole + 2);
        scene.setData(scene.index(r, 3), 20 + r);
        scene.setData(scene.index(r, 4), QStringLiteral("08:00:00"));
        scene.setData(scene.index(r, 5), QStringLiteral("20:00:00"));
        scene.setData(scene.index(r, 6), QStringLiteral("Person"));
    }
    QTableView sceneView;
    sceneView.setHorizontalHeader(new sceneGroupHeaderView(Qt::Horizontal, &sceneView));
    ydSceneGroupDelegate sceneDelegate;
    sceneView.setItemDelegate(&sceneDelegate);
    sceneView.setModel(&scene);
    fitTable(sceneView, 900, 140);
    shoot(&sceneView, QStringLiteral("delegates_crowd_control"), QSize(900, 140));

    QStandardItemModel ports(3, 5);
    const QStringList speeds = {QStringLiteral("auto"), QStringLiteral("10M"), QStringLiteral("100M")};
    for (int r = 0; r < 3; ++r) {
        ports.setData(ports.index(r, 0), QStringLiteral("Port %1").arg(r + 1));
        ports.setData(ports.index(r, 1), speeds.at(r));
    }
    QTableView portView;
    portView.setHorizontalHeader(new YdPortSwControlHeaderView(0, Qt::Horizontal, &portView));
    ydPropertyConfigDelegate portDelegate;
    portView.setItemDelegate(&portDelegate);
    portView.setModel(&ports);
    fitTable(portView, 700, 130);
    shoot(&portView, QStringLiteral("delegates_poe_ports"), QSize(700, 130));

    QStandardItemModel people(3, 9);
    for (int r = 0; r < 3; ++r) {
        people.setData(people.index(r, 0), r == 0 ? 2 : 0, Qt::CheckStateRole);
        people.setData(people.index(r, 1), QStringLiteral("person %1").arg(r + 1));
    }
    QTableView peopleView;
    YdPersonnelManagementDelegate peopleDelegate;
    peopleView.setItemDelegate(&peopleDelegate);
    peopleView.setModel(&people);
    peopleView.setColumnWidth(8, 110);
    fitTable(peopleView, 1000, 130);
    shoot(&peopleView, QStringLiteral("delegates_attendance"), QSize(1000, 130));

    QStandardItemModel backups(2, 8);
    backups.setData(backups.index(0, 5), 40, Qt::UserRole + 1024);
    backups.setData(backups.index(0, 6), true, Qt::UserRole + 1025);
    backups.setData(backups.index(0, 7), QStringLiteral("/data/backup/ch1_20240501.mp4"), Qt::UserRole + 1026);
    backups.setData(backups.index(1, 5), 100, Qt::UserRole + 1024);
    QTableView backupView;
    ydPBBackUpRecordDelegate backupDelegate;
    backupView.setItemDelegate(&backupDelegate);
    backupView.setModel(&backups);
    backupView.verticalHeader()->setDefaultSectionSize(56);
    backupView.setColumnWidth(5, 140);
    backupView.setColumnWidth(6, 120);
    fitTable(backupView, 1100, 150);
    shoot(&backupView, QStringLiteral("delegates_backup_records"), QSize(1100, 150));
}

TEST_F(WidgetScreens, CustomLayoutEditor)
{
    clearCustomScreens();
    for (int i = 0; i < 3; ++i) {
        auto *record = new ydCustomScreen;
        record->index = 21 + i;
        record->name = QStringLiteral("Hall Lobby Yard").split(' ').at(i);
        record->resetPixmap();
        record->setGridSize(1 + i);
        customScreens().insert(record->index, record);
    }
    ydcustomcutwidget editor;
    editor.show();
    QCoreApplication::processEvents();
    ydCustomScreen *canvas = editor.canvas();
    auto dragOn = [canvas](QPoint from, QPoint to) {
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &move);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    };
    dragOn(QPoint(40, 40), QPoint(300, 200)); // 2 x 2 at the top left of 4 x 4
    QTest::mouseClick(editor.mergeButton(), Qt::LeftButton);
    dragOn(QPoint(520, 300), QPoint(600, 420)); // a selection not yet merged
    EXPECT_EQ(windowCount(*canvas), 13);
    shoot(&editor, QStringLiteral("custom_layout_editor"), QSize());
    clearCustomScreens();
}

} // namespace
