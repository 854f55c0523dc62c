// Firmware upgrade of checked devices from the device list: the file row,
// the selection rules, start, progress in the status column, the end of
// each device and stopping, read back from the records and the page.
#include "device_page_fixture.h"

#include "deviceapienv.h"
#include "language_text.h"
#include "ydupdatewidget.h"
#include "ydcheckdelegates.h"
#include "ydlineedit.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QSignalSpy>
#include <QToolTip>

namespace {

using pagetest::DevicePageTest;

// The upgrade jobs as the device maintenance starts them, recorded.
class UpgradeJobs : public DeviceApiEnv {
public:
    // One "name:path" entry per start request, in call order, so a single list comparison checks
    // which devices started and with which file.
    QStringList started;
    QStringList stopped;
    int released = 0;
    // Accepts the job without transferring anything. A batch therefore stays running until the
    // test itself feeds upgradeProgress and upgradeStatusRsp to the records, or stops it.
    bool startUpgradeJob(DeviceIteminfo *d, const QString &path) override
    {
        started << d->m_name + ":" + path;
        return true;
    }
    void stopUpgradeJob(DeviceIteminfo *d, const QString &) override { stopped << d->m_name; }
    void releaseUpgradeFile() override { ++released; }
    QList<int> sdkQueries;
    void sdkSimpleQuery(DeviceIteminfo *, int page) override { sdkQueries << page; }
};

// Runs the device page against recorded jobs and a fixed answer to the file dialog, so that a test
// only clicks and then reads the records, the model and the recorder. A test calls openWith first,
// as the click helpers need the page's table.
class BatchUpgrade : public DevicePageTest {
protected:
    void SetUp() override
    {
        DevicePageTest::SetUp();
        DeviceApiEnv::install(&jobs);
        // The lambda reads the member when the page asks for a file, not now, so a test may change
        // `firmware` up to its click on the open button.
        widget_device_table::setFileChooser([this](QWidget *, const QString &) { return firmware; });
    }
    void TearDown() override
    {
        // The chooser holds this fixture's pointer and the installed environment is the address of
        // `jobs`. Both are global and would dangle in the next test if they were not reset here.
        widget_device_table::setFileChooser({});
        DeviceApiEnv::install(nullptr);
        DevicePageTest::TearDown();
    }
    // `n` devices that look logged in to the list (maker's SDK).
    void openWith(int n)
    {
        const quint64 site = addGroupRow("Site", 1);
        for (int i = 0; i < n; ++i)
            addDeviceRows(QStringLiteral("Dev%1").arg(i, 2, 10, QChar('0')), site, 1);
        // The rows must exist before the page opens; the login flag can be set only afterwards, on
        // the records that the opened list holds.
        openPage();
        for (DeviceIteminfo *d : list->allDevices())
            d->m_loggedIn = true;
    }
    void checkAll()
    {
        auto *h = table()->headerView();
        // Mouse events of a header view arrive at its viewport. The point lies 6 pixels inside the
        // check box of section 0, the box that checks all rows at once.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, h->checkBoxRect(0).topLeft() + QPoint(6, 6));
    }
    void chooseFile() { clickButton("m_pbtnOpenFile"); }
    // The same button starts and stops: with no batch running it validates the selection and
    // starts, and during a batch it asks whether to stop.
    void pressUpgrade() { clickButton("m_pbtnUpdate"); }
    QPushButton *upgradeButton() const { return table()->button("m_pbtnUpdate"); }

    UpgradeJobs jobs;
    QString firmware = QStringLiteral("/srv/firmware/nvr_v5.2.bin");
};

TEST_F(BatchUpgrade, ThreeDevicesUpgradeWithProgressAndTheBatchEndsWithTheLast)
{
    openWith(3);
    // No file yet: the page says so and nothing starts.
    pressUpgrade();
    EXPECT_EQ(QToolTip::text(), languageText(2367));
    EXPECT_FALSE(table()->upgradeRunning());
    chooseFile();
    EXPECT_EQ(table()->findChild<ydBaseLineEdit *>("m_FileEdit")->text(), firmware);
    checkAll();
    pressUpgrade();
    ASSERT_TRUE(table()->upgradeRunning());
    EXPECT_EQ(jobs.started, QStringList({"Dev00:" + firmware, "Dev01:" + firmware, "Dev02:" + firmware}));
    EXPECT_EQ(upgradeButton()->text(), languageText(266));
    EXPECT_FALSE(table()->button("m_pbtnOpenFile")->isEnabled());
    EXPECT_FALSE(table()->button("m_pdeleteDevice")->isEnabled());
    // Progress shows in the status column while the rows' buttons rest.
    DeviceIteminfo *first = list->deviceAt(0);
    // Called directly on the record, in place of the job that would report it. The model must then
    // give state 1 and 37 percent for this row.
    first->upgradeProgress(0, 37);
    const QModelIndex status = view()->model()->index(0, 7);
    EXPECT_EQ(status.data(YdEquipmentModel::UpgradeStateRole).toInt(), 1);
    EXPECT_EQ(status.data(YdEquipmentModel::UpgradePercentRole).toInt(), 37);
    // The spy is attached before the click, so a count of 0 shows that the row's Delete button was
    // ignored while its device upgrades.
    QSignalSpy deletes(table()->delegate(), &YdEquipmentDelegate::deleteInfo);
    clickAt(buttonCentre(first, YdEquipmentDelegate::Delete));
    EXPECT_EQ(deletes.size(), 0);
    // Each device's end leaves the batch; the last one ends it.
    const int codes[] = {0, 5, 3};
    // Codes 0, 5 and 3 all count as an end, whatever the result. The devices still upgrading go 2,
    // 1, 0, and the check at the top of the loop shows the batch still running while one is left.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(table()->upgradeRunning()) << i;
        list->deviceAt(i)->upgradeStatusRsp(0, codes[i]);
        EXPECT_EQ(table()->upgradingDevices().size(), 2 - i);
    }
    EXPECT_FALSE(table()->upgradeRunning());
    // The file is released once for the whole batch, not once per device.
    EXPECT_EQ(jobs.released, 1);
    EXPECT_EQ(upgradeButton()->text(), languageText(1661));
    EXPECT_TRUE(table()->button("m_pdeleteDevice")->isEnabled());
    EXPECT_EQ(view()->model()->index(1, 7).data(YdEquipmentModel::UpgradeStateRole).toInt(), 2);
    EXPECT_EQ(view()->model()->index(1, 7).data(YdEquipmentModel::UpgradeCodeRole).toInt(), 5);
}

TEST_F(BatchUpgrade, TheSelectionRulesUncheckWhatCannotTakePart)
{
    // Eleven is one more than a batch takes. The first press starts nobody, not even the ten that
    // fit; it only unchecks the device at index 10 and shows the toast.
    openWith(11);
    chooseFile();
    checkAll();
    pressUpgrade();
    EXPECT_FALSE(table()->upgradeRunning());
    EXPECT_TRUE(jobs.started.isEmpty());
    EXPECT_EQ(penv.toasts, QStringList({languageText(2371)}));
    EXPECT_FALSE(list->deviceAt(10)->m_checked);
    // Ten left checked: the next press starts them.
    penv.toasts.clear();
    pressUpgrade();
    EXPECT_TRUE(table()->upgradeRunning());
    EXPECT_EQ(jobs.started.size(), 10);
}

TEST_F(BatchUpgrade, OfflineAndOtherVendorDevicesLoseTheirCheckAndOnlyTheFirstProblemIsShown)
{
    openWith(3);
    list->deviceAt(0)->m_loggedIn = false;
    list->deviceAt(1)->m_loginType = 3;
    chooseFile();
    checkAll();
    pressUpgrade();
    // Device 2 meets the rules, yet it does not start either: one unfit device holds back the
    // whole press. Both unfit ones are unchecked, but only the toast for device 0 appears.
    EXPECT_FALSE(table()->upgradeRunning());
    EXPECT_EQ(penv.toasts, QStringList({languageText(2369)}));
    EXPECT_FALSE(list->deviceAt(0)->m_checked);
    EXPECT_FALSE(list->deviceAt(1)->m_checked);
    EXPECT_TRUE(list->deviceAt(2)->m_checked);
    // Nothing checked at all.
    list->deviceAt(2)->m_checked = false;
    penv.toasts.clear();
    pressUpgrade();
    EXPECT_EQ(penv.toasts, QStringList({languageText(2372)}));
}

TEST_F(BatchUpgrade, StoppingAsksAndCancellingKeepsTheBatchRunning)
{
    openWith(2);
    chooseFile();
    checkAll();
    pressUpgrade();
    ASSERT_TRUE(table()->upgradeRunning());
    QString asked;
    // The answer has to be arranged before the press that raises the question, because the lines
    // after the press already read the outcome.
    whenConfirmShows(false, &asked);
    pressUpgrade();
    EXPECT_EQ(asked, languageText(2368));
    EXPECT_TRUE(table()->upgradeRunning());
    EXPECT_EQ(upgradeButton()->text(), languageText(266));
    EXPECT_TRUE(jobs.stopped.isEmpty());
    whenConfirmShows(true);
    pressUpgrade();
    EXPECT_FALSE(table()->upgradeRunning());
    EXPECT_EQ(jobs.stopped, QStringList({"Dev00", "Dev01"}));
    EXPECT_EQ(upgradeButton()->text(), languageText(1661));
    EXPECT_TRUE(table()->button("m_pbtnOpenFile")->isEnabled());
    // A stopped device ends in state 2, the same state as one that reported its own end.
    EXPECT_EQ(view()->model()->index(0, 7).data(YdEquipmentModel::UpgradeStateRole).toInt(), 2);
}

} // namespace

namespace {

// The upgrade prompt of one device, run as the device record runs it.
class UpgradePrompt : public BatchUpgrade {};

TEST_F(UpgradePrompt, YesStartsTheUpgradeAndTheDevicesRepliesShowItsState)
{
    openWith(1);
    DeviceIteminfo *d = list->deviceAt(0);
    d->m_portType = 2; // upgraded through the SDK
    UpgradeDialogSpec spec;
    spec.model = "NVR-8";
    spec.oldVersion = "V5.1";
    spec.newVersion = "V5.2";
    spec.followsHttpUpgrade = true;
    QStringList tips;
    bool okShownAt100 = false;
    // This runs while YdDeviceUpdateWidget::run is waiting further down, so the locals captured by
    // reference are still alive. A failing ASSERT leaves only the lambda, not the test.
    whenDialogShows([&](Dialog_Base *dlg) {
        auto *w = qobject_cast<YdDeviceUpdateWidget *>(dlg->content());
        ASSERT_TRUE(w);
        EXPECT_EQ(w->m_LabNewVer->text(), "V5.2");
        EXPECT_FALSE(w->scrollArea->isVisibleTo(w)); // no notes
        QTest::mouseClick(w->m_BtnYes, Qt::LeftButton);
        tips << w->m_LabTip->text();
        const struct {
            int index;
            QJsonObject reply;
            int res;
        } replies[] = {
            {172, {{"htt_status", 200}}, 0},
            {234, {{"result", "success"}, {"data", QJsonObject{{"upgrade_percent", 37}}}}, 0},
            {234, {{"result", "failed"}, {"error_code", "busy"}}, 0},
            {236, {{"htt_status", 500}, {"reason", "no space"}}, 0},
            {234, {{"result", "success"}, {"data", QJsonObject{{"upgrade_percent", 100}}}}, 0},
        };
        // Each reply adds one tip to the one read after Yes, six in all: 505, 505 after the 200,
        // 505 with 37%, 506 for "busy", 506 for the 500, then 508 at 100 percent. A failure reply
        // does not end the dialog, since a later success still moves the tip on.
        for (const auto &r : replies) {
            emit d->sendftpUpgradeInfo(r.index, r.reply, r.res);
            tips << w->m_LabTip->text();
        }
        okShownAt100 = w->m_BtnOK->isVisibleTo(w);
        QTest::mouseClick(w->m_BtnOK, Qt::LeftButton);
    });
    EXPECT_EQ(YdDeviceUpdateWidget::run(d, spec, page.get()), 0);
    EXPECT_EQ(dialogsSeen, QStringList({languageText(552)}));
    const QString t505 = languageText(505), t506 = languageText(506);
    EXPECT_EQ(tips, QStringList({t505, t505, QStringLiteral("%1%2: 37%").arg(t505, languageText(1663)), t506, t506,
                                 languageText(508)}));
    EXPECT_TRUE(okShownAt100);
    // Yes asked the device to start (the SDK's upgrade of the version-check layout).
    EXPECT_EQ(jobs.sdkQueries, QList<int>({361}));
    // The first failure is told by its error_code and the second by its reason; `res` is 0 in
    // both, so the failure is read from the reply's body.
    EXPECT_EQ(penv.toasts, QStringList({"busy", "no space"}));
}

TEST_F(UpgradePrompt, NoDeclinesAndAMessageShowsItsOwnPage)
{
    openWith(1);
    DeviceIteminfo *d = list->deviceAt(0);
    UpgradeDialogSpec spec;
    spec.newVersion = "V5.2";
    whenDialogShows([](Dialog_Base *dlg) {
        auto *w = qobject_cast<YdDeviceUpdateWidget *>(dlg->content());
        // The spec leaves `model` empty, and the label for it is hidden.
        EXPECT_FALSE(w->m_LabDevType->isVisibleTo(w));
        QTest::mouseClick(w->m_BtnNo, Qt::LeftButton);
    });
    // Declining returns -1, while closing with an OK button returns 0, so the caller can tell the
    // two apart.
    EXPECT_EQ(YdDeviceUpdateWidget::run(d, spec, page.get()), -1);
    // The same spec is used again; with progressPage set, the dialog opens on page 1 with the
    // given text instead of the question.
    spec.progressPage = true;
    spec.progressText = languageText(553);
    QString shown;
    whenDialogShows([&](Dialog_Base *dlg) {
        auto *w = qobject_cast<YdDeviceUpdateWidget *>(dlg->content());
        shown = w->m_LabLatest->text();
        EXPECT_EQ(w->stackedWidget->currentIndex(), 1);
        // The SDK's own status report of a running upgrade.
        w->upgradeStatusResp(QJsonObject{{"UpgradeStatus", 3}});
        EXPECT_EQ(w->m_LabTip->text(), languageText(506));
        QTest::mouseClick(w->m_BtnLatestOK, Qt::LeftButton);
    });
    EXPECT_EQ(YdDeviceUpdateWidget::run(d, spec, page.get()), 0);
    EXPECT_EQ(shown, languageText(553));
}

} // namespace
