// Firmware upgrade of checked devices from the device list: the file row,
// the selection rules, start, progress in the status column, the end of
// each device and stopping, read back from the records and the page.
#include "device_page_fixture.h"

#include "deviceapienv.h"
#include "language_text.h"
#include "ydcheckdelegates.h"
#include "ydlineedit.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QToolTip>

namespace {

using pagetest::DevicePageTest;

// The upgrade jobs as the device maintenance starts them, recorded.
class UpgradeJobs : public DeviceApiEnv {
public:
    QStringList started;
    QStringList stopped;
    int released = 0;
    bool startUpgradeJob(DeviceIteminfo *d, const QString &path) override
    {
        started << d->m_name + ":" + path;
        return true;
    }
    void stopUpgradeJob(DeviceIteminfo *d, const QString &) override { stopped << d->m_name; }
    void releaseUpgradeFile() override { ++released; }
};

class BatchUpgrade : public DevicePageTest {
protected:
    void SetUp() override
    {
        DevicePageTest::SetUp();
        DeviceApiEnv::install(&jobs);
        widget_device_table::setFileChooser([this](QWidget *, const QString &) { return firmware; });
    }
    void TearDown() override
    {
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
        openPage();
        for (DeviceIteminfo *d : list->allDevices())
            d->m_loggedIn = true;
    }
    void checkAll()
    {
        auto *h = table()->headerView();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, h->checkBoxRect(0).topLeft() + QPoint(6, 6));
    }
    void chooseFile() { clickButton("m_pbtnOpenFile"); }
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
    first->upgradeProgress(0, 37);
    const QModelIndex status = view()->model()->index(0, 7);
    EXPECT_EQ(status.data(YdEquipmentModel::UpgradeStateRole).toInt(), 1);
    EXPECT_EQ(status.data(YdEquipmentModel::UpgradePercentRole).toInt(), 37);
    QSignalSpy deletes(table()->delegate(), &YdEquipmentDelegate::deleteInfo);
    clickAt(buttonCentre(first, YdEquipmentDelegate::Delete));
    EXPECT_EQ(deletes.size(), 0);
    // Each device's end leaves the batch; the last one ends it.
    const int codes[] = {0, 5, 3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(table()->upgradeRunning()) << i;
        list->deviceAt(i)->upgradeStatusRsp(0, codes[i]);
        EXPECT_EQ(table()->upgradingDevices().size(), 2 - i);
    }
    EXPECT_FALSE(table()->upgradeRunning());
    EXPECT_EQ(jobs.released, 1);
    EXPECT_EQ(upgradeButton()->text(), languageText(1661));
    EXPECT_TRUE(table()->button("m_pdeleteDevice")->isEnabled());
    EXPECT_EQ(view()->model()->index(1, 7).data(YdEquipmentModel::UpgradeStateRole).toInt(), 2);
    EXPECT_EQ(view()->model()->index(1, 7).data(YdEquipmentModel::UpgradeCodeRole).toInt(), 5);
}

TEST_F(BatchUpgrade, TheSelectionRulesUncheckWhatCannotTakePart)
{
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
    EXPECT_EQ(view()->model()->index(0, 7).data(YdEquipmentModel::UpgradeStateRole).toInt(), 2);
}

} // namespace
