#include "ydequipmentmanagement.h"

#include "language_text.h"
#include "model_settings.h"
#include "widget_device_group.h"
#include "widget_device_table.h"
#include "deviceiteminfo.h"
#include "ydequipmentmodel.h"
#include "ydfounddevice.h"
#include "ydtreeenv.h"

#include <QGridLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
YdEquipmentmanagement::PageMaker &onlineMaker()
{
    static YdEquipmentmanagement::PageMaker m;
    return m;
}
YdEquipmentmanagement::PageMaker &healthMaker()
{
    static YdEquipmentmanagement::PageMaker m;
    return m;
}
YdEquipmentmanagement::PageMaker &customGroupMaker()
{
    static YdEquipmentmanagement::PageMaker m;
    return m;
}
constexpr int kTextHealthTab = 2830;
// The page grey of the customer build that offers the health page.
constexpr int kHealthBuildGrey = 83;
// Connects a signal of a page from another subsystem when the page has it.
void connectIfPresent(QObject *from, const char *signal, QObject *to, const char *member)
{
    if (from && from->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signal + 1)) >= 0)
        QObject::connect(from, signal, to, member);
}
} // namespace

void YdEquipmentmanagement::setOnlinePageMaker(PageMaker maker)
{
    onlineMaker() = std::move(maker);
}

void YdEquipmentmanagement::setHealthPageMaker(PageMaker maker)
{
    healthMaker() = std::move(maker);
}

void YdEquipmentmanagement::setCustomGroupPageMaker(PageMaker maker)
{
    customGroupMaker() = std::move(maker);
}

QWidget *YdEquipmentmanagement::makeOrPlaceholder(const PageMaker &maker, int title, QWidget *parent)
{
    if (maker)
        if (QWidget *page = maker(parent))
            return page;
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(languageText(3400).arg(languageText(title)), page);
    label->setObjectName(QStringLiteral("unbuiltText"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return page;
}

YdEquipmentmanagement::YdEquipmentmanagement(QWidget *parent)
    : QWidget(parent)
{
    const YdTreeSwitches &sw = YdTreeEnv::switches();
    // The customer build that offers the health page also has a grey page
    // and no group tab.
    const Model_Settings *settings = Model_Settings::instance();
    const bool healthBuild = settings && settings->deviceHealthPage;
    setAutoFillBackground(true);
    QPalette pal = palette();
    const QColor background = healthBuild ? QColor(kHealthBuildGrey, kHealthBuildGrey, kHealthBuildGrey)
                                          : QColor(245, 247, 248);
    pal.setBrush(QPalette::All, QPalette::Window, QBrush(background, Qt::SolidPattern));
    setPalette(pal);

    m_table = new widget_device_table(this);
    m_online = makeOrPlaceholder(onlineMaker(), 559, this);
    m_group = new widget_device_group(this);
    if (customGroupMaker())
        m_customGroups = customGroupMaker()(this);

    if (objectName().isEmpty())
        setObjectName(QStringLiteral("YdEquipmentmanagement"));
    resize(1129, 515);
    setWindowTitle(QStringLiteral("Form"));
    m_gridLayout = new QGridLayout(this);
    m_gridLayout->setObjectName(QStringLiteral("gridLayout"));
    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    m_tabWidget->setMinimumSize(1000, 380);
    m_tabWidget->setTabShape(QTabWidget::Rounded);
    m_gridLayout->addWidget(m_tabWidget, 0, 0);
    m_tabWidget->setStyleSheet(QStringLiteral("QTabBar::tab{min-width:200}"));
    m_tabWidget->addTab(m_table, languageText(558));
    m_tabWidget->addTab(m_online, languageText(559));
    if (sw.hideGroupPage || healthBuild)
        m_group->hide();
    else
        m_tabWidget->addTab(m_group, languageText(560));
    if (m_customGroups) {
        if (sw.customGroups)
            m_tabWidget->addTab(m_customGroups, languageText(1721));
        else
            m_customGroups->hide();
    }
    // The health page is a customer build's: the standard settings leave
    // its flag off.
    if (healthBuild && healthMaker())
        m_health = healthMaker()(this);
    if (m_health)
        m_tabWidget->addTab(m_health, languageText(kTextHealthTab));
    m_tabWidget->setCurrentIndex(0);

    connect(m_tabWidget, &QTabWidget::currentChanged, this, &YdEquipmentmanagement::TabWidgetCurIndexChanged);
    connectIfPresent(m_online, SIGNAL(AddOnlineDeviceRequest()), this, SLOT(AddOnlineDeviceRespone()));
    connectIfPresent(m_online, SIGNAL(OpenPreviewSig(DeviceIteminfo *)), this, SLOT(OpenMainview(DeviceIteminfo *)));
    connectIfPresent(m_online, SIGNAL(delLoginFailDev(DeviceIteminfo *)), m_table,
                     SLOT(DeleteLoginDevRes(DeviceIteminfo *)));
    connect(m_table, &widget_device_table::UpdataChannelTable, m_group, &widget_device_group::updatachnTable);
    connect(m_table, &widget_device_table::OpenPreviewSig, this, &YdEquipmentmanagement::OpenMainview);
    if (m_online->metaObject()->indexOfSignal("sendOnlineDeviceSig(DeviceIteminfo*)") >= 0)
        connect(m_table, SIGNAL(sendDeviceSig(DeviceIteminfo *)), m_online, SIGNAL(sendOnlineDeviceSig(DeviceIteminfo *)));
}

void YdEquipmentmanagement::AddOnlineDeviceRespone()
{
    auto *lan = dynamic_cast<YdOnlineDevicePage *>(m_online);
    if (!lan)
        return;
    const QList<YdFoundDevice> found = lan->selectedFoundDevices();
    m_table->addOnlineDevices(found, lan->resultTableCentre());
    if (!YdTreeEnv::switches().addAndOpen)
        lan->markSelectedAdded();
}

void YdEquipmentmanagement::OpenMainview(DeviceIteminfo *pdev)
{
    if (!YdTreeEnv::switches().addAndOpen)
        return;
    YdTreeEnv::instance()->showToast(languageText(1172), true);
    YdTreeEnv::instance()->openLiveViewOf(pdev);
}

bool YdEquipmentmanagement::startAddDevice(bool lanSearch)
{
    if (lanSearch) {
        m_tabWidget->setCurrentWidget(m_online);
        // The LAN search page's own wizard flag and search, when it has them.
        m_online->setProperty("wizardFlag", true);
        if (m_online->metaObject()->indexOfSlot("SearchOnlineDev()") >= 0)
            QMetaObject::invokeMethod(m_online, "SearchOnlineDev");
        return false;
    }
    m_tabWidget->setCurrentWidget(m_table);
    if (!m_table->addDevice())
        return false;
    const Model_Settings *settings = Model_Settings::instance();
    if (settings && settings->firstRunWizard) {
        YdTreeEnv::instance()->showToast(languageText(1172), true);
        return true;
    }
    if (YdTreeEnv::switches().addAndOpen)
        OpenMainview(nullptr);
    return false;
}

bool YdEquipmentmanagement::batchUpgradeRunning() const
{
    const YdEquipmentModel *list = YdEquipmentModel::instance();
    if (!list)
        return false;
    for (const DeviceIteminfo *d : list->allDevices())
        if (d && d->m_batchUpgradeState == 1)
            return true;
    return false;
}
