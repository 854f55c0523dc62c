// The real program start-up, driven like an operator would: it answers the
// dialogs it meets with key presses and clicks, and reports what it saw on
// standard output, one line per thing ("SHOWN first-admin", "TIP ...",
// "PAGE 6 Device_Management ..."). The start-up tests run it on a profile of
// their own. ZEZ_DRIVE names the scenario; ZEZ_PASSWORD the administrator's
// password; ZEZ_SCREENSHOTS a folder for the screenshots.
#include "databasewrap.h"
#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "ydevicedetails.h"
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
#include "screenshot_png.h"
#include "walk_driver.h"
#include "road_driver.h"
#include "yd_clock.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "ydequipmentmodel.h"
#include "device_login_mode.h"
#include "ydemailmanager.h"
#include "ydspeakercaches.h"
#include "ipspeakerservice.h"
#include "ipspeakermanager.h"
#include "texttoaudiofilemanager.h"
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
#include "remote_config_opener.h"
#include "ydpreview.h"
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
#include "ydattendancedataanalysis.h"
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
#include "widget_basic_playback.h"
#include "widget_playback.h"
#include "widget_playback_timectrl.h"
#include "widget_playback_video.h"
#include "yddatetimeedit.h"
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
#include <QFileDialog>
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
#include <QToolButton>

#include <cstdio>
#include <functional>
#include <memory>

namespace walkdriver {

// The web windows' module is in this process's memory.
bool webModuleMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libzezwebpages.so");
}

void report(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Time passes ten times faster for the shell: the closing window's three
// seconds take 0.3 s of the test.
class FastClock final : public yd::Clock {
public:
    FastClock() { m_timer.start(); }
    qint64 monotonicMs() const override { return m_timer.elapsed() * 10; }
    QDateTime now() const override { return QDateTime::currentDateTime(); }

private:
    QElapsedTimer m_timer;
};

// The marker of a restart: the copy the program started again finds it.
QString restartMarker() { return qEnvironmentVariable("XDG_RUNTIME_DIR") + "/restarted"; }

QString scenario()
{
    const QString s = qEnvironmentVariable("ZEZ_DRIVE");
    // The program started again after "restart" only shows it came up.
    if (s == "restart" && QFile::exists(restartMarker()))
        return "cancel";
    return s;
}

void noteRestartedCopy()
{
    if (qEnvironmentVariable("ZEZ_DRIVE") != "restart" || !QFile::exists(restartMarker()))
        return;
    QFile f(restartMarker());
    if (f.open(QIODevice::Append))
        f.write("RESTARTED\n");
}
QString password() { return qEnvironmentVariable("ZEZ_PASSWORD", "Admin123"); }

void screenshot(QWidget *w, const QString &name)
{
    const QString folder = qEnvironmentVariable("ZEZ_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    if (walk::saveScreenshotPng(w->grab().toImage(), folder + "/" + name + ".png"))
        report("SCREENSHOT " + name);
}

// The page walk ("walk", "walk-login"): every control the operator sees is
// checked ("EMPTY <where> <path>: <what>" per problem, "CHECKED <where>" per
// window, page, tab, menu and dialog) and photographed into
// ZEZ_SCREENSHOTS/pages.
// "walk-demo" walks the program against the demo site (scripts/run.sh
// --demo): each page is reached as an operator reaches it, shows the site's
// data and takes its first action, and each window is also checked for
// faint and cut-off texts, a way to close it and what it leaves painted.
bool demoWalk() { return scenario() == "walk-demo"; }
bool walking() { return scenario() == "walk" || scenario() == "walk-login" || demoWalk(); }
// What the walk is looking at: names the menus and dialogs it meets.
QString g_walkContext = "start";
// From the home page's check until the walk's way out: the presses.
bool g_walkPressing = false;
bool g_walkExiting = false;
// Added to the names of the second walk's pictures (with devices).
QString g_walkSuffix;

void walkShot(QWidget *w, const QString &name)
{
    const QString folder = qEnvironmentVariable("ZEZ_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    const QString sub = demoWalk() ? "/walk/" : "/pages/";
    QDir().mkpath(folder + sub);
    QString file = name + g_walkSuffix;
    file.replace(QRegularExpression("[^A-Za-z0-9_.-]+"), "_");
    if (walk::saveScreenshotPng(w->grab().toImage(), folder + sub + file + ".png"))
        report("SHOT " + file);
}

// The layouts a window has asked for wait in the event queue; on a slow
// machine the walk's turn may come before theirs (a text that just grew, a
// window given its minimum back). The walk looks at the window as they
// leave it, as the operator sees it once the program is idle again.
void settleLayouts()
{
    for (int pass = 0; pass < 8; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void reportControls(QWidget *w, const QString &where)
{
    settleLayouts();
    for (const QString &p : walk::emptyControls(w, where))
        report("EMPTY " + p);
    // Qt's own file dialog stands in for the system's (Windows shows its
    // native one): its look is Qt's, not the program's, so only whether it
    // opens and closes is the walk's business. Its detail view sizes the
    // date column by a date text narrower than its own heading, and lets the
    // last column stretch or not by when its view was first laid out.
    const bool systemDialog = qobject_cast<QFileDialog *>(w->window()) != nullptr;
    if (demoWalk() && !systemDialog) {
        QStringList covered;
        for (const QString &p : walk::lowContrastTexts(w, where, &covered))
            report("CONTRAST " + p);
        for (const QString &p : covered)
            report("CLIPPED " + p);
        for (const QString &p : walk::faintIndicators(w, where))
            report("CONTRAST " + p);
        for (const QString &p : walk::clippedTexts(w, where))
            report("CLIPPED " + p);
        for (const QString &p : walk::cutControls(w, where))
            report("CUT " + p);
        if (w->isWindow()) {
            const QString off = walk::offScreen(w);
            if (!off.isEmpty())
                report("OFFSCREEN " + where + ": " + off);
        }
        // What the delegates paint in the shown lists and tables, the
        // drop-down lists' entries, and the buttons the delegates paint with.
        for (QAbstractItemView *view : w->findChildren<QAbstractItemView *>())
            if (view->isVisible() && view->window() == w->window() && !qobject_cast<QHeaderView *>(view))
                for (const QString &p : walk::emptyCells(view, where))
                    report("EMPTY " + p);
        for (const QString &p : walk::emptyComboEntries(w, where))
            report("EMPTY " + p);
        for (const QString &p : walk::emptyCellButtons(where))
            report("EMPTY " + p);
    }
}

void walkCheck(QWidget *w, const QString &where, const QString &shotName)
{
    reportControls(w, where);
    report("CHECKED " + where);
    walkShot(w, shotName.isEmpty() ? where : shotName);
}

// The last dialog or window the demo walk checked: its picture and where it
// stood, for the look at its parent once it closed.
QImage g_dialogShot;
QRect g_dialogRect;

void rememberDialog(QWidget *d)
{
    g_dialogShot = d->grab().toImage().convertToFormat(QImage::Format_RGB32);
    g_dialogRect = QRect(d->mapToGlobal(QPoint()), d->size());
}

// A window the walk is done with: closed as the operator can (title bar,
// a close button, Esc), "UNCLOSABLE" when none of them is there.
void closeChecked(QWidget *d, const QString &where)
{
    if (demoWalk()) {
        rememberDialog(d);
        const QString why = walk::unclosable(d);
        if (!why.isEmpty())
            report("UNCLOSABLE " + where + ": " + why);
    }
    if (!d->isVisible())
        return;
    if (auto *dialog = qobject_cast<QDialog *>(d))
        dialog->reject();
    else
        d->close();
}

// What the window's backing store holds: what is painted on the screen.
QImage painted(QWidget *window)
{
    QCoreApplication::processEvents();
    QScreen *screen = window->screen();
    return screen ? screen->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

// After a dialog opened over `window` closed: its area must not still show it.
void checkNothingLeft(QWidget *window, const QImage &before, const QString &where)
{
    if (!demoWalk() || g_dialogShot.isNull() || before.isNull())
        return;
    // The repaints the close asked for. The X server tells the window what
    // the dialog uncovered in its own time: on a loaded machine that comes
    // after the first look, so a picture still showing the dialog is looked
    // at again for a while; what is still there then stays there.
    walk::settle();
    const QRect area(window->mapFromGlobal(g_dialogRect.topLeft()), g_dialogRect.size());
    QElapsedTimer waited;
    waited.start();
    bool shows = walk::stillShowsDialog(before, g_dialogShot, painted(window), area);
    while (shows && waited.elapsed() < 3000) {
        QTest::qWait(100);
        shows = walk::stillShowsDialog(before, g_dialogShot, painted(window), area);
    }
    if (shows)
        report("LEFTOVER " + where + ": the window still shows the closed dialog");
    g_dialogShot = QImage();
}

void fillFirstAdministrator(Widget_SuperUser_register *w)
{
    QTest::keyClicks(w->m_pEdtPwd, password());
    QTest::keyClicks(w->m_pEdtPwdConfirm, password());
    QTest::mouseClick(w->m_pBtnNext, Qt::LeftButton);
    if (walking())
        walkCheck(w->window(), "first-admin questions");
    w->m_pComQ1->setCurrentIndex(1);
    w->m_pComQ2->setCurrentIndex(2);
    QTest::keyClicks(w->m_pEdtAnswer1, "Rex");
    QTest::keyClicks(w->m_pEdtAnswer2, "Paris");
    // Log in at once, so the first start goes straight to the main window.
    if (!w->m_pChkLoginLater->isChecked())
        QTest::mouseClick(w->m_pChkLoginLater, Qt::LeftButton, {}, QPoint(5, w->m_pChkLoginLater->height() / 2));
    QTest::mouseClick(w->m_pBtnFinish, Qt::LeftButton);
}

void typeLogin(Widget_UserLogin *w, const QString &pwd)
{
    // Another account's name is typed over the one shown.
    if (w->m_EdtAccountName->currentText() != loginAccount()) {
        w->m_EdtAccountName->lineEdit()->clear();
        QTest::keyClicks(w->m_EdtAccountName->lineEdit(), loginAccount());
    }
    w->m_EdtAccountName->setEditText(loginAccount());
    w->m_EdtAccountPwd->clear();
    QTest::keyClicks(w->m_EdtAccountPwd, pwd);
    QTest::mouseClick(w->m_pBtnAccountLogin, Qt::LeftButton);
}

// The device-login scenarios ("device-login", "wrong-then-device-login":
// a wrong account password first): the login window's device page logs in
// to the simulated device at 127.0.0.1:ZEZ_DEVICE_PORT as "admin" with
// ZEZ_DEVICE_PASSWORD; the main window then reports what the program holds.
bool deviceLoginScenario() { return scenario() == "device-login" || scenario() == "wrong-then-device-login"; }

void loginToDevice(Widget_UserLogin *w)
{
    // The operator's way to the device page: its button over the form.
    if (w->loginStackedWidget->currentIndex() != 1)
        QTest::mouseClick(w->m_LBtnDeviceLogin, Qt::LeftButton);
    report(QString("DEVICEPAGE %1").arg(w->loginStackedWidget->currentIndex()));
    w->m_EdtDeviceIP->setEditText("127.0.0.1");
    w->m_EdtDevicePort->setText(qEnvironmentVariable("ZEZ_DEVICE_PORT"));
    w->m_EdtDeviceName->setText("admin");
    w->m_EdtDevicePwd->setText(qEnvironmentVariable("ZEZ_DEVICE_PASSWORD"));
    QTest::mouseClick(w->m_pBtnDeviceLogin, Qt::LeftButton);
}

// What the program holds once the device-login window is up: the mode, the
// device list and tree, the e-mail manager, the alarm and map caches of the
// full program, and the window's pages and windows ("STATE ..." lines).
void reportDeviceLoginState(MainWindow *w)
{
    const auto made = [](const void *p) { return p ? 1 : 0; };
    report(QString("STATE mode %1 device online %2")
               .arg(DeviceLoginMode)
               .arg(Model_ServiceLocator::deviceLoginItem() && Model_ServiceLocator::deviceLoginItem()->isOnline()));
    report(QString("STATE device list %1 tree %2 tree view %3 shared tree %4")
               .arg(made(Model_ServiceLocator::equipmentModel()))
               .arg(made(Model_ServiceLocator::treeModel()))
               .arg(made(Model_ServiceLocator::treeViewModel()))
               .arg(made(ydTreeModel::instance())));
    report(QString("STATE e-mail enabled %1 manager %2")
               .arg(YdEMailManager::isEnabled())
               .arg(made(YdEMailManager::instance())));
    report(QString("STATE alarm linkage %1 switch alarms %2 camera rows %3 maps %4")
               .arg(made(Model_ServiceLocator::channelAlarm()))
               .arg(made(Model_ServiceLocator::eventHandlingModel()))
               .arg(made(Model_ServiceLocator::ipcRelationModel()))
               .arg(made(Model_ServiceLocator::emapsModel())));
    report(QString("STATE speakers relation %1 audio %2 service %3 links %4 speech %5")
               .arg(made(ydSpeakerRelation::instance()))
               .arg(made(ydSpeakerAlarmConfig::instance()))
               .arg(made(YdIpSpeakerService::instance()))
               .arg(made(IPSpeakerManager::existing()))
               .arg(made(textToAudioFileManager::existing())));
    QStringList pages;
    for (int i = 0; i < w->pageStack()->count(); ++i)
        pages << w->pageStack()->widget(i)->objectName();
    int windows = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        windows += qobject_cast<YdWindBase *>(top) ? 1 : 0;
    // The configuration page's tabs, as the operator sees them.
    QStringList configTabs;
    if (QWidget *config = w->findPage("System_Config"))
        for (QTabWidget *tabs : config->findChildren<QTabWidget *>())
            for (int i = 0; i < tabs->count(); ++i)
                configTabs << tabs->tabText(i);
    report("STATE configuration tabs " + configTabs.join(','));
    report(QString("STATE window home %1 tabs %2 pages %3 windows %4 secondary %5")
               .arg(made(w->homePage()))
               .arg(w->titleBar()->count())
               .arg(pages.join(','))
               .arg(windows)
               .arg(w->secondaryWindows().size()));
}

// The menus the walk has seen open (checked by the poll), and how many
// times it checked one.
QSet<const QMenu *> g_checkedMenus;
int g_menuChecks = 0;
// The entry the walk takes in the next menu it checks.
std::function<QAction *(QMenu *)> g_menuPick;

// Answers the modal dialogs of the scenario, once each.
class DialogDriver : public QObject {
public:
    DialogDriver()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(50);
        QCoreApplication::instance()->installEventFilter(this);
    }

    // What the poll would do at its next tick, done now: true when a menu
    // or a window was there for it to check (and close).
    bool checkOpened() { return poll(); }

protected:
    // A window shown while the walk presses is checked once what its
    // opening left for the event loop has run, not at the poll's next tick:
    // a menu or a dialog with a loop of its own holds the press until it is
    // closed.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && g_walkPressing && !g_walkExiting && o->isWidgetType()) {
            auto *w = static_cast<QWidget *>(o);
            if (w->isWindow() && w->windowType() != Qt::ToolTip)
                QMetaObject::invokeMethod(this, [this] {
                    walk::settle();
                    poll();
                }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    enum class Seen { Nothing, LeftAlone, Checked };

    bool poll()
    {
        // A check that lets the event loop run (Esc tried on a window)
        // must not meet the next check inside it.
        if (m_polling)
            return false;
        m_polling = true;
        const bool checked = answer();
        m_polling = false;
        return checked;
    }

    bool answer()
    {
        if (walking()) {
            const Seen seen = walkPopupOrMessage();
            if (seen != Seen::Nothing)
                return seen == Seen::Checked;
        }
        auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        if (!dlg || dlg == m_handled || !dlg->isVisible())
            return false;
        m_handled = dlg;
        QWidget *content = dlg->content();
        if (auto *setup = qobject_cast<Widget_SuperUser_register *>(content)) {
            report("SHOWN first-admin " + dlg->windowTitle());
            if (walking())
                walkCheck(dlg, "first-admin");
            if (scenario() == "cancel")
                dlg->closeDialog();
            else
                fillFirstAdministrator(setup);
        } else if (auto *login = qobject_cast<Widget_UserLogin *>(content)) {
            report("SHOWN login");
            if (walking())
                walkCheck(dlg, "login");
            noteRestartedCopy();
            screenshot(dlg, "login_window");
            if (scenario() == "cancel") {
                dlg->closeDialog();
                return true;
            }
            if (deviceLoginScenario()) {
                if (scenario() == "wrong-then-device-login") {
                    typeLogin(login, password() + "x");
                    report("TIP " + login->m_pLabTips->text());
                }
                loginToDevice(login);
                return true;
            }
            typeLogin(login, password() + "x");
            if (dlg->isVisible()) {
                report("TIP " + login->m_pLabTips->text());
                // Nothing but the login window is on screen before the
                // password was right.
                QStringList others;
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (top != dlg && top->isVisible())
                        others << QString::fromLatin1(top->metaObject()->className());
                report("WHILE LOGIN " + (others.isEmpty() ? QStringLiteral("nothing else shown") : others.join(' ')));
            }
            typeLogin(login, password());
        } else if (auto *details = walking() ? qobject_cast<ydDevicedetails *>(content) : nullptr) {
            // The switch's details: looked at once the switch has answered.
            QElapsedTimer waited;
            waited.start();
            const auto answered = [details] { return details->powerLabel()->text() != ydDevicedetails::pendingText(); };
            while (!answered() && dlg->isVisible() && waited.elapsed() < 15000)
                QTest::qWait(50);
            report(QString("DATA Topology_Management switch details %1 power %2")
                       .arg(dlg->windowTitle(), answered() ? details->powerLabel()->text() : QString("-")));
            walkCheck(dlg, g_walkContext + " dialog");
            closeChecked(dlg, g_walkContext + " dialog");
        } else if (walking() && !g_walkExiting) {
            // A dialog a page opened: checked, then closed unanswered.
            walkCheck(dlg, g_walkContext + " dialog");
            closeChecked(dlg, g_walkContext + " dialog");
        } else {
            // A notice the operator confirms (one OK button), or the quit
            // question of the title bar: Return answers it.
            auto *box = qobject_cast<Widget_ConfirmBox *>(content);
            if (box && box->yesButton()->isHidden())
                report("NOTICE " + box->messageLabel()->text());
            else
                report("SHOWN question");
            if (walking())
                walkCheck(dlg, "exit confirmation");
            QTest::keyClick(content, Qt::Key_Return);
        }
        return true;
    }
    // A menu or a plain message box the walk opened: checked and closed, or
    // the entry the walk chose in it clicked.
    Seen walkPopupOrMessage()
    {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            // Its chosen entry is about to be clicked.
            if (menu == m_choosing)
                return Seen::LeftAlone;
            g_checkedMenus << menu;
            ++g_menuChecks;
            const QString where = g_walkContext + " menu";
            for (const QString &p : walk::emptyMenuEntries(menu, where))
                report("EMPTY " + p);
            report("CHECKED " + where);
            walkShot(menu, where);
            QAction *chosen = g_menuPick ? g_menuPick(menu) : nullptr;
            g_menuPick = nullptr;
            if (!chosen || !menu->actionGeometry(chosen).isValid()) {
                menu->close();
                return Seen::Checked;
            }
            // Clicked once this check is over: what the entry opens is
            // checked in turn, which a check under way would refuse.
            m_choosing = menu;
            QPointer<QMenu> m(menu);
            QPointer<QAction> a(chosen);
            QMetaObject::invokeMethod(this, [this, m, a] {
                // What the entry opens is named after it ("About dialog").
                if (m && a && m->isVisible()) {
                    if (!a->text().isEmpty())
                        g_walkContext = QString(a->text()).remove(QLatin1Char('&'));
                    operatorClick(m, m->actionGeometry(a).center());
                }
                m_choosing = nullptr;
            }, Qt::QueuedConnection);
            return Seen::Checked;
        }
        QWidget *modal = QApplication::activeModalWidget();
        // The busy indicator ends by itself, with the answer it waits for
        // or its time limit: the walk lets it be.
        if (modal && modal->inherits("WaitingDialog"))
            return Seen::LeftAlone;
        if (modal && !qobject_cast<Dialog_Base *>(modal)) {
            const QString where = g_walkContext + " " + modal->metaObject()->className();
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                if (box->text().trimmed().isEmpty())
                    report("EMPTY " + where + ": message box with no text");
            walkCheck(modal, where);
            closeChecked(modal, where);
            return Seen::Checked;
        }
        return Seen::Nothing;
    }
    QTimer m_timer;
    QPointer<Dialog_Base> m_handled;
    QPointer<QMenu> m_choosing;
    bool m_polling = false;
};

DialogDriver *g_dialogDriver = nullptr;

void chooseInNextMenu(std::function<QAction *(QMenu *)> pick) { g_menuPick = std::move(pick); }

void operatorClick(QWidget *target, const QPoint &at, bool right)
{
    QWidget *top = target->window();
    QWindow *handle = top->windowHandle();
    const Qt::MouseButton button = right ? Qt::RightButton : Qt::LeftButton;
    if (!handle) {
        QTest::mouseClick(target, button, {}, at);
        return;
    }
    QTest::mouseClick(handle, button, {}, target->mapTo(top, at));
}

void operatorKey(QWidget *w, int key, int modifiers)
{
    QWindow *handle = w->window()->windowHandle();
    const auto k = Qt::Key(key);
    const auto m = Qt::KeyboardModifiers(modifiers);
    if (handle)
        QTest::keyClick(handle, k, m);
    else
        QTest::keyClick(w, k, m);
}

// After a press (a click, a page or a tab opened, a menu asked for): what
// it left for the event loop has run, and a menu or window it opened
// without a loop of its own has been checked and closed by the poll now,
// not at its next tick (one it opened with a loop of its own was checked
// inside the press). A press that opens nothing costs no pause.
void settleAfterPress()
{
    walk::settle();
    for (int more = 0; more < 8 && g_dialogDriver && g_dialogDriver->checkOpened(); ++more)
        walk::settle();
}

// The windows besides the main window and the pages each shows.
void reportWindows(MainWindow *w)
{
    report(QString("WINDOWS %1").arg(w->secondaryWindows().size()));
    for (YdWindBase *s : w->secondaryWindows()) {
        QStringList names;
        for (int i = 0; i < s->pageStack()->count(); ++i)
            names << s->pageStack()->widget(i)->objectName();
        report("SECONDARY " + names.join(' '));
    }
}

// Drags the live view's tab out of the main window and drops it outside any
// window: the page gets a window of its own.
void dragLiveViewOut(MainWindow *w)
{
    w->openSubWindow(0);
    QWidget *page = w->findPage("Mainview");
    int index = -1;
    for (int i = 0; i < w->titleBar()->count(); ++i)
        if (w->titleBar()->tabData(i).value<void *>() == page)
            index = i;
    YdTab *tab = w->titleBar()->tab(index);
    if (!tab)
        return;
    YdWindBase::setDragRunner([](QDrag *) { return Qt::IgnoreAction; });
    QMouseEvent down(QEvent::MouseButtonPress, QPoint(10, 10), tab->mapToGlobal(QPoint(10, 10)), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tab, &down);
    QMouseEvent out(QEvent::MouseMove, QPoint(10, 200), tab->mapToGlobal(QPoint(10, 200)), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tab, &out);
    QApplication::processEvents();
    YdWindBase::setDragRunner({});
    if (w->secondaryWindows().isEmpty())
        return;
    // What the operator sees: both windows side by side.
    YdWindBase *second = w->secondaryWindows().first();
    const QPixmap left = w->grab(), right = second->grab();
    QPixmap both(left.width() + right.width(), qMax(left.height(), right.height()));
    both.fill(Qt::black);
    QPainter p(&both);
    p.drawPixmap(0, 0, left);
    p.drawPixmap(left.width(), 0, right);
    p.end();
    const QString folder = qEnvironmentVariable("ZEZ_SCREENSHOTS");
    if (!folder.isEmpty() && walk::saveScreenshotPng(both.toImage(), folder + "/two_windows.png"))
        report("SCREENSHOT two_windows");
}

// The device list and the tree as the program loaded them, once every
// device is online (or the wait gave up): one line per device with its
// status and what its own group in the tree holds.
void reportDevices()
{
    YdEquipmentModel *list = Model_ServiceLocator::equipmentModel();
    ydTreeModel *tree = Model_ServiceLocator::treeModel();
    report(QString("DEVICES %1 rows %2").arg(list ? list->allDevices().size() : -1).arg(list ? list->rowCount() : -1));
    if (!list || !tree)
        return;
    for (DeviceIteminfo *d : list->allDevices()) {
        const ydGroupData *g = tree->findGroup(quint64(d->m_groupId));
        const bool inTree = g && g->parentItem() == tree->rootItem()->childAt(0);
        report(QString("DEVICE %1 online %2 tree %3 channels %4 offline %5 maker %6")
                   .arg(d->m_name)
                   .arg(d->isOnline())
                   .arg(inTree)
                   .arg(g ? g->childCount() : -1)
                   .arg(g ? g->offline : -1)
                   .arg(d->m_agreementText));
    }
}

// Waits (on the program's event loop) until every listed device is online,
// reports the devices, then closes the program.
void reportDevicesOnceOnline(MainWindow *w)
{
    auto *watch = new QTimer(w);
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    QObject::connect(watch, &QTimer::timeout, w, [w, watch, waited] {
        YdEquipmentModel *list = Model_ServiceLocator::equipmentModel();
        bool all = list != nullptr;
        for (DeviceIteminfo *d : list ? list->allDevices() : QList<DeviceIteminfo *>())
            all = all && d->isOnline();
        if (!all && waited->elapsed() < 30000)
            return;
        watch->stop();
        reportDevices();
        QTest::mouseClick(w->titleBar()->closeButton(), Qt::LeftButton);
    });
    watch->start(50);
}

// The alarm road as the program builds it ("alarm"): once every listed
// device is online, "ONLINE", then for each channel of the first device
// "CHANNEL <index>\t<id>\t<device>\t<name>\tlinkage <0|1>" (1: the
// linkage cache holds its record), then "CHANNELS END"; the test then has
// the recorder raise an alarm. Every row the main window's alarm dock lists
// is reported as "ALARMROW <cell>\t<cell>..." (time, device and channel,
// kind, ...), the batched alarm-log rows are written out, and the program
// closes.
void reportDockedAlarms(MainWindow *w)
{
    auto *watch = new QTimer(w);
    auto waited = std::make_shared<QElapsedTimer>();
    auto online = std::make_shared<bool>(false);
    waited->start();
    QObject::connect(watch, &QTimer::timeout, w, [w, watch, waited, online] {
        YdEquipmentModel *list = Model_ServiceLocator::equipmentModel();
        if (!*online) {
            bool all = list && !list->allDevices().isEmpty();
            for (DeviceIteminfo *d : list ? list->allDevices() : QList<DeviceIteminfo *>())
                all = all && d->isOnline();
            if (!all && waited->elapsed() < 30000)
                return;
            *online = true;
            waited->restart();
            report(QString("ONLINE %1").arg(all));
            ydTreeModel *tree = Model_ServiceLocator::treeModel();
            DeviceIteminfo *first = all ? list->allDevices().first() : nullptr;
            for (ydChannelData *c : first && tree ? tree->channelsOfDeviceAll(quint64(first->m_id)) : QList<ydChannelData *>())
                if (c)
                    report(QString("CHANNEL %1\t%2\t%3\t%4\tlinkage %5")
                               .arg(c->channelIndex())
                               .arg(c->row.ID)
                               .arg(first->m_name, c->name())
                               .arg(channelAlarmConfigMap().contains(ChannelConfigKey(c->id(), true))));
            report("CHANNELS END");
            return;
        }
        QAbstractItemModel *shown = w->alarmDock() && w->alarmDock()->list() ? w->alarmDock()->list()->model() : nullptr;
        if ((!shown || shown->rowCount() == 0) && waited->elapsed() < 20000)
            return;
        watch->stop();
        for (int r = 0; shown && r < shown->rowCount(); ++r) {
            QStringList cells;
            for (int c = 1; c < shown->columnCount(); ++c)
                cells << shown->index(r, c).data().toString();
            report("ALARMROW " + cells.join('\t'));
        }
        screenshot(w, "main_window_alarm");
        // Rows wait in the batched writer for up to its flush period.
        DataBaseWrap::instance("Alarm")->sendSql({});
        QTest::mouseClick(w->titleBar()->closeButton(), Qt::LeftButton);
    });
    watch->start(50);
}

// Opens the log page, searches today's system log as the operator would
// (main type by keyboard, then the search button) and reports the rows it
// shows, then closes the program.
void searchTodaysSystemLog(MainWindow *w)
{
    w->openSubWindow(yd::shell::pageIndexOf("Local_Log"));
    auto *page = qobject_cast<YdLogPage *>(w->pageStack()->currentWidget());
    report(QString("LOGPAGE %1").arg(page ? page->objectName() : QString("-")));
    if (!page) {
        QTest::mouseClick(w->titleBar()->closeButton(), Qt::LeftButton);
        return;
    }
    // Rows wait in the batched writer for up to its flush period; an empty
    // blocking job flushes them, so the search sees this start's log-in.
    DataBaseWrap::instance("Alarm")->sendSql({});
    page->m_pComMainType->setFocus();
    while (page->m_pComMainType->currentIndex() < 2)
        QTest::keyClick(page->m_pComMainType, Qt::Key_Down);
    QTest::mouseClick(page->m_pBtnSearch, Qt::LeftButton);
    auto *watch = new QTimer(w);
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    QObject::connect(watch, &QTimer::timeout, w, [w, page, watch, waited] {
        YdLocalLogsModel *m = page->logsModel();
        if (m->rowCount() == 0 && waited->elapsed() < 20000)
            return;
        watch->stop();
        for (int r = 0; r < m->rowCount(); ++r) {
            const auto *log = dynamic_cast<const YdSystemLog *>(m->filteredLog(r));
            QStringList cells{QString::number(log ? log->logType : -1), log ? log->userName : QString()};
            for (int c = 1; c < m->columnCount(); ++c)
                cells << m->index(r, c).data().toString();
            report("LOGROW " + cells.join(" | "));
        }
        screenshot(w, "log_page_program");
        QTest::mouseClick(w->titleBar()->closeButton(), Qt::LeftButton);
    });
    watch->start(50);
}

// A live face alarm of a linked channel is taken in and the program is
// closed at once, long before the AI hub's next log tick: only the close
// sequence can still write its alarm log row.
void closeWithAQueuedFaceAlarm(MainWindow *w)
{
    FaceOperateObj *hub = Model_ServiceLocator::faceOperateObj();
    FaceAlarmHooks::get().linkage = [](DeviceIteminfo *, int channel, int kind, FaceAlarmLogRow *row) {
        LogChannel c;
        c.id = 9000 + channel;
        c.groupId = 9000;
        c.deviceId = 77;
        c.name = QStringLiteral("Gate CH%1").arg(channel + 1);
        const LogStatement s = YdLog::instance()->buildAlarmLog(kind, c, QDateTime::currentDateTime());
        row->sql = s.sql;
        row->values = s.values;
        return FaceAlarmHooks::Accepted;
    };
    DeviceIteminfo device(false);
    device.m_id = 77;
    device.m_name = QStringLiteral("Gate");
    hub->intakeAlarmObjects(FaceOperateObj::FaceAlarms, QJsonArray{QJsonObject{{"SnapId", 1}, {"Chn", 3}}}, &device);
    report(QString("FACEQUEUED %1 rows %2").arg(hub->queuedAlarmCount()).arg(hub->pendingLogRowCount()));
    QTest::mouseClick(w->titleBar()->closeButton(), Qt::LeftButton);
}

// The face alarm rows of the alarm log, then the program closes.
void reportFaceAlarmLog(MainWindow *w)
{
    DataBaseWrap::instance("Alarm")->sendSql([](ydDataBase *db) {
        QSqlQuery q(db->database());
        if (q.exec("SELECT LogType, GroupChannelID FROM TAlarmLog WHERE GroupChannelID = 9003"))
            while (q.next())
                report(QString("FACELOG %1 %2").arg(q.value(0).toInt()).arg(q.value(1).toLongLong()));
    });
    report("FACELOG END");
    QTest::mouseClick(w->titleBar()->closeButton(), Qt::LeftButton);
}

// Opens the configuration page, reports its tabs and the stored log keeping
// it shows, moves that one step on and saves, then closes the program.
void saveConfiguration(MainWindow *w)
{
    w->openSubWindow(yd::shell::pageIndexOf("System_Config"));
    auto *page = qobject_cast<Widget_Config *>(w->pageStack()->currentWidget());
    if (page) {
        report(QString("CONFIG tabs %1 keep %2")
                   .arg(page->tabWidget()->count())
                   .arg(page->generalPage()->logKeepingIndex()));
        QComboBox *keep = page->generalPage()->logKTimecomboBox;
        keep->setFocus();
        QTest::keyClick(keep, Qt::Key_Down);
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        Model_MsgHelper *m = Model_MsgHelper::instance();
        report("TOAST " + (m && m->popup() ? m->popup()->messageText() : QString()));
        screenshot(w, "config_page_program");
    }
    QTest::mouseClick(w->titleBar()->closeButton(), Qt::LeftButton);
}

// Device models whose first load never reports its end: the tables arrive
// and the models take them, but the start-up wait is never told.
class NeverEndingLoad final : public DeviceModelsProvider {
public:
    explicit NeverEndingLoad(DeviceModelsProvider *real) : m_real(real) {}
    void create(QObject *parent) override { m_real->create(parent); }
    YdEquipmentModel *equipmentModel() const override { return m_real->equipmentModel(); }
    ydTreeModel *treeModel() const override { return m_real->treeModel(); }
    ydTreeViewModel *treeViewModel() const override { return m_real->treeViewModel(); }
    bool startLoading(QObject *receiver) override { return m_real->startLoading(receiver); }
    bool onLoaded(int type) override
    {
        m_real->onLoaded(type);
        return false;
    }
    void destroy() override { m_real->destroy(); }

private:
    DeviceModelsProvider *m_real;
};

// The channels the live view shows: "LIVE layout <n> cells <cell:channel>..."
// once every cell that holds a channel plays (or the wait gave up), then
// the program closes.
void reportLiveViewOncePlaying(MainWindow *w, int wantedCells)
{
    auto *watch = new QTimer(w);
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    QObject::connect(watch, &QTimer::timeout, w, [w, watch, waited, wantedCells] {
        int open = 0, playing = 0;
        const QString cells = liveCells(w, &open, &playing);
        if ((open < wantedCells || playing < open) && waited->elapsed() < 30000)
            return;
        watch->stop();
        report("LIVE " + cells);
        QTest::mouseClick(w->titleBar()->closeButton(), Qt::LeftButton);
    });
    watch->start(50);
}

// The text of the toast on screen, empty when none is.
QString toastText()
{
    Model_MsgHelper *m = Model_MsgHelper::instance();
    return m && m->popup() && m->popup()->isVisible() ? m->popup()->messageText() : QString();
}

// Opens the first device's channels in the live view once every device is
// online; a refusal the open shows is reported as "NOTICE <text>".
void openLiveChannels(MainWindow *w)
{
    auto *watch = new QTimer(w);
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    QObject::connect(watch, &QTimer::timeout, w, [w, watch, waited] {
        YdEquipmentModel *list = Model_ServiceLocator::equipmentModel();
        bool all = list && !list->allDevices().isEmpty();
        for (DeviceIteminfo *d : list ? list->allDevices() : QList<DeviceIteminfo *>())
            all = all && d->isOnline();
        if (!all && waited->elapsed() < 30000)
            return;
        watch->stop();
        w->openSubWindow(0);
        // As the operator opens a device's group from the tree.
        auto *live = qobject_cast<YdPreview *>(w->findPage("Mainview"));
        DeviceIteminfo *first = list && !list->allDevices().isEmpty() ? list->allDevices().first() : nullptr;
        const QString before = toastText();
        if (live && first)
            live->wall()->openGroupRequest(quint64(first->m_groupId), true);
        const QString notice = toastText();
        if (!notice.isEmpty() && notice != before)
            report("NOTICE " + notice);
        // Refused channels leave their cells empty: wait only for the others.
        reportLiveViewOncePlaying(w, notice.isEmpty() || notice == before ? 1 : 0);
    });
    watch->start(50);
}

// Buttons the walk leaves alone: they change or delete what the profile
// holds, reach the network, run for long, or leave the page. "Search
// options" only opens the options panel, which the walk checks.
bool walkMustNotPress(QAbstractButton *b)
{
    static const QRegularExpression words(
        "\\b(search(?! options)|refresh|filter|delete|remove|clear|default|save|exit|log ?out|restart|reboot|upgrade|update|"
        "format|activate|import|export|stop|close|full ?screen|lock|sound|volume|talk|record|snapshot|buzzer|"
        "lights?|tour|page|log ?in|sync|batch|reset|stream|apply|ok|cancel|test|open all|play|collapse|expand)\\b",
        QRegularExpression::CaseInsensitiveOption);
    const QString what = b->text() + " " + b->toolTip() + " " + b->objectName();
    return words.match(what).hasMatch();
}

// Presses each remaining button of the page once: the dialogs, menus and
// windows it opens are checked (by the poll for modal ones and menus, here
// for windows of their own) and closed unanswered.
QSet<QAbstractButton *> g_walkPressed;   // of the page being walked

void walkButtonsOf(QWidget *page, const QString &name)
{
    QList<QPointer<QAbstractButton>> buttons;
    for (QAbstractButton *b : page->findChildren<QAbstractButton *>())
        if (!g_walkPressed.contains(b) && !qobject_cast<QCheckBox *>(b) && !qobject_cast<QRadioButton *>(b) && !walkMustNotPress(b) &&
            !b->objectName().startsWith("qt_") && QLatin1String(b->metaObject()->className()) != "QLineEditIconButton")
            buttons << b;
    for (const QPointer<QAbstractButton> &b : buttons) {
        if (!b || !b->isVisible() || !b->isEnabled() || !page->isVisible())
            continue;
        QSet<QWidget *> before;
        for (QWidget *t : QApplication::topLevelWidgets())
            if (t->isVisible())
                before << t;
        const QString label = b->text().isEmpty() ? b->toolTip() : b->text();
        g_walkContext = QString("%1 button %2").arg(name, label.isEmpty() ? b->objectName() : label);
        g_walkPressed << b;
        report("PRESSED " + g_walkContext);
        const QString context = g_walkContext;
        QWidget *window = page->window();
        const QImage shownBefore = demoWalk() ? painted(window) : QImage();
        g_dialogShot = QImage();
        QTest::mouseClick(b, Qt::LeftButton);
        settleAfterPress();
        for (QWidget *t : QApplication::topLevelWidgets()) {
            // A window the close of an earlier one took back (the e-map's
            // floating videos dock together) is no window any more.
            if (!t->isVisible() || !t->isWindow() || before.contains(t) || t->windowType() == Qt::ToolTip)
                continue;
            walkCheck(t, context + " window");
            closeChecked(t, context + " window");
        }
        checkNothingLeft(window, shownBefore, context);
    }
}

// Opens every page of the page table, every tab of its tab widgets and the
// context menus of its lists, checking each, then quits through the exit
// confirmation.
// The local record page asks for its record path first while no disk is
// current: the walk looks at that dialog and saves, as an operator would.
void answerRecordPathDialog(int pageIndex)
{
    if (pageIndex != yd::shell::pageIndexOf("Local_Record"))
        return;
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        auto *page = dialog ? dialog->findChild<ydLocalSetRecPath *>() : nullptr;
        if (!page)
            return;
        if (walking())
            walkCheck(dialog, "record path dialog");
        page->saveButton()->click();
    });
}

// The menus of the page the walk did not see open (a menu of a button the
// walk leaves alone, of a spot it did not click): each opened where the page
// is, its entries checked, and closed.
void walkUnopenedMenusOf(QWidget *page, const QString &name)
{
    QList<QPointer<QMenu>> menus;
    for (QMenu *m : page->findChildren<QMenu *>())
        menus << m;
    for (QAbstractButton *b : page->findChildren<QAbstractButton *>()) {
        QMenu *m = nullptr;
        if (auto *p = qobject_cast<QPushButton *>(b))
            m = p->menu();
        else if (auto *t = qobject_cast<QToolButton *>(b))
            m = t->menu();
        if (m && !menus.contains(m))
            menus << m;
    }
    for (const QPointer<QMenu> &m : menus) {
        if (!m || g_checkedMenus.contains(m) || m->isVisible() || !page->isVisible())
            continue;
        const QString title = m->title().isEmpty() ? m->objectName() : m->title();
        const QString where = QString("%1 unopened %2 menu").arg(name, title.isEmpty() ? QString("a") : title);
        // Opened as the operator opens it (what fills it on opening runs),
        // checked at once and closed: no picture, the walk's time is short.
        g_checkedMenus << m;
        // The walk checks this one itself, not the poll on its showing.
        g_walkPressing = false;
        m->popup(page->mapToGlobal(page->rect().center()));
        QCoreApplication::processEvents();
        g_walkPressing = true;
        if (!m)
            continue;
        for (const QString &p : walk::emptyMenuEntries(m, where))
            report("EMPTY " + p);
        report("CHECKED " + where);
        m->close();
    }
}

// The first row of every list, tree and table `area` shows, under the
// pointer as the operator points at it: a hovered row's texts must read on
// its hover colour ("CONTRAST <where> <view> hovered row ...").
void hoverFirstRows(MainWindow *w, QWidget *area, const QString &where)
{
    for (QAbstractItemView *view : area->findChildren<QAbstractItemView *>()) {
        if (!view->isVisible() || !view->model() || qobject_cast<QHeaderView *>(view))
            continue;
        const QModelIndex first = view->model()->index(0, 0, view->rootIndex());
        const QRect rect = first.isValid() ? view->visualRect(first) : QRect();
        if (!rect.intersects(view->viewport()->rect()))
            continue;
        QTest::mouseMove(view->viewport(), rect.center());
        waitFor([&] { return view->viewport()->underMouse(); }, 1000);
        QTest::qWait(150);   // the pointer's motion comes from the window system
        walk::settle();
        const QString viewName = view->objectName().isEmpty() ? view->metaObject()->className() : view->objectName();
        for (const QString &p : walk::lowContrastTexts(view, QString("%1 %2 hovered row").arg(where, viewName)))
            report("CONTRAST " + p);
    }
    QTest::mouseMove(w->titleBar(), QPoint(10, 10));
}

// Checks an opened page: the page, every tab of its tab widgets, the
// context menus of its lists, then each of its buttons.
void walkOpenedPage(MainWindow *w, QWidget *page)
{
    const QString name = page->objectName();
    g_walkContext = name;
    g_walkPressed.clear();
    reportControls(page, name);
    report("CHECKED " + name);
    walkShot(w, name);
    if (demoWalk()) {
        walkCalendarOf(page, name);
        hoverFirstRows(w, page, name);
    }
    for (QTabWidget *tabs : page->findChildren<QTabWidget *>()) {
        if (!tabs->isVisible())
            continue;
        for (int k = 0; k < tabs->count(); ++k) {
            if (!tabs->isTabEnabled(k) || !tabs->isVisible())
                continue;
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(k).center());
            settleAfterPress();
            const QString where = QString("%1 tab %2 %3").arg(name).arg(k).arg(tabs->tabText(k));
            g_walkContext = where;
            reportControls(tabs->currentWidget(), where);
            report("CHECKED " + where);
            if (demoWalk()) {
                walkCalendarOf(tabs->currentWidget(), where);
                hoverFirstRows(w, tabs->currentWidget(), where);
            }
            walkShot(w, QString("%1_tab%2").arg(name).arg(k));
            walkButtonsOf(tabs->currentWidget(), where);
        }
    }
    // The context menu of every list, tree and table the page shows: on
    // an empty spot, on the first row and down its first branch (a
    // group, a device, a channel have menus of their own).
    for (QAbstractItemView *view : page->findChildren<QAbstractItemView *>()) {
        if (!view->isVisible() || !view->model() || qobject_cast<QHeaderView *>(view))
            continue;
        QList<QModelIndex> rows{QModelIndex()};
        for (QModelIndex i = view->model()->index(0, 0, view->rootIndex()); i.isValid() && rows.size() < 4;
             i = view->model()->index(0, 0, i))
            rows << i;
        for (int r = 0; r < rows.size(); ++r) {
            const QModelIndex at = rows.at(r);
            if (auto *tree = qobject_cast<QTreeView *>(view); tree && at.isValid())
                tree->expand(at.parent());
            if (at.isValid())
                view->scrollTo(at);
            walk::settle();   // the view laid out where it scrolled to
            const QRect rect = at.isValid() ? view->visualRect(at) : QRect();
            if (at.isValid() && !rect.intersects(view->viewport()->rect()))
                continue;
            const QPoint pos = at.isValid() ? rect.center() : QPoint(view->viewport()->width() - 2,
                                                                     view->viewport()->height() - 2);
            if (at.isValid())
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, pos);
            const QString viewName = view->objectName().isEmpty() ? view->metaObject()->className() : view->objectName();
            g_walkContext = QString("%1 %2 row%3").arg(name, viewName).arg(r);
            operatorClick(view->viewport(), pos, true);
            settleAfterPress();   // a menu that does not block is checked by the poll
        }
    }
    walkButtonsOf(page, name);
    if (demoWalk())
        walkUnopenedMenusOf(page, name);
    g_walkContext = name;
}

void walkEveryPage(MainWindow *w)
{
    // Room for every page as on a desktop screen.
    w->resize(1600, 900);
    walk::settle();
    g_walkPressing = true;
    for (int i = 0; i < w->titleBar()->count(); ++i)
        if (w->titleBar()->tabData(i).value<void *>() == w->homePage())
            QTest::mouseClick(w->titleBar()->tab(i), Qt::LeftButton);
    settleAfterPress();
    walkCheck(w, "home");
    for (int i = 0; i < yd::shell::kPageCount; ++i) {
        const yd::shell::PageInfo *info = yd::shell::pageInfo(i);
        if (i == 20 || info->titleText < 0)
            continue;   // a window of its own; a page with no maker at all
        answerRecordPathDialog(i);
        w->openSubWindow(i);
        settleAfterPress();
        QWidget *page = w->pageStack()->currentWidget();
        if (!page || page->objectName() != info->objectName) {
            report(QString("NOTOPEN %1 %2").arg(i).arg(info->objectName));
            continue;
        }
        walkOpenedPage(w, page);
    }
    g_walkExiting = true;
    QTest::mouseClick(w->titleBar()->closeButton(), Qt::LeftButton);
}

// The walk against the demo site ("walk-demo"): vmsclient_driver_walk.cpp
// and vmsclient_driver_demo.cpp.

void runMainWindowScenario(MainWindow *w)
{
    if (runRoadScenario(w, scenario()))
        return;
    if (scenario() == "walk") {
        walkEveryPage(w);
        return;
    }
    if (scenario() == "walk-demo") {
        // The demo site's devices online first, as the operator finds them.
        auto *watch = new QTimer(w);
        auto waited = std::make_shared<QElapsedTimer>();
        waited->start();
        QObject::connect(watch, &QTimer::timeout, w, [w, watch, waited] {
            YdEquipmentModel *list = Model_ServiceLocator::equipmentModel();
            int online = 0, all = list ? list->allDevices().size() : 0;
            for (DeviceIteminfo *d : list ? list->allDevices() : QList<DeviceIteminfo *>())
                online += d->isOnline() ? 1 : 0;
            if ((all == 0 || online < all) && waited->elapsed() < 30000)
                return;
            watch->stop();
            report(QString("ONLINE %1 of %2").arg(online).arg(all));
            walkDemoSite(w);
        });
        watch->start(50);
        return;
    }
    if (scenario() == "walk-login") {
        // The next start: the login window was checked; now every page
        // again, with the listed devices online.
        g_walkSuffix = "-with-devices";
        auto *watch = new QTimer(w);
        auto waited = std::make_shared<QElapsedTimer>();
        waited->start();
        QObject::connect(watch, &QTimer::timeout, w, [w, watch, waited] {
            YdEquipmentModel *list = Model_ServiceLocator::equipmentModel();
            bool all = list && !list->allDevices().isEmpty();
            for (DeviceIteminfo *d : list ? list->allDevices() : QList<DeviceIteminfo *>())
                all = all && d->isOnline();
            if (!all && waited->elapsed() < 30000)
                return;
            watch->stop();
            report(QString("ONLINE %1").arg(all));
            walkEveryPage(w);
        });
        watch->start(50);
        return;
    }
    if (deviceLoginScenario())
        reportDeviceLoginState(w);
    report(QString("MAINWINDOW tabs %1 home %2").arg(w->titleBar()->count()).arg(w->homePage() != nullptr));
    screenshot(w, "main_window");
    if (scenario() == "two-windows")
        dragLiveViewOut(w);
    reportWindows(w);
    if (scenario() == "pages") {
        for (int i = 0; i < yd::shell::kPageCount; ++i) {
            if (i == 20)
                continue;   // a window of its own
            answerRecordPathDialog(i);
            w->openSubWindow(i);
            QWidget *page = w->pageStack()->currentWidget();
            report(QString("PAGE %1 %2 %3 %4")
                       .arg(i)
                       .arg(page ? page->objectName() : QString("-"))
                       .arg(page ? page->metaObject()->className() : "-")
                       .arg(yd::shell::pageIsBuilt(i) ? "built" : "unbuilt"));
            if (auto *devices = qobject_cast<YdEquipmentmanagement *>(page)) {
                report(QString("LANSEARCH %1").arg(devices->onlinePage() ? devices->onlinePage()->metaObject()->className()
                                                                          : "-"));
                report(QString("HEALTH %1").arg(devices->healthPage() ? devices->healthPage()->metaObject()->className()
                                                                       : "-"));
            }
        }
        report(QString("TABS %1").arg(w->titleBar()->count()));
    }
    if (scenario() == "device-page") {
        // The device-management page alone, with its health tab (when it has
        // one) opened by a click on its tab.
        w->openSubWindow(6);
        auto *devices = qobject_cast<YdEquipmentmanagement *>(w->pageStack()->currentWidget());
        QWidget *health = devices ? devices->healthPage() : nullptr;
        if (health) {
            QTabBar *bar = devices->tabWidget()->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(devices->tabWidget()->indexOf(health)).center());
        }
        report(QString("HEALTH %1 %2")
                   .arg(health ? health->metaObject()->className() : "-")
                   .arg(health && devices->tabWidget()->currentWidget() == health && health->isVisible() ? "shown"
                                                                                                         : "-"));
    }
    if (scenario() == "restart") {
        // As the system configuration page does after a restore.
        QFile marker(restartMarker());
        marker.open(QIODevice::WriteOnly);
        marker.close();
        w->rebootRequested();
        return;
    }
    if (scenario() == "live-open") {
        openLiveChannels(w);
        return;
    }
    if (scenario() == "live-check") {
        reportLiveViewOncePlaying(w, qEnvironmentVariableIntValue("ZEZ_LIVE_CELLS"));
        return;
    }
    if (scenario() == "devices") {
        reportDevicesOnceOnline(w);
        return;
    }
    if (scenario() == "alarm") {
        reportDockedAlarms(w);
        return;
    }
    if (scenario() == "config") {
        saveConfiguration(w);
        return;
    }
    if (scenario() == "logs") {
        searchTodaysSystemLog(w);
        return;
    }
    if (scenario() == "face-close") {
        closeWithAQueuedFaceAlarm(w);
        return;
    }
    if (scenario() == "face-log") {
        reportFaceAlarmLog(w);
        return;
    }
    if (scenario() == "web-window") {
        // A device's web window through the program's opener: the web
        // windows' module is opened by it, not by the start.
        report(QString("WEBMODULE at start %1").arg(webModuleMapped() ? "loaded" : "not loaded"));
        auto *device = new DeviceIteminfo(false);
        device->setParent(w);
        device->m_name = QStringLiteral("Gate");
        device->m_portType = 0; // no session: the page opens and loads nothing
        openRemoteConfig(device);
        auto *frame = qobject_cast<Dialog_Base *>(openRemoteConfigWindow());
        QWidget *content = frame ? frame->content() : nullptr;
        report(QString("WEBWINDOW %1, module %2")
                   .arg(content ? content->metaObject()->className() : "-")
                   .arg(webModuleMapped() ? "loaded" : "not loaded"));
        closeRemoteConfigWindows();
        QTest::mouseClick(w->titleBar()->closeButton(), Qt::LeftButton);
        return;
    }
    if (scenario() == "serve") {
        w->showMinimized();
        report("READY");
        auto *watch = new QTimer(w);
        QObject::connect(watch, &QTimer::timeout, w, [w, watch] {
            if (w->isMinimized())
                return;
            watch->stop();
            report("RAISED");
            QTest::mouseClick(w->titleBar()->closeButton(), Qt::LeftButton);
        });
        watch->start(50);
        return;
    }
    QTest::mouseClick(w->titleBar()->closeButton(), Qt::LeftButton);
}

} // namespace walkdriver

using namespace walkdriver;

int main(int argc, char **argv)
{
    static FastClock clock;
    yd::Clock::install(&clock);
    static std::unique_ptr<DialogDriver> driver;
    yd::shell::StartupObserver o;
    o.applicationReady = [](QApplication &) {
        // The switches the web engine will start with, as the start-up left them.
        report("WEBFLAGS " + qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS"));
        MainWindow::setLoadWaitBounds(0, 600000);
        driver = std::make_unique<DialogDriver>();
        g_dialogDriver = driver.get();
    };
    o.mainWindowReady = [](MainWindow &w) {
        // A customer build whose settings offer the device health page.
        if (qEnvironmentVariableIsSet("ZEZ_HEALTH_PAGE"))
            Model_Settings::instance()->deviceHealthPage = true;
        if (scenario() == "never-loads") {
            static NeverEndingLoad never(Model_ServiceLocator::deviceModels());
            Model_ServiceLocator::installDeviceModels(&never);
            MainWindow::setLoadWaitBounds(0, 500);
            // The notice the program leaves when it gives up is a box the
            // operator confirms: the dialog watch reports it.
            return;
        }
        if (scenario() == "close-early") {
            // Closed while the models load (the program's loading wait).
            QTimer::singleShot(0, &w, [&w] { w.closeWindowRespone(false); });
            return;
        }
        auto *start = new QTimer(&w);
        QObject::connect(start, &QTimer::timeout, &w, [&w, start] {
            // Once the program runs its event loop (not the loading wait).
            if (!w.isVisible() || !w.isLoaded() || QThread::currentThread()->loopLevel() < 1)
                return;
            start->stop();
            runMainWindowScenario(&w);
        });
        start->start(50);
    };
    yd::shell::setStartupObserver(o);
    // Two extra arguments: no scale factor and no small-screen relaunch, so
    // the start-up runs in this process whatever the screen.
    char extra1[] = "--driven", extra2[] = "--by-test";
    char *args[] = {argv[0], extra1, extra2, nullptr};
    Q_UNUSED(argc);
    const int rc = yd::shell::runProgram(3, args);
    g_dialogDriver = nullptr;
    driver.reset();
    report(QString("EXIT %1").arg(rc));
    return rc;
}
