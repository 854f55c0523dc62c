// What the operator driver's files share: its report lines and checks, the
// walk's presses, and the walk against the demo site.
#pragma once

#include <QImage>
#include <QSet>
#include <QString>

#include <functional>

class DeviceIteminfo;
class MainWindow;
class QAction;
class QMenu;
class QPoint;
class QWidget;

namespace walkdriver {

void report(const QString &line);
QString password();
void screenshot(QWidget *w, const QString &name);
void walkShot(QWidget *w, const QString &name);
void walkCheck(QWidget *w, const QString &where, const QString &shotName = QString());
bool demoWalk();
QString toastText();
// The toast on screen (when one is), checked as "<where> toast".
void checkToast(const QString &where);
void walkButtonsOf(QWidget *page, const QString &name);
// Right-clicks `at` on `target`: the menu that opens is checked by the poll
// ("CHECKED <where> menu"); none is reported ("NOMENU <where>").
void walkRightClickMenu(QWidget *target, const QPoint &at, const QString &where);

// After a press: what it left for the event loop has run and what it opened
// without a loop of its own has been checked by the poll.
void settleAfterPress();

// What the walk is looking at (names the menus and dialogs it meets), and
// whether its presses are under way (windows shown are checked at once) or
// it is on its way out.
extern QString g_walkContext;
extern bool g_walkPressing;
extern bool g_walkExiting;
// The menus the walk has seen open, and how many times it checked one.
extern QSet<const QMenu *> g_checkedMenus;
extern int g_menuChecks;

// The entry the walk takes in the next menu that opens: once the menu is
// checked, the poll clicks the entry `pick` names in it (none: the menu is
// closed as usual). The pick is used once.
void chooseInNextMenu(std::function<QAction *(QMenu *)> pick);

// A click (or a right click) where the operator makes it: through the
// window at `at` of `target`, so that it lands on what shows there (and a
// right click brings the context menu as a mouse does).
void operatorClick(QWidget *target, const QPoint &at, bool right = false);
// A key press on the window of `w`, which goes to its focused control.
void operatorKey(QWidget *w, int key, int modifiers = 0);

// The dialog the walk closed last, and what its parent painted after it.
QImage painted(QWidget *window);
void rememberDialog(QWidget *d);
void checkNothingLeft(QWidget *window, const QImage &before, const QString &where);
void closeChecked(QWidget *d, const QString &where);
extern QImage g_dialogShot;

// The page walk's parts (vmsclient_driver.cpp).
void walkOpenedPage(MainWindow *w, QWidget *page);
void answerRecordPathDialog(int pageIndex);

// The walk against the demo site (vmsclient_driver_walk.cpp: its roads;
// vmsclient_driver_demo.cpp: what each page shows).
void walkDemoSite(MainWindow *w);
bool waitFor(const std::function<bool()> &done, int ms);
DeviceIteminfo *demoDevice(const QString &name);
void walkCalendarOf(QWidget *page, const QString &name);
void firstAction(MainWindow *w, QWidget *page);
void walkWindowScenes(QWidget *window, const QString &where);

} // namespace walkdriver
