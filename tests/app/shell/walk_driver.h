// What the operator driver's two files share: its report lines and checks,
// and the walk against the demo site.
#pragma once

#include <QString>

#include <functional>

class DeviceIteminfo;
class MainWindow;
class QPoint;
class QWidget;

namespace walkdriver {

void report(const QString &line);
void screenshot(QWidget *w, const QString &name);
void walkShot(QWidget *w, const QString &name);
void walkCheck(QWidget *w, const QString &where, const QString &shotName = QString());
bool demoWalk();
QString toastText();
void walkButtonsOf(QWidget *page, const QString &name);
// Right-clicks `at` on `target`: the menu that opens is checked by the poll
// ("CHECKED <where> menu"); none is reported ("NOMENU <where>").
void walkRightClickMenu(QWidget *target, const QPoint &at, const QString &where);

// After a press: what it left for the event loop has run and what it opened
// without a loop of its own has been checked by the poll.
void settleAfterPress();

// The walk against the demo site (vmsclient_driver_demo.cpp).
bool waitFor(const std::function<bool()> &done, int ms);
DeviceIteminfo *demoDevice(const QString &name);
void walkCalendarOf(QWidget *page, const QString &name);
void firstAction(MainWindow *w, QWidget *page);
void walkWindowScenes(QWidget *window, const QString &where);

} // namespace walkdriver
