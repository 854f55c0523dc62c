// The device-management page offers the device health page only where the
// settings' customer flag asks for it; with the flag on the page is one tab
// click away and lists the devices of the page's list, and the same build
// has a grey page without the group tab and keeps each device's login choice.
#include "device_page_fixture.h"

#include "databasewrap.h"
#include "model_settings.h"
#include "widget_device_health.h"
#include "ydevicehealthmodel.h"

#include <QTabBar>
#include <QTabWidget>

namespace {

using pagetest::DevicePageTest;

class HealthPageOffer : public DevicePageTest {
protected:
    void SetUp() override
    {
        DevicePageTest::SetUp();
        YdEquipmentmanagement::setHealthPageMaker(
            [this](QWidget *parent) -> QWidget * { return new Widget_Device_Health(parent, list.get()); });
    }
    void TearDown() override
    {
        Model_Settings::instance()->deviceHealthPage = false;
        YdEquipmentmanagement::setHealthPageMaker({});
        DevicePageTest::TearDown();
    }
};

TEST_F(HealthPageOffer, OnlyTheFlagOfTheSettingsAddsTheHealthTab)
{
    const quint64 site = addGroupRow("Site", 1);
    const qint64 hall = addDeviceRows("Hall", site, 4, 3);
    addDeviceRows("Switch", site, 0, 7);
    addDeviceRows("Gate", site, 8, 4);
    ASSERT_FALSE(languageText(2830).isEmpty());
    for (bool offered : {false, true}) {
        SCOPED_TRACE(offered ? "flag on" : "standard build");
        Model_Settings::instance()->deviceHealthPage = offered;
        exec("UPDATE TDevice SET AutoLogin = 1");
        openPage();
        QTabWidget *tabs = page->tabWidget();
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles << tabs->tabText(i);
        const QStringList expected = offered ? QStringList{languageText(558), languageText(559), languageText(2830)}
                                             : QStringList{languageText(558), languageText(559), languageText(560)};
        EXPECT_EQ(titles, expected);
        const int grey = offered ? 83 : -1;
        const QColor window = page->palette().color(QPalette::Window);
        if (offered)
            EXPECT_EQ(window, QColor(grey, grey, grey));
        else
            EXPECT_EQ(window, QColor(245, 247, 248));

        // Logging a device out from its row keeps that choice in this build only.
        DeviceIteminfo *d = list->findDevice(quint64(hall));
        ASSERT_TRUE(d);
        d->m_autoLogin = true;
        d->m_loggedIn = true;
        d->m_portType = 1;
        list->refreshAll();
        QCoreApplication::processEvents();
        clickAt(buttonCentre(d, YdEquipmentDelegate::LoginOut));
        DataBaseWrap::instance("base")->sendSql([](ydDataBase *) {});
        EXPECT_EQ(exec(QString("SELECT AutoLogin FROM TDevice WHERE ID = %1").arg(hall)).toInt(), offered ? 0 : 1);

        if (!offered) {
            EXPECT_EQ(page->healthPage(), nullptr);
            EXPECT_EQ(page->findChild<Widget_Device_Health *>(), nullptr);
            page.reset();
            continue;
        }
        auto *health = qobject_cast<Widget_Device_Health *>(page->healthPage());
        ASSERT_TRUE(health);
        const int at = tabs->indexOf(health);
        ASSERT_GE(at, 0);
        QTabBar *bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(at).center());
        EXPECT_EQ(tabs->currentWidget(), health);
        EXPECT_TRUE(health->isVisible());
        // Its rows come from the page's device list: the two that are no switch.
        health->model()->updateDevice();
        ASSERT_EQ(health->model()->rowCount(), 2);
        EXPECT_EQ(health->model()->index(0, 1).data().toString(), "Hall");
        EXPECT_EQ(health->model()->index(1, 1).data().toString(), "Gate");
        saveScreenshot(page.get(), "device_management_health_tab.png");
        page.reset();
    }
}

} // namespace
