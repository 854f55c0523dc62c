// The operator driver's walk against the demo site: the first action on
// each page, and what it checks the page shows of the site.
#include "databasewrap.h"
#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "alarm_dock.h"
#include "ydchannelalarmconfig.h"
#include "mainwindow.h"
#include "model_servicelocator.h"
#include "page_table.h"
#include "program_startup.h"
#include "titlebar.h"
#include "widget_superuser_register.h"
#include "widget_userlogin.h"
#include "control_walk.h"
#include "yd_clock.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "ydequipmentmodel.h"
#include "faceoperateobj.h"
#include "logenv.h"
#include "ydlog.h"
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlQuery>
#include "ydhomepage.h"
#include "ydlocallogsmodel.h"
#include "ydlocalsetrecpath.h"
#include "ydlogbaseclass.h"
#include "ydlogpage.h"
#include "model_msghelper.h"
#include "widget_config.h"
#include "widget_config_general.h"
#include "widget_popup.h"
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include "ydtab.h"
#include "ydequipmentmanagement.h"
#include "model_settings.h"
#include "ydlineedit.h"
#include "ydtreemodel.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "ydchanneldata.h"
#include "ydpreview.h"
#include "previewtree.h"
#include <QToolButton>
#include "ydvideoscreen.h"
#include "ydrectitem.h"
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include "sspushbutton.h"
#include "ydcheckdelegates.h"
#include "ydfaceid.h"
#include "alarmconfigpage.h"
#include "ydalarmlinkmodel.h"
#include "license_plate_dection.h"
#include "ydaiscene.h"
#include "ydaisceneattendance.h"
#include "ydattendancedataanalysis.h"
#include "ydselectdevicelabel.h"
#include "ydcustomeventwidget.h"
#include <QListWidget>
#include "ydattendancedatamodel.h"
#include "ydattendancerecordorcalculation.h"
#include "yddataanalysis.h"
#include "yddataanalysiscross.h"
#include "yddataanalysisface.h"
#include "ydviews.h"
#include <QAbstractProxyModel>
#include <QComboBox>
#include "ydfacesearch.h"
#include "ydsearchpicwidget.h"
#include "ydtreemodelproxy.h"
#include "widget_account_lock.h"
#include "basicplaybacksearch.h"
#include "widget_basic_playback.h"
#include "widget_playback.h"
#include "widget_playback_timectrl.h"
#include "widget_playback_video.h"
#include "yddatetimeedit.h"
#include "ydbasecalendar.h"
#include "settingreaders.h"
#include "ydcalendarbutton.h"
#include "yditemdata.h"
#include <QScreen>
#include <QWindow>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QRadioButton>
#include <QSet>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QTreeView>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QCheckBox>
#include <QPointer>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include "walk_driver.h"

namespace walkdriver {

// Waits on the event loop (timers and the program's own work go on).
bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(50);
    }
    return true;
}

DeviceIteminfo *demoDevice(const QString &name)
{
    YdEquipmentModel *list = Model_ServiceLocator::equipmentModel();
    for (DeviceIteminfo *d : list ? list->allDevices() : QList<DeviceIteminfo *>())
        if (d->m_name == name)
            return d;
    return nullptr;
}

// The toast on screen, checked as the operator reads it.
void checkToast(const QString &where)
{
    Model_MsgHelper *m = Model_MsgHelper::instance();
    if (m && m->popup() && m->popup()->isVisible())
        walkCheck(m->popup(), where + " toast");
}

// The demo site's names the page's lists, trees and tables show
// ("DATA <page> shows Demo camera,Demo recorder 1,..."): the site's data
// reached the page.
void reportShownSite(QWidget *page, const QString &name)
{
    static const QStringList site{"Demo camera", "Demo recorder 1", "Demo recorder 2", "Demo AI recorder", "admin"};
    QSet<QString> found;
    std::function<void(QAbstractItemModel *, const QModelIndex &, int)> look =
        [&](QAbstractItemModel *m, const QModelIndex &parent, int depth) {
            for (int r = 0; r < m->rowCount(parent) && r < 200; ++r)
                for (int c = 0; c < m->columnCount(parent) && c < 12; ++c) {
                    const QModelIndex i = m->index(r, c, parent);
                    const QString text = i.data().toString();
                    for (const QString &n : site)
                        if (text.startsWith(n))
                            found << n;
                    if (c == 0 && depth < 3)
                        look(m, i, depth + 1);
                }
        };
    for (QAbstractItemView *view : page->findChildren<QAbstractItemView *>())
        if (view->isVisible() && view->model() && !qobject_cast<QHeaderView *>(view))
            look(view->model(), view->rootIndex(), 0);
    QStringList names = found.values();
    names.sort();
    report(QString("DATA %1 shows %2").arg(name, names.isEmpty() ? QString("-") : names.join(',')));
}

// The first row of `view` (column 0, depth first) whose text starts with
// `text`, its branch opened; `under` limits the search to its rows.
QModelIndex findRow(QTreeView *view, const QString &text, const QModelIndex &under = QModelIndex())
{
    QAbstractItemModel *m = view->model();
    for (int r = 0; m && r < m->rowCount(under); ++r) {
        const QModelIndex i = m->index(r, 0, under);
        if (i.data().toString().startsWith(text))
            return i;
        if (m->rowCount(i) > 0) {
            const QModelIndex found = findRow(view, text, i);
            if (found.isValid())
                return found;
        }
    }
    return QModelIndex();
}

// `row` of `view` opened to and scrolled to, where the operator sees it.
QPoint rowCentre(QTreeView *view, const QModelIndex &row)
{
    for (QModelIndex p = row.parent(); p.isValid(); p = p.parent())
        view->expand(p);
    view->scrollTo(row);
    walk::settle();
    return view->visualRect(row).center();
}

// The wall's cells that show `device`'s channels, and how many of them play.
int cellsOf(YdPreview *live, DeviceIteminfo *device, int *playing)
{
    int cells = 0;
    *playing = 0;
    for (PreviewVideoFrame *cell : live->wall()->cells())
        if (cell->channel() && cell->channel()->row.DeviceID == quint64(device->m_id)) {
            ++cells;
            *playing += cell->video()->isPlaying() ? 1 : 0;
        }
    return cells;
}

// The live view's first action: the recorder's menu in the device tree,
// its "Open all channels" entry, the recorder's channels playing on the
// wall; then a double click on the camera's channel in the tree plays it.
void liveFirstAction(MainWindow *w, QWidget *page)
{
    auto *live = qobject_cast<YdPreview *>(page);
    auto *tree = page->findChild<PreviewTree *>();
    DeviceIteminfo *recorder = demoDevice("Demo recorder 1");
    DeviceIteminfo *camera = demoDevice("Demo camera");
    const QModelIndex row = tree && recorder ? findRow(tree, recorder->m_name) : QModelIndex();
    if (!live || !row.isValid()) {
        report("DATA Mainview playing none");
        return;
    }
    chooseInNextMenu([](QMenu *menu) { return menu->findChild<QAction *>(QStringLiteral("treeAction0")); });
    walkRightClickMenu(tree->viewport(), rowCentre(tree, row), "Mainview device tree recorder");
    chooseInNextMenu(nullptr);
    int cells = 0, playing = 0;
    waitFor([&] {
        cells = cellsOf(live, recorder, &playing);
        return cells > 0 && playing == cells;
    }, 20000);
    QTest::qWait(300);   // a few pictures drawn
    report(QString("DATA Mainview playing %1 of %2").arg(playing).arg(cells));
    walkShot(w, "Mainview_playing");

    const QModelIndex cameraRow = camera ? findRow(tree, camera->m_name) : QModelIndex();
    const QModelIndex channel = cameraRow.isValid() ? tree->model()->index(0, 0, cameraRow) : QModelIndex();
    if (channel.isValid()) {
        const QPoint at = rowCentre(tree, channel);
        QTest::mouseDClick(tree->viewport()->window()->windowHandle(), Qt::LeftButton, {},
                           tree->viewport()->mapTo(tree->window(), at));
        settleAfterPress();
        waitFor([&] { return cellsOf(live, camera, &playing) > 0 && playing > 0; }, 20000);
    }
    report(QString("DATA Mainview camera playing %1").arg(camera ? cellsOf(live, camera, &playing) > 0 && playing > 0 : 0));

    // A playing cell's snapshot button, in the bar the cell shows under the
    // mouse: the picture saved, its toast naming it.
    for (PreviewVideoFrame *cell : live->wall()->cells()) {
        if (!cell->channel() || !cell->video()->isPlaying() || !cell->isVisible())
            continue;
        // The pointer itself moved there (the bar follows the pointer).
        QTest::mouseMove(cell, cell->rect().center());
        YdClientSvgPushBtn *snap = nullptr;
        waitFor([&snap] {
            for (QWidget *b : QApplication::allWidgets())
                if (b->property("field").toString() == QLatin1String("m_btnSnap") && b->isVisible())
                    snap = qobject_cast<YdClientSvgPushBtn *>(b);
            return snap != nullptr;
        }, 3000);
        if (!snap) {
            report("DATA Mainview snapshot no button");
            break;
        }
        g_walkContext = "Mainview cell snapshot";
        operatorClick(snap, snap->rect().center());
        settleAfterPress();
        waitFor([] { return !toastText().isEmpty(); }, 5000);
        report("DATA Mainview snapshot says " + toastText());
        checkToast("Mainview cell snapshot");
        break;
    }
    // The pointer taken off the wall, onto the title bar's logo: the walk's
    // later clicks do not move it, and a bar it left over a cell (or a
    // playback window, later) is not what the walk's checks look at.
    QTest::mouseMove(w->titleBar(), QPoint(10, 10));
    settleAfterPress();
    // The menu a right click on a playing cell builds.
    for (PreviewVideoFrame *cell : live->wall()->cells())
        if (cell->channel() && cell->isVisible()) {
            walkRightClickMenu(cell, cell->rect().center(), "Mainview cell");
            break;
        }
}

// Ticks the check boxes of a device's first channels in a page's device
// tree, as the operator clicks them (the tree may show a filtered copy of
// a channel tree).
void tickChannels(QTreeView *view, DeviceIteminfo *device, const QList<int> &which)
{
    auto *proxy = view ? qobject_cast<QAbstractProxyModel *>(view->model()) : nullptr;
    auto *tree = qobject_cast<ydTreeModel *>(proxy ? proxy->sourceModel() : view ? view->model() : nullptr);
    if (!tree || !device)
        return;
    QList<ydChannelData *> channels;
    tree->channelsOfDevice(quint64(device->m_id), channels, -1, 2);
    view->expandAll();
    auto *delegate = qobject_cast<YdRoleCheckDelegate *>(view->itemDelegate());
    for (int i : which) {
        if (i >= channels.size())
            continue;
        const QModelIndex source = tree->modelIndexOf(channels.at(i));
        const QModelIndex shown = proxy ? proxy->mapFromSource(source) : source;
        if (!shown.isValid())
            continue;
        view->scrollTo(shown);
        walk::settle();
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.widget = view;
        option.rect = view->visualRect(shown);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = delegate ? delegate->checkRect(option, shown)
                                   : view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
        operatorClick(view->viewport(), box.center());
    }
}

// Remote playback's first action: a recorder channel ticked, its day
// searched, the records played.
void playbackFirstAction(MainWindow *w, QWidget *page)
{
    auto *playback = qobject_cast<Widget_Playback *>(page);
    widget_basic_playback *basic = playback ? playback->basicTab() : nullptr;
    DeviceIteminfo *recorder = demoDevice("Demo recorder 1");
    ydTreeModel *tree = basic ? basic->treeModel() : nullptr;
    const QList<ydChannelData *> channels = tree && recorder ? tree->channelsOfDeviceAll(quint64(recorder->m_id))
                                                             : QList<ydChannelData *>();
    if (channels.isEmpty() || !channels.first()) {
        report("DATA Remote_PlayBack records none");
        return;
    }
    tickChannels(basic->findChild<QTreeView *>(), recorder, {0});
    // Yesterday, recorded all day whatever the time of the walk (today holds
    // only what was recorded since midnight): its day in the calendar.
    const QDate yesterday = QDate::currentDate().addDays(-1);
    for (YdCalendarButton *day : basic->calendar()->findChildren<YdCalendarButton *>())
        if (day->isVisible() && day->kind() == YdCalendarButton::DayCell && day->date() == yesterday) {
            QTest::mouseClick(day, Qt::LeftButton);
            break;
        }
    waitFor([&] { return basic->calendar()->selectedDate() == yesterday && basic->calendar()->isSelectedDayMarked(); },
            15000);
    report(QString("DATA Remote_PlayBack day %1").arg(basic->calendar()->selectedDate() == yesterday ? "yesterday" : "other"));
    // The rows fill record by record as the recorder's answer comes in, and
    // the search is over (its busy state gone, Play enabled) only with the
    // answer's end, which may come a while after the first records on a busy
    // machine: Play is pressed once the search has ended, as the operator
    // does once the busy state has gone.
    bool searchEnded = false;
    const QMetaObject::Connection ended = QObject::connect(
        basic->search(), &BasicPlaybackSearch::channelsSearchEnded, basic, [&searchEnded] { searchEnded = true; });
    QTest::mouseClick(basic->searchButton(), Qt::LeftButton);
    waitFor([&] { return searchEnded; }, BasicPlaybackSearch::kTimeoutMs + 10000);
    QObject::disconnect(ended);
    report(QString("DATA Remote_PlayBack records %1").arg(basic->timeLine()->recordCount(0)));
    walkShot(w, "Remote_PlayBack_found");
    QAbstractButton *play = basic->button(widget_basic_playback::Play);
    if (play && play->isEnabled())
        QTest::mouseClick(play, Qt::LeftButton);
    else
        report(QString("DATA Remote_PlayBack play disabled after the search%1").arg(searchEnded ? "" : " (no end)"));
    const QList<Widget_Playback_Video *> windows = basic->windows();
    const bool plays = !windows.isEmpty() &&
                       waitFor([&] { return windows.first()->videoSurface()->isPlaying(); }, 20000);
    QTest::qWait(300);
    report(QString("DATA Remote_PlayBack playing %1").arg(plays));
    walkShot(w, "Remote_PlayBack_playing");
    // The menu a right click on the playing window builds.
    if (!windows.isEmpty() && windows.first()->isVisible())
        walkRightClickMenu(windows.first(), windows.first()->rect().center(), "Remote_PlayBack window");
}

// The log page's first action: today's system log searched.
void logFirstAction(MainWindow *w, QWidget *page)
{
    auto *logs = qobject_cast<YdLogPage *>(page);
    if (!logs)
        return;
    DataBaseWrap::instance("Alarm")->sendSql({});
    logs->m_pComMainType->setFocus();
    while (logs->m_pComMainType->currentIndex() < 2)
        QTest::keyClick(logs->m_pComMainType, Qt::Key_Down);
    QTest::mouseClick(logs->m_pBtnSearch, Qt::LeftButton);
    waitFor([&] { return logs->logsModel()->rowCount() > 0; }, 20000);
    report(QString("DATA Local_Log rows %1").arg(logs->logsModel()->rowCount()));
    walkShot(w, "Local_Log_found");
}

// The drop-down button of a date field.
QToolButton *dropDownOf(YdDateTimeEdit *edit)
{
    for (QToolButton *b : edit->findChildren<QToolButton *>())
        if (b->defaultAction() == edit->dropDownAction() && b->isVisible())
            return b;
    return nullptr;
}

// A date field set as the operator sets it: its drop-down opened, the
// calendar turned to the month, the day clicked, the time clicked in the
// list beside it (a date field has none), the drop-down closed with Esc.
void pickDateTime(YdDateTimeEdit *edit, const QDateTime &when)
{
    QToolButton *drop = edit ? dropDownOf(edit) : nullptr;
    if (!drop)
        return;
    operatorClick(drop, drop->rect().center());
    settleAfterPress();
    YdDateTimeEditPopup *popup = edit->popup();
    if (!popup || !popup->isVisible())
        return;
    YdBaseCalendar *calendar = popup->calendar()->inner();
    const QDate day = when.date();
    for (int turn = 0; turn < 24; ++turn) {
        YdCalendarButton *cell = nullptr;
        for (YdCalendarButton *b : calendar->findChildren<YdCalendarButton *>())
            if (b->isVisible() && b->kind() == YdCalendarButton::DayCell && b->date() == day &&
                b->date().month() == calendar->currentDate().month())
                cell = b;
        if (cell) {
            operatorClick(cell, cell->rect().center());
            settleAfterPress();
            break;
        }
        QToolButton *arrow = calendar->currentDate() > day ? calendar->prevButton() : calendar->nextButton();
        operatorClick(arrow, arrow->rect().center());
        settleAfterPress();
    }
    QListWidget *times = popup->timeList();
    const QList<QListWidgetItem *> items =
        times && times->isVisible() ? times->findItems(formatTimeText(when.time(), QStringLiteral("hh:mm:ss")), Qt::MatchExactly)
                                    : QList<QListWidgetItem *>();
    if (!items.isEmpty()) {
        times->scrollToItem(items.first());
        walk::settle();
        operatorClick(times->viewport(), times->visualItemRect(items.first()).center());
        settleAfterPress();
    }
    if (popup->isVisible())
        operatorKey(popup, Qt::Key_Escape);
    settleAfterPress();
}

// The AI search's first action: the AI recorder's first two cameras ticked
// in its tree (on their check boxes), the start set back three days, the
// faces searched; then the licence-plate tab's search of the web-API
// recorder's gate camera over the same days, and back to the faces.
void aiSearchFirstAction(MainWindow *w, QWidget *page)
{
    auto *search = qobject_cast<ydFaceSearch *>(page);
    YdFaceID *tab = search ? search->faceTab() : nullptr;
    DeviceIteminfo *recorder = demoDevice("Demo recorder 2");
    if (!tab || !recorder) {
        report("DATA AI_Search faces none");
        return;
    }
    const YdFaceID::Form &f = tab->form();
    tickChannels(f.m_pGrpTree, recorder, {0, 1});
    const QDate today = QDate::currentDate();
    pickDateTime(f.m_pDateStart, QDateTime(today.addDays(-3), QTime(0, 0)));
    QTest::mouseClick(f.m_pBtnSearch, Qt::LeftButton);
    auto *grid = qobject_cast<YdSearchPicWidget *>(f.m_pSearchPic);
    waitFor([&] { return grid && !grid->tiles().isEmpty(); }, 20000);
    QTest::qWait(300);   // the pictures drawn
    report(QString("DATA AI_Search faces %1").arg(grid ? grid->tiles().size() : -1));
    walkShot(w, "AI_Search_found");

    QTest::mouseClick(search->form().m_pBtnLicensePlate, Qt::LeftButton);
    settleAfterPress();
    auto *plates = qobject_cast<License_Plate_Dection *>(search->plateTab());
    DeviceIteminfo *web = demoDevice("Demo AI recorder");
    if (plates && web) {
        const LicensePlateDectionForm &pf = plates->form();
        tickChannels(pf.treeView, web, {0, 1});
        pickDateTime(pf.m_pStartTimeEdit, QDateTime(today.addDays(-3), QTime(0, 0)));
        QTest::mouseClick(pf.m_pBtnSearch, Qt::LeftButton);
        waitFor([&] { return !plates->pageRecords().isEmpty() && plates->pendingCount() == 0; }, 20000);
        QTest::qWait(300);
        report(QString("DATA AI_Search plates %1").arg(plates->pageRecords().size()));
        walkShot(w, "AI_Search_plates");
    } else {
        report("DATA AI_Search plates none");
    }
    QTest::mouseClick(search->form().m_pBtnFace, Qt::LeftButton);
    settleAfterPress();
}

// The statistics page's first action on the web-API recorder: yesterday's
// faces counted by group on its first cameras, the people its door camera
// counted today, then its attendance records of the last three days, and
// back to the face statistics.
void statisticsFirstAction(MainWindow *w, QWidget *page)
{
    auto *stats = qobject_cast<ydDataAnalysis *>(page);
    auto *faces = stats ? qobject_cast<ydDataAnalysisFace *>(stats->form().m_pWidgetFace) : nullptr;
    DeviceIteminfo *web = demoDevice("Demo AI recorder");
    if (!faces || !web) {
        report("DATA Data_Analysis faces none");
        report("DATA Data_Analysis attendance none");
        return;
    }
    const QDate today = QDate::currentDate();
    tickChannels(faces->form().m_pFaceTree, web, {0, 1});
    pickDateTime(faces->form().dateTimeEdit_Face, QDateTime(today.addDays(-1), QTime(0, 0)));
    QTest::mouseClick(faces->form().m_FaceSearch, Qt::LeftButton);
    waitFor([&] { return faces->tally().received() > 0; }, 20000);
    QTest::qWait(300);   // the chart drawn
    report(QString("DATA Data_Analysis faces %1").arg(faces->tally().received()));
    walkShot(w, "Data_Analysis_faces");

    // People counted crossing the door camera's line today (its daily report).
    QTest::mouseClick(stats->form().m_pBtnCrossPage, Qt::LeftButton);
    settleAfterPress();
    auto *cross = qobject_cast<ydDataAnalysisCross *>(stats->form().m_pWidgetCross);
    if (cross) {
        tickChannels(cross->form().m_pGrpTree, web, {2});
        QTest::mouseClick(cross->form().m_SearchBtn, Qt::LeftButton);
        waitFor([&] { return !cross->reportValues().isEmpty(); }, 20000);
        QTest::qWait(300);
        qint64 people = 0;
        for (qint64 v : cross->reportValues())
            people += v;
        report(QString("DATA Data_Analysis crossings %1").arg(people));
        walkShot(w, "Data_Analysis_crossings");
    } else {
        report("DATA Data_Analysis crossings none");
    }

    QTest::mouseClick(stats->form().m_pBtnAttendancePage, Qt::LeftButton);
    settleAfterPress();
    auto *attendance = qobject_cast<ydAttendanceDataAnalysis *>(stats->form().m_pWidgetAttendance);
    YdAttendanceRecordOrCalculation *records = attendance ? attendance->recordPage() : nullptr;
    if (records) {
        QComboBox *chooser = records->deviceChooser();
        const int at = chooser->findText(web->m_name);
        // Chosen with the keyboard on the focused list.
        if (at >= 0 && at != chooser->currentIndex()) {
            operatorClick(chooser, chooser->rect().center());
            settleAfterPress();
            if (QWidget *list = QApplication::activePopupWidget())
                operatorKey(list, Qt::Key_Escape);
            chooser->setFocus();
            for (int step = 0; step < chooser->count() && chooser->currentIndex() != at; ++step)
                QTest::keyClick(chooser, chooser->currentIndex() < at ? Qt::Key_Down : Qt::Key_Up);
        }
        pickDateTime(records->startEdit(), QDateTime(today.addDays(-2), QTime(0, 0)));
        pickDateTime(records->endEdit(), QDateTime(today, QTime(0, 0)));
        QTest::mouseClick(records->searchButton(), Qt::LeftButton);
        waitFor([&] { return records->recordModel()->rowCount() > 0 && !records->isSearching(); }, 20000);
        QTest::qWait(200);
        report(QString("DATA Data_Analysis attendance %1 on %2")
                   .arg(records->recordModel()->rowCount())
                   .arg(chooser->currentText()));
        walkShot(w, "Data_Analysis_attendance");
    } else {
        report("DATA Data_Analysis attendance none");
    }
    QTest::mouseClick(stats->form().m_pBtnFaceInfoPage, Qt::LeftButton);
    settleAfterPress();
}

// An attendance board on the web-API recorder, chosen in its device list as
// the operator picks it, and today's arrivals on its cards
// ("DATA <name> board <device>: <names> present <n> of <m>").
void loadAttendanceBoard(ydAISceneAttendance *board, const QString &name)
{
    DeviceIteminfo *web = demoDevice("Demo AI recorder");
    if (!board || !web) {
        report(QString("DATA %1 board none").arg(name));
        return;
    }
    ydSelectDeviceLabel *chooser = board->form().m_pLabCustomName;
    if (board->currentDevice() != web) {
        QTest::mouseClick(chooser, Qt::LeftButton);
        settleAfterPress();
        QListWidget *list = chooser->deviceList();
        const QList<QListWidgetItem *> items = list->findItems(web->m_name, Qt::MatchExactly);
        if (chooser->popup()->isVisible() && !items.isEmpty()) {
            walkCheck(chooser->popup(), name + " device list");
            list->scrollToItem(items.first());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
        }
        if (chooser->popup()->isVisible())
            chooser->popup()->hide();
    }
    waitFor([&] {
        return board->currentDevice() == web && board->awaitedStep() == ydAISceneAttendance::Step::Idle &&
               !board->cards().isEmpty();
    }, 20000);
    QTest::qWait(300);   // the cards' pictures drawn
    QStringList names;
    for (const AttendanceCard *card : board->cards())
        names << card->info.name;
    names.sort();
    report(QString("DATA %1 board %2: %3 present %4 of %5")
               .arg(name, board->currentDevice() ? board->currentDevice()->m_name : QString("none"),
                    names.isEmpty() ? QString("-") : names.join(','))
               .arg(board->presentPersons())
               .arg(board->totalPersons()));
}

// The live attendance board's first action: the board on the web-API
// recorder.
void attendanceBoardFirstAction(MainWindow *w, QWidget *page)
{
    loadAttendanceBoard(qobject_cast<ydAISceneAttendance *>(page), "Face_Attendance");
    walkShot(w, "Face_Attendance_board");
}

// The alarm configuration's arming tab lists the recorders whose arming
// state they told, with that state ("DATA Alarm_Config arming <name> armed").
void alarmConfigFirstAction(MainWindow *w, QWidget *page)
{
    auto *config = qobject_cast<AlarmConfigPage *>(page);
    QTabWidget *tabs = config ? config->tabs() : nullptr;
    int arming = -1;
    for (int i = 0; tabs && i < tabs->count() && arming < 0; ++i)
        if (tabs->widget(i)->isAncestorOf(config->armingTable()))
            arming = i;
    if (arming < 0) {
        report("DATA Alarm_Config arming none");
        return;
    }
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(arming).center());
    ydArmingModel *model = config->armingModel();
    QStringList rows;
    const auto look = [&] {
        rows.clear();
        for (int r = 0; r < model->rowCount(); ++r) {
            const int state = model->index(r, 3).data(Qt::UserRole + 1).toInt();
            rows << model->index(r, 1).data().toString() + (state == 0 ? " armed" : state == 1 ? " disarmed" : " unknown");
        }
        return !rows.isEmpty();
    };
    waitFor(look, 15000);
    rows.sort();
    report(QString("DATA Alarm_Config arming %1").arg(rows.isEmpty() ? QString("-") : rows.join(',')));
    walkShot(w, "Alarm_Config_arming");
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(0).center());
    settleAfterPress();
}

// The calendar of the page's first date field, as its drop-down opens it.
void walkCalendarOf(QWidget *page, const QString &name)
{
    for (YdDateTimeEdit *edit : page->findChildren<YdDateTimeEdit *>()) {
        if (!edit->isVisible() || !edit->isEnabled() || !edit->dropDownAction())
            continue;
        // The field's drop-down button, clicked.
        QToolButton *drop = nullptr;
        for (QToolButton *b : edit->findChildren<QToolButton *>())
            if (b->defaultAction() == edit->dropDownAction() && b->isVisible())
                drop = b;
        if (!drop)
            continue;
        operatorClick(drop, drop->rect().center());
        settleAfterPress();
        if (QWidget *popup = edit->popup(); popup && popup->isVisible()) {
            walkCheck(popup, name + " calendar");
            popup->close();
        }
        return;
    }
}

// The device page shows the site's devices, each online.
void devicesFirstAction(MainWindow *, QWidget *)
{
    YdEquipmentModel *list = Model_ServiceLocator::equipmentModel();
    int online = 0;
    for (DeviceIteminfo *d : list ? list->allDevices() : QList<DeviceIteminfo *>())
        online += d->isOnline() ? 1 : 0;
    report(QString("DATA Device_Management online %1").arg(online));
}

// The topology page draws the demo switch and the site's devices on its
// ports, once the switch has answered ("DATA Topology_Management nodes ...").
void topologyFirstAction(MainWindow *, QWidget *page)
{
    QStringList names;
    QElapsedTimer waited;
    waited.start();
    const auto look = [&] {
        names.clear();
        for (QGraphicsView *view : page->findChildren<QGraphicsView *>())
            if (view->scene())
                for (QGraphicsItem *item : view->scene()->items())
                    if (auto *node = dynamic_cast<ydRectItem *>(item))
                        if (node->name().startsWith(QLatin1String("Demo ")))
                            names << node->name();
        return names.contains(QLatin1String("Demo switch"));
    };
    while (!look() && waited.elapsed() < 15000)
        QTest::qWait(100);
    names.removeDuplicates();
    names.sort();
    report(QString("DATA Topology_Management nodes %1").arg(names.isEmpty() ? QString("-") : names.join(',')));
    // The switch's details open on a double click on its node, as the
    // drawing's hint line says (the dialog is checked by the dialog poll,
    // once the switch has answered).
    for (QGraphicsView *view : page->findChildren<QGraphicsView *>()) {
        if (!view->scene())
            continue;
        for (QGraphicsItem *item : view->scene()->items()) {
            auto *node = dynamic_cast<ydRectItem *>(item);
            if (!node || node->name() != QLatin1String("Demo switch") || !node->device())
                continue;
            const QPoint at = view->mapFromScene(node->mapToScene(node->boundingRect().center()));
            QWidget *viewport = view->viewport();
            g_walkContext = "Topology_Management switch double-click";
            report("PRESSED " + g_walkContext);
            QWindow *handle = viewport->window()->windowHandle();
            if (handle)
                QTest::mouseDClick(handle, Qt::LeftButton, {}, viewport->mapTo(viewport->window(), at));
            else
                QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
            settleAfterPress();
            return;
        }
    }
    report("NOTOPEN Topology_Management switch node");
}

// The configuration page's first action: its settings saved, which a
// toast confirms.
void configFirstAction(MainWindow *, QWidget *page)
{
    auto *config = qobject_cast<Widget_Config *>(page);
    if (!config)
        return;
    operatorClick(config->saveButton(), config->saveButton()->rect().center());
    report("DATA System_Config saved " + toastText());
    checkToast("System_Config save");
}

// The scenes of a window of its own beyond the one it opens on: the AI scene
// window's attendance board on the web-API recorder, checked and its
// buttons pressed.
void walkWindowScenes(QWidget *window, const QString &where)
{
    auto *scene = qobject_cast<ydAIScene *>(window);
    if (!scene)
        return;
    QTest::mouseClick(scene->form().m_pBtnFaceAttendance, Qt::LeftButton);
    settleAfterPress();
    ydAISceneAttendance *board = scene->attendanceBoard();
    if (!board || !board->isVisible()) {
        report("NOTOPEN " + where + " attendance board");
        return;
    }
    loadAttendanceBoard(board, "AI_Scene");
    const QString name = where + " attendance board";
    walkCheck(window, name, "AI_Scene_attendance_board");
    walkButtonsOf(board, name);
}

void firstAction(MainWindow *w, QWidget *page)
{
    static const QHash<QString, void (*)(MainWindow *, QWidget *)> actions{
        {"Mainview", liveFirstAction},
        {"Remote_PlayBack", playbackFirstAction},
        {"Local_Log", logFirstAction},
        {"Device_Management", devicesFirstAction},
        {"System_Config", configFirstAction},
        {"AI_Search", aiSearchFirstAction},
        {"Topology_Management", topologyFirstAction},
        {"Data_Analysis", statisticsFirstAction},
        {"Alarm_Config", alarmConfigFirstAction},
        {"Face_Attendance", attendanceBoardFirstAction},
    };
    reportShownSite(page, page->objectName());
    if (auto action = actions.value(page->objectName()))
        action(w, page);
}

} // namespace walkdriver
