#pragma once
// The device-management page over the real device list and tree of an
// encrypted database, driven with real clicks and typing; dialogs it opens
// are driven the same way once they are shown.

#include "tree_fixture.h"

#include "dbhooks.h"
#include "dialog_base.h"
#include "language_text.h"
#include "widget_dialogbase.h"
#include "ydproxies.h"
#include <QPushButton>
#include "widget_device_table.h"
#include "ydequipmentdelegate.h"
#include "ydequipmentmanagement.h"
#include "ydmodelrecordenv.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>

namespace pagetest {

// What the page asks of the program (spinner, remote configuration), recorded.
class PageTreeEnv : public treetest::RecordingTreeEnv {
public:
    QList<QPoint> busyShown;
    int busyHidden = 0;
    QList<DeviceIteminfo *> remoteOpened;
    void showBusy(const QPoint &p, int) override { busyShown << p; }
    void hideBusy() override { ++busyHidden; }
    void openRemoteConfig(DeviceIteminfo *d) override { remoteOpened << d; }
    QList<DeviceIteminfo *> liveViewsOpened;
    void openLiveViewOf(DeviceIteminfo *d) override { liveViewsOpened << d; }
};

// The program's forwarding of record hooks to list and tree, with the
// test's device worker and without the P2P watchdog.
class PageRecordEnv : public YdModelRecordEnv {
public:
    rectest::Worker *worker = nullptr;
    QStringList toasts;
    void connectP2pWatchdog(DeviceIteminfo *) override {}
    void postDeviceWork(std::function<void()> work) override { worker->post(std::move(work)); }
    void showToast(const QString &text, bool) override { toasts << text; }
};

class DevicePageTest : public treetest::TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        qRegisterMetaType<ResultType>("ResultType");
        // Rows store the manufacturer's text, as the program does.
        DbHooks::get().languageText = [](int n) { return languageText(n); };
        YdTreeEnv::install(&penv);
        renv.worker = &worker;
        DeviceRecordEnv::install(&renv);
    }
    void TearDown() override
    {
        page.reset();
        for (DeviceIteminfo *d : list ? list->allDevices() : QList<DeviceIteminfo *>())
            if (d->connection())
                d->logout(false, false, true, true);
        TreeTest::TearDown();
        DbHooks::get().languageText = nullptr;
    }
    // Loads the list and tree and opens the page at a size that shows every column.
    void openPage()
    {
        if (!list)
            loadAll();
        page = std::make_unique<YdEquipmentmanagement>();
        page->resize(1400, 600);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        table()->resize(1300, table()->height());
        QCoreApplication::processEvents();
    }
    widget_device_table *table() const { return page->deviceTable(); }
    QTableView *view() const { return table()->tableView(); }
    // The visible row showing `d` (through the proxy).
    QModelIndex cellOf(DeviceIteminfo *d, int column) const
    {
        for (int r = 0; r < view()->model()->rowCount(); ++r) {
            const QModelIndex i = view()->model()->index(r, column);
            if (list->deviceAt(table()->proxy()->mapToSource(i).row()) == d)
                return i;
        }
        return QModelIndex();
    }
    // The centre of a row button of `d` in the table's viewport.
    QPoint buttonCentre(DeviceIteminfo *d, YdEquipmentDelegate::RowButton kind) const
    {
        const QModelIndex i = cellOf(d, 12);
        for (const auto &b : YdEquipmentDelegate::rowButtons(i, view()->visualRect(i)))
            if (b.kind == kind)
                return b.rect.center();
        ADD_FAILURE() << "row button " << int(kind) << " not shown";
        return QPoint();
    }
    void clickAt(const QPoint &p) { QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, p); }
    void clickButton(const QString &name)
    {
        QPushButton *b = table()->button(name);
        ASSERT_TRUE(b);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Runs `drive` on the next modal dialog once it is shown; records its
    // title. A dialog the test left open is closed, unless it is to stay
    // open waiting for something.
    void whenDialogShows(std::function<void(Dialog_Base *)> drive, bool closeIfOpen = true)
    {
        QTimer::singleShot(0, [this, drive, closeIfOpen] {
            auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
            if (!dlg) {
                ADD_FAILURE() << "no dialog shown";
                return;
            }
            dialogsSeen << dlg->titleBar()->titleLabel()->text();
            drive(dlg);
            if (closeIfOpen && dlg->isVisible())
                dlg->done(-1);
        });
    }
    // Clicks the confirmation box's yes (true) or cancel button.
    void whenConfirmShows(bool yes, QString *message = nullptr)
    {
        whenDialogShows([yes, message](Dialog_Base *dlg) {
            auto *box = qobject_cast<Widget_ConfirmBox *>(dlg->content());
            ASSERT_TRUE(box);
            if (message)
                *message = box->messageLabel()->text();
            QTest::mouseClick(yes ? box->yesButton() : box->cancelButton(), Qt::LeftButton);
        });
    }
    int deviceRows() { return exec("SELECT COUNT(*) FROM TDevice").toInt(); }
    // The operator logs `d` in and out again with the list's batch buttons.
    void loginAndLogoutByHand(DeviceIteminfo *d)
    {
        d->m_checked = true;
        list->LoginOrOutDev(true);
        EXPECT_TRUE(d->connection());
        list->LoginOrOutDev(false);
        d->m_checked = false;
    }
    void saveScreenshot(QWidget *w, const QString &name)
    {
        QDir().mkpath(yd::test::binDir() + QStringLiteral("/../screenshots"));
        EXPECT_TRUE(w->grab().save(yd::test::binDir() + QStringLiteral("/../screenshots/") + name));
    }

    PageTreeEnv penv;
    PageRecordEnv renv;
    std::unique_ptr<YdEquipmentmanagement> page;
    QStringList dialogsSeen;
};

} // namespace pagetest
