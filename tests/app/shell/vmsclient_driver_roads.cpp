// Scenarios of the operator driver that take an operator's road through the
// program and report where it led: a device's settings button in the device
// list, and a switch of account with live views open.
#include "road_driver.h"
#include "walk_driver.h"

#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "widget_dialogbase.h"
#include "logincontext.h"
#include "mainwindow.h"
#include "model_servicelocator.h"
#include "remote_config_opener.h"
#include "titlebar.h"
#include "accountpassword.h"
#include "widget_device_table.h"
#include "ydaccounttablemodel.h"
#include "ydequipmentdelegate.h"
#include "ydproxies.h"
#include "ydequipmentmanagement.h"
#include "ydequipmentmodel.h"
#include "ydpopupdialog.h"
#include "ydpreview.h"
#include "ydusertable.h"
#include "ydvideoscreen.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace walkdriver {

QString &loginAccount()
{
    static QString name = qEnvironmentVariable("ZEZ_ACCOUNT", QStringLiteral("admin"));
    return name;
}

namespace {

bool allOnline()
{
    YdEquipmentModel *list = Model_ServiceLocator::equipmentModel();
    bool all = list && !list->allDevices().isEmpty();
    for (DeviceIteminfo *d : list ? list->allDevices() : QList<DeviceIteminfo *>())
        all = all && d->isOnline();
    return all;
}

void closeProgram(MainWindow *w) { QTest::mouseClick(w->titleBar()->closeButton(), Qt::LeftButton); }

// The settings button of `name`'s row in the device page's list, clicked;
// "REMOTE <name> <class of the window that opened, or none> <class of what
// its frame holds, or -> <its title>", "TOAST <text>" when a toast said
// something, then "REMOTECLOSED <yes|no>" once its title bar's close
// button was clicked.
void clickSettingsButton(MainWindow *w, const QString &name)
{
    QTest::keyClick(w, Qt::Key_F8);
    settleAfterPress();
    auto *page = qobject_cast<YdEquipmentmanagement *>(w->findPage(QStringLiteral("Device_Management")));
    widget_device_table *table = page ? page->deviceTable() : nullptr;
    QTableView *view = table ? table->tableView() : nullptr;
    YdEquipmentModel *list = Model_ServiceLocator::equipmentModel();
    if (!view || !list) {
        report("REMOTE " + name + " no device page");
        return;
    }
    QModelIndex cell;
    for (int r = 0; r < view->model()->rowCount() && !cell.isValid(); ++r) {
        const QModelIndex i = view->model()->index(r, 12);
        DeviceIteminfo *d = list->deviceAt(table->proxy()->mapToSource(i).row());
        if (d && d->m_name == name)
            cell = i;
    }
    QPoint at;
    for (const auto &b : YdEquipmentDelegate::rowButtons(cell, view->visualRect(cell)))
        if (b.kind == YdEquipmentDelegate::Remote)
            at = b.rect.center();
    if (!cell.isValid() || at.isNull()) {
        report("REMOTE " + name + " no settings button");
        return;
    }
    const QString before = toastText();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    settleAfterPress();
    QWidget *opened = openRemoteConfigWindow();
    auto *frame = qobject_cast<Dialog_Base *>(opened);
    QWidget *content = frame ? frame->content() : nullptr;
    report(QString("REMOTE %1 %2 %3 %4")
               .arg(name, opened ? opened->metaObject()->className() : "none",
                    content ? content->metaObject()->className() : "-",
                    opened && opened->isVisible() ? opened->windowTitle() : QString()));
    if (opened)
        screenshot(opened, "remote_settings");
    const QString said = toastText();
    if (!said.isEmpty() && said != before)
        report("TOAST " + said);
    if (frame && frame->titleBar()->closeButton()->isVisible()) {
        QTest::mouseClick(frame->titleBar()->closeButton(), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    report(QString("REMOTECLOSED %1").arg(openRemoteConfigWindow() ? "no" : "yes"));
    closeRemoteConfigWindows();
}

} // namespace

QString liveCells(MainWindow *w, int *open, int *playing)
{
    auto *live = qobject_cast<YdPreview *>(w->findPage(QStringLiteral("Mainview")));
    QStringList cells;
    int plays = 0;
    for (int i = 0; live && i < live->wall()->cells().size(); ++i) {
        PreviewVideoFrame *cell = live->wall()->cells().at(i);
        if (!cell->channel())
            continue;
        cells << QString("%1:%2").arg(i).arg(cell->channel()->row.ID);
        plays += cell->video()->isPlaying() ? 1 : 0;
    }
    if (open)
        *open = cells.size();
    if (playing)
        *playing = plays;
    if (!live)
        return QStringLiteral("none");
    return QString("layout %1 playing %2 cells %3").arg(live->currentLayoutIndex()).arg(plays).arg(cells.join(' '));
}

namespace {

// The title bar's user menu, its Switch User entry clicked: the switch's
// login window and its question are answered by the dialog driver, as
// `account`.
void switchUserTo(MainWindow *w, const QString &account)
{
    loginAccount() = account;
    QTest::mouseClick(w->titleBar()->userButton(), Qt::LeftButton);
    settleAfterPress();
    ydPopMenuWidget *menu = w->titleBar()->userMenu();
    QAction *entry = w->titleBar()->switchUserAction();
    if (!menu->isVisible() || !menu->actionGeometry(entry).isValid()) {
        report("NOMENU user");
        return;
    }
    // The question before the live views stop comes while the dialog
    // driver is answering the login window: it is answered here, with Yes.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        auto *box = dlg ? qobject_cast<Widget_ConfirmBox *>(dlg->content()) : nullptr;
        if (box && box->isVisible() && !box->yesButton()->isHidden()) {
            report("ASKED " + box->messageLabel()->text());
            QTest::mouseClick(box->yesButton(), Qt::LeftButton);
        }
    });
    answer.start(50);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    settleAfterPress();
    answer.stop();
    const YdUser *now = LoginContext::instance().currentUser();
    report("SWITCHED " + (now ? now->Name : QStringLiteral("-")));
}

// "live-open-switch": the first device's channels opened in the live view
// as the admin ("LIVE <cells>"), an account "guard" added, a switch to it
// ("GUARD <its live view>"), a switch back ("BACK <cells>" once they play),
// a switch to guard again, and the program closed by guard.
void openLiveThenSwitch(MainWindow *w)
{
    if (!waitFor(allOnline, 30000)) {
        report("OFFLINE");
        closeProgram(w);
        return;
    }
    YdEquipmentModel *list = Model_ServiceLocator::equipmentModel();
    w->openSubWindow(0);
    auto *live = qobject_cast<YdPreview *>(w->findPage(QStringLiteral("Mainview")));
    live->wall()->openGroupRequest(quint64(list->allDevices().first()->m_groupId), true);
    const auto allPlaying = [&] {
        int open = 0, playing = 0;
        liveCells(w, &open, &playing);
        return open > 0 && playing == open;
    };
    waitFor(allPlaying, 30000);
    const QString opened = liveCells(w);
    report("LIVE " + opened);

    if (ydAccountTableModel *accounts = LoginContext::instance().accountModel()) {
        auto *guard = new YdUser;
        guard->Name = QStringLiteral("guard");
        guard->Type = 1;
        guard->Password = ydlogin::hashAccountPassword(password());
        guard->PwdLength = password().size();
        if (!accounts->addUser(guard))
            delete guard;
    }
    switchUserTo(w, QStringLiteral("guard"));
    report("GUARD " + liveCells(w));
    switchUserTo(w, QStringLiteral("admin"));
    waitFor([&] { return liveCells(w) == opened; }, 30000);
    report("BACK " + liveCells(w));
    switchUserTo(w, QStringLiteral("guard"));
    closeProgram(w);
}

} // namespace

bool runRoadScenario(MainWindow *w, const QString &name)
{
    if (name == QLatin1String("remote-settings")) {
        if (!waitFor(allOnline, 30000))
            report("OFFLINE");
        clickSettingsButton(w, qEnvironmentVariable("ZEZ_REMOTE_DEVICE"));
        closeProgram(w);
        return true;
    }
    if (name == QLatin1String("live-open-switch")) {
        openLiveThenSwitch(w);
        return true;
    }
    return false;
}

} // namespace walkdriver
