#include "widget_syncipc_password.h"

#include "widgets_env.h"
#include "ydequipment.h"
#include "ydlineedit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

widget_syncIpc_password::widget_syncIpc_password(QWidget *parent) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("Mydialogwidget"));
    resize(360, 260);
    auto *outer = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("m_pListDevices"));
    m_sync = new QCheckBox(wText(2826), this);
    m_sync->setObjectName(QStringLiteral("m_pCheckSync"));
    m_password = new ydLineEdit(this);
    m_password->setObjectName(QStringLiteral("m_pLineIpcPassword"));
    m_password->setShowPasswordEnabled(true);
    m_password->setEnabled(false);
    m_ok = new QPushButton(wText(2112), this);
    m_ok->setObjectName(QStringLiteral("tablebtn"));
    m_ok->setMinimumSize(80, 25);
    outer->addWidget(m_list);
    outer->addWidget(m_sync);
    outer->addWidget(m_password);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    outer->addLayout(buttons);
    connect(m_sync, &QCheckBox::toggled, m_password, &QWidget::setEnabled);
    connect(m_ok, &QPushButton::clicked, this, [this] { emit doneRequest(1, nullptr); });
}

void widget_syncIpc_password::setDeviceList(const QList<YdEquipment *> &devices)
{
    m_list->clear();
    for (const YdEquipment *e : devices)
        m_list->addItem(QStringLiteral("%1  %2  %3").arg(e->deviceName, e->ipAddress, e->deviceVersion));
}

bool widget_syncIpc_password::isSyncChecked() const { return m_sync->isChecked(); }

QString widget_syncIpc_password::ipcPassword() const { return m_sync->isChecked() ? m_password->text() : QString(); }
