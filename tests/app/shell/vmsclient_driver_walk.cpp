// The demo walk's roads ("walk-demo"): the operator's ways to every page and
// window of the program, taken by clicks and key presses on what shows: the
// home page's tiles, the hot keys, the title bar's tabs, menus and buttons,
// the alarm bar, the menus of the live view's device tree. Each road that
// brought a page forward is reported as "ROAD <page> <how>", the page shown
// when the walk starts as "START <page>", and a page of the page table that
// no road reached as "NOROAD <page>". What each page shows of the site is
// vmsclient_driver_demo.cpp's.
#include "walk_driver.h"

#include "alarm_dock.h"
#include "control_walk.h"
#include "mainwindow.h"
#include "page_table.h"
#include "titlebar.h"
#include "widget_account_lock.h"
#include "widget_statusbar.h"
#include "ydclientsvgpushbtn.h"
#include "ydhomepage.h"
#include "ydlineedit.h"
#include "sspushbutton.h"
#include "ydpopupdialog.h"
#include "yd_push_button.h"
#include "ydtab.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

namespace walkdriver {

namespace {

// The roads that reached each page, and the pages walked in full (a page is
// walked once, on the first road that reaches it).
QMap<QString, QStringList> g_roads;
QSet<QString> g_walked;

QString shownPage(MainWindow *w)
{
    QWidget *page = w->pageStack()->currentWidget();
    return page ? page->objectName() : QStringLiteral("-");
}

void road(const QString &page, const QString &how)
{
    g_roads[page] << how;
    report("ROAD " + page + " " + how);
}

QSet<QWidget *> shownWindows()
{
    QSet<QWidget *> out;
    for (QWidget *t : QApplication::topLevelWidgets())
        if (t->isVisible())
            out << t;
    return out;
}

// The title bar's tab of `page`, or null.
YdTab *tabOf(MainWindow *w, QWidget *page)
{
    for (int i = 0; i < w->titleBar()->count(); ++i)
        if (w->titleBar()->tabData(i).value<void *>() == page)
            return w->titleBar()->tab(i);
    return nullptr;
}

void goHome(MainWindow *w)
{
    if (YdTab *home = tabOf(w, w->homePage()))
        operatorClick(home, home->rect().center());
    settleAfterPress();
}

// Windows shown now that were not in `before`: each reported as reached by
// `how`, checked and closed.
void checkNewWindows(const QSet<QWidget *> &before, const QString &where, const QString &how = QString())
{
    for (QWidget *t : QApplication::topLevelWidgets()) {
        if (!t->isVisible() || !t->isWindow() || before.contains(t) || t->windowType() == Qt::ToolTip ||
            qobject_cast<QMenu *>(t))
            continue;
        if (!how.isEmpty() && yd::shell::pageIndexOf(t->objectName()) >= 0)
            road(t->objectName(), how);
        walkCheck(t, where + " window");
        walkWindowScenes(t, where + " window");
        closeChecked(t, where + " window");
    }
}

// A page a road brought forward: reported, and walked the first time.
void reached(MainWindow *w, const QString &how)
{
    QWidget *page = w->pageStack()->currentWidget();
    if (!page || page == w->homePage())
        return;
    road(page->objectName(), how);
    if (g_walked.contains(page->objectName()))
        return;
    g_walked << page->objectName();
    firstAction(w, page);
    walkOpenedPage(w, page);
}

// The home page's tiles, each clicked from the home page.
void walkHomeTiles(MainWindow *w)
{
    for (HomeToolButton *button : w->homePage()->form().buttons) {
        goHome(w);
        if (!button->isVisible())
            continue;
        const QString title = button->caption() ? button->caption()->text() : button->objectName();
        g_walkContext = "home button " + title;
        report("PRESSED " + g_walkContext);
        answerRecordPathDialog(yd::shell::pageIndexOf("Local_Record"));
        const QSet<QWidget *> windows = shownWindows();
        operatorClick(button, button->rect().center());
        settleAfterPress();
        if (w->pageStack()->currentWidget() == w->homePage())
            checkNewWindows(windows, g_walkContext, "home tile " + title);   // a page with a window of its own
        else
            reached(w, "home tile " + title);
    }
}

// The hot keys of the pages, each pressed on the home page.
void walkHotKeys(MainWindow *w)
{
    const struct {
        int key;
        int modifiers;
        const char *name;
    } keys[] = {
        {Qt::Key_F3, 0, "F3"}, {Qt::Key_F4, 0, "F4"}, {Qt::Key_F5, 0, "F5"},
        {Qt::Key_F7, 0, "F7"}, {Qt::Key_F8, 0, "F8"}, {Qt::Key_R, Qt::ControlModifier, "Ctrl+R"},
    };
    for (const auto &k : keys) {
        goHome(w);
        g_walkContext = QStringLiteral("hot key %1").arg(k.name);
        report("PRESSED " + g_walkContext);
        answerRecordPathDialog(yd::shell::pageIndexOf("Local_Record"));
        const QString toastBefore = toastText();
        operatorKey(w, k.key, k.modifiers);
        settleAfterPress();
        reached(w, QStringLiteral("hot key %1").arg(k.name));
        const QString said = toastText();
        if (!said.isEmpty() && said != toastBefore) {
            report(QStringLiteral("DATA hot key %1 says %2").arg(k.name, said));
            checkToast(g_walkContext);
        }
        // Ctrl+R also toggles the local recording of the page's channels:
        // pressed once more, it is as it was.
        if (k.modifiers == Qt::ControlModifier) {
            operatorKey(w, k.key, k.modifiers);
            settleAfterPress();
        }
    }
}

// Every page tab of the title bar, clicked from the home page.
void walkTabs(MainWindow *w)
{
    for (int i = 0; i < w->titleBar()->count(); ++i) {
        auto *page = static_cast<QWidget *>(w->titleBar()->tabData(i).value<void *>());
        if (!page || page == w->homePage())
            continue;
        goHome(w);
        YdTab *tab = w->titleBar()->tab(i);
        if (!tab || !tab->isVisible())
            continue;   // in the overflow list
        operatorClick(tab, tab->rect().center());
        settleAfterPress();
        if (w->pageStack()->currentWidget() == page)
            road(page->objectName(), "title bar tab");
    }
    // The tabs the row has no room for, in its overflow list.
    YdPushButton *more = w->titleBar()->overflowButton();
    if (more && more->isVisible()) {
        goHome(w);
        g_walkContext = "title bar tab list";
        QString chosen;
        chooseInNextMenu([&chosen](QMenu *menu) -> QAction * {
            const QList<QAction *> entries = menu->actions();
            for (QAction *a : entries)
                if (!a->isSeparator() && a->isVisible()) {
                    chosen = a->text();
                    return a;
                }
            return nullptr;
        });
        operatorClick(more, more->rect().center());
        settleAfterPress();
        if (!chosen.isEmpty() && w->pageStack()->currentWidget() != w->homePage())
            road(shownPage(w), "title bar tab list");
    }
}

// An entry of a title bar menu: the menu opened by its button, the entry
// clicked.
void chooseFromTitleBarMenu(QWidget *button, QAction *entry, const QString &where)
{
    g_walkContext = where;
    chooseInNextMenu([entry](QMenu *menu) { return menu->actions().contains(entry) ? entry : nullptr; });
    operatorClick(button, button->rect().center());
    settleAfterPress();
    chooseInNextMenu(nullptr);
}

// The title bar: its user menu's About, screen lock (unlocked with the
// password) and switch of user, its window sizes (each window must stay on
// the screen), the local player.
void walkTitleBar(MainWindow *w)
{
    TitleBar *bar = w->titleBar();
    goHome(w);
    QImage before = painted(w);
    g_dialogShot = QImage();
    chooseFromTitleBarMenu(bar->userButton(), bar->aboutAction(), "title bar user");
    checkNothingLeft(w, before, "About");

    before = painted(w);
    chooseFromTitleBarMenu(bar->userButton(), bar->lockAction(), "title bar user");
    g_walkContext = "screen lock";
    Widget_Account_Lock *lock = w->lockWidget();
    if (lock && lock->isVisible()) {
        walkCheck(w, "screen lock", "screen_lock");
        rememberDialog(lock);
        lock->m_pEdtPassword->clear();
        QTest::keyClicks(lock->m_pEdtPassword, password());
        operatorClick(lock->m_pBtnLogin, lock->m_pBtnLogin->rect().center());
        settleAfterPress();
        report(QString("DATA screen lock unlocked %1").arg(!lock->isVisible() && bar->isVisible()));
        checkNothingLeft(w, before, "screen lock");
    } else {
        report("DATA screen lock unlocked none");
    }

    // With one account the switch says so in a toast.
    const QSet<QWidget *> windows = shownWindows();
    chooseFromTitleBarMenu(bar->userButton(), bar->switchUserAction(), "title bar user");
    report("DATA switch user says " + toastText());
    checkToast("switch user");
    checkNewWindows(windows, "switch user");

    // The window sizes; the window is left at the largest.
    for (QAction *size : {bar->size1024Action(), bar->size1280Action(), bar->size1920Action()}) {
        chooseFromTitleBarMenu(bar->viewButton(), size, "title bar size");
        walk::settle();
        const QString off = walk::offScreen(w);
        if (!off.isEmpty())
            report("OFFSCREEN " + size->text() + ": " + off);
        report(QStringLiteral("DATA window size %1: %2x%3").arg(size->text()).arg(w->width()).arg(w->height()));
    }

    if (bar->playerButton() && bar->playerButton()->isVisible()) {
        g_walkContext = "local player";
        const QSet<QWidget *> shown = shownWindows();
        before = painted(w);
        g_dialogShot = QImage();
        operatorClick(bar->playerButton(), bar->playerButton()->rect().center());
        settleAfterPress();
        checkNewWindows(shown, "local player");
        checkNothingLeft(w, before, "local player");
    }
}

// The alarm dock: an alarm raised on the demo site as its script says
// (the command into recorder 1's input), its row in the dock's list, the
// list opened, then the alarm page in a tab of its own (its bar button and
// F6) and docked again.
void walkAlarmDock(MainWindow *w)
{
    AlarmDock *dock = w->alarmDock();
    if (!dock)
        return;
    goHome(w);
    // The script's commands: a line into the recorder's input each.
    QFile in(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/demo-site/recorder1.in"));
    const auto command = [&in](const char *line) {
        if (in.open(QIODevice::WriteOnly | QIODevice::Append)) {
            in.write(line);
            in.write("\n");
            in.close();
        }
    };
    QAbstractItemModel *rows = dock->list() ? dock->list()->model() : nullptr;
    // A motion alarm on the first channel, then alarm input 1.
    command(R"({"face": "sdk", "cmd": "alarm", "code": 191, "channel": 0, "state": 1})");
    waitFor([rows] { return rows && rows->rowCount() > 0; }, 15000);
    command(R"({"face": "sdk", "cmd": "alarm", "code": 192, "channel": 0, "state": 1})");
    waitFor([rows] { return rows && rows->rowCount() > 1; }, 15000);
    QStringList kinds;
    for (int r = 0; rows && r < rows->rowCount(); ++r)
        kinds << rows->index(r, 3).data().toString();
    kinds.removeDuplicates();
    kinds.sort();
    report(QStringLiteral("DATA alarm dock rows %1: %2").arg(rows ? rows->rowCount() : -1).arg(kinds.join(',')));
    Widget_StatusBar *bar = dock->bar();
    if (bar->isListHidden() && bar->hideButton()->isVisible()) {
        g_walkContext = "alarm dock";
        operatorClick(bar->hideButton(), bar->hideButton()->rect().center());
        settleAfterPress();
    }
    walkCheck(w, "alarm dock");
    for (const auto &open : {std::make_pair(QStringLiteral("alarm bar button"), 0), std::make_pair(QStringLiteral("hot key F6"), 1)}) {
        g_walkContext = "alarm page";
        if (open.second == 0)
            operatorClick(bar->maxButton(), bar->maxButton()->rect().center());
        else
            operatorKey(w, Qt::Key_F6);
        settleAfterPress();
        if (!dock->isInTab())
            continue;
        road(QStringLiteral("alarm"), open.first);
        if (!g_walked.contains(QStringLiteral("alarm"))) {
            g_walked << QStringLiteral("alarm");
            walkCheck(w, "alarm page");
        }
        operatorClick(bar->restoreButton(), bar->restoreButton()->rect().center());
        settleAfterPress();
    }
    // The alarms end, and the list folds away again.
    command(R"({"face": "sdk", "cmd": "alarm", "code": 191, "channel": 0, "state": 0})");
    command(R"({"face": "sdk", "cmd": "alarm", "code": 192, "channel": 0, "state": 0})");
    if (!bar->isListHidden() && bar->hideButton()->isVisible()) {
        operatorClick(bar->hideButton(), bar->hideButton()->rect().center());
        settleAfterPress();
    }
}

} // namespace

void walkRightClickMenu(QWidget *target, const QPoint &at, const QString &where)
{
    const QString saved = g_walkContext;
    g_walkContext = where;
    const int before = g_menuChecks;
    operatorClick(target, at, true);
    settleAfterPress();
    if (!waitFor([&] { return g_menuChecks > before && !QApplication::activePopupWidget(); }, 3000))
        report("NOMENU " + where);
    g_walkContext = saved;
}

void walkDemoSite(MainWindow *w)
{
    // The window as the program opened it, on the page it opened on.
    report("START " + shownPage(w));
    const QString off = walk::offScreen(w);
    if (!off.isEmpty())
        report("OFFSCREEN main window: " + off);
    g_walkPressing = true;
    goHome(w);
    walkCheck(w, "home");
    walkHomeTiles(w);
    walkHotKeys(w);
    walkTabs(w);
    walkAlarmDock(w);
    walkTitleBar(w);
    // The pages the operator may open that no road reached.
    for (int i = 0; i < yd::shell::kPageCount; ++i) {
        const yd::shell::PageInfo *info = yd::shell::pageInfo(i);
        if (info->titleText >= 0 && yd::shell::currentUserMayOpen(i) && !g_roads.contains(info->objectName))
            report("NOROAD " + info->objectName);
    }
    goHome(w);
    g_walkContext = "exit";
    g_walkExiting = true;
    operatorClick(w->titleBar()->closeButton(), w->titleBar()->closeButton()->rect().center());
}

} // namespace walkdriver
