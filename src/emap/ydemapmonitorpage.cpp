#include "ydemapmonitorpage.h"

#include "language_text.h"
#include "ydemapmonitor.h"
#include "ydemaptracking.h"

#include <QTabWidget>
#include <QVBoxLayout>

YdEmapMonitorPage::YdEmapMonitorPage(YdEMapsModel *maps, YdEmapTreeModel *emapTree, alarm_tablemodel *alarms,
                                     QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("YdEmapMonitorPage"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_TabWidget = new QTabWidget(this);
    m_TabWidget->setObjectName(QStringLiteral("m_TabWidget"));
    m_TabMonitor = new YdEmapMonitor(maps, emapTree, alarms, m_TabWidget);
    m_TabMonitor->setObjectName(QStringLiteral("m_TabMonitor"));
    m_TabTracking = new YdEmapTracking(emapTree, m_TabWidget);
    m_TabTracking->setObjectName(QStringLiteral("m_TabTracking"));
    m_TabWidget->addTab(m_TabMonitor, languageText(3208));
    m_TabWidget->addTab(m_TabTracking, languageText(3209));
    layout->addWidget(m_TabWidget);
    connect(m_TabWidget, &QTabWidget::currentChanged, this, &YdEmapMonitorPage::onTabChanged);
}

YdEmapMonitorPage::~YdEmapMonitorPage() = default;

void YdEmapMonitorPage::onTabChanged(int index)
{
    m_TabMonitor->setOverlapWindowsVisible(index == 0);
    m_TabTracking->setTrackingVisible(index != 0);
}

void YdEmapMonitorPage::setPageActive(bool active)
{
    if (m_TabWidget->currentWidget() == m_TabTracking)
        m_TabTracking->setTrackingVisible(active);
    else
        m_TabMonitor->setOverlapWindowsVisible(active);
}
