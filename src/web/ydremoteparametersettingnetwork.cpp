/*
 * Shows a network record in a form where the address type decides which entries can be edited.
 * That rule sits in curTypeChange, which the type box triggers both when the operator picks an
 * item and when setNetworkParam moves the index. The page owns the last record it was given.
 */
#include "ydremoteparametersettingnetwork.h"

#include "language_text.h"
#include "ydcombobox.h"
#include "ydlineedit.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel *networkLabel(QWidget *parent, const char *name, int text)
{
    auto *l = new QLabel(languageText(text), parent);
    l->setObjectName(QLatin1String(name));
    l->setMinimumSize(180, 24);
    return l;
}

ydBaseLineEdit *entry(QWidget *parent, const char *name)
{
    auto *e = new ydBaseLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMinimumSize(180, 35);
    return e;
}

} // namespace

ydRemoteParameterSettingNetWork::ydRemoteParameterSettingNetWork(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ydRemoteParameterSettingNetWork"));
    resize(673, 527);
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    m_pLabType = networkLabel(this, "m_pLabType", 481);
    m_pComType = new YdXPComboBox(this);
    m_pComType->setObjectName(QStringLiteral("m_pComType"));
    m_pComType->setMinimumSize(180, 35);
    // The item position is the record's NetworkMode, and curTypeChange treats position 0 as the
    // one that locks the addresses, so the order must stay.
    m_pComType->addItem(languageText(723), 0);
    m_pComType->addItem(languageText(1670), 1);
    m_pLabRTSPPort = networkLabel(this, "m_pLabRTSPPort", 1668);
    m_pLineRTSPPort = entry(this, "m_pLineRTSPPort");
    m_pLabHTTPPort = networkLabel(this, "m_pLabHTTPPort", 726);
    m_pLineHTTPPort = entry(this, "m_pLineHTTPPort");
    m_pLabIPAddress = networkLabel(this, "m_pLabIPAddress", 727);
    m_pLineIPAddress = entry(this, "m_pLineIPAddress");
    m_pLabSubnetMask = networkLabel(this, "m_pLabSubnetMask", 729);
    m_pLineSubnetMask = entry(this, "m_pLineSubnetMask");
    m_pLabGateway = networkLabel(this, "m_pLabGateway", 725);
    m_pLineGateway = entry(this, "m_pLineGateway");
    m_pLabDNS1 = networkLabel(this, "m_pLabDNS1", 1669);
    m_pLineDNS1 = entry(this, "m_pLineDNS1");
    // The list order is the screen order. The two port rows keep grid rows 1 and 2 although they
    // are hidden below.
    const QList<QPair<QLabel *, QWidget *>> rows{{m_pLabType, m_pComType},           {m_pLabRTSPPort, m_pLineRTSPPort},
                                                 {m_pLabHTTPPort, m_pLineHTTPPort},  {m_pLabIPAddress, m_pLineIPAddress},
                                                 {m_pLabSubnetMask, m_pLineSubnetMask}, {m_pLabGateway, m_pLineGateway},
                                                 {m_pLabDNS1, m_pLineDNS1}};
    for (int i = 0; i < rows.size(); ++i) {
        grid->addWidget(rows[i].first, i, 0);
        grid->addWidget(rows[i].second, i, 1);
    }
    grid->setColumnStretch(2, 1);
    m_pLabInformation = new QLabel(this);
    m_pLabInformation->setObjectName(QStringLiteral("m_pLabInformation"));
    outer->addWidget(m_pLabInformation);
    outer->addStretch(1);
    // The casts give labels and entries one common type, which the braced list needs.
    // setNetworkParam still fills the hidden port entries.
    for (QWidget *w : {static_cast<QWidget *>(m_pLabRTSPPort), static_cast<QWidget *>(m_pLineRTSPPort),
                       static_cast<QWidget *>(m_pLabHTTPPort), static_cast<QWidget *>(m_pLineHTTPPort)})
        w->hide();
    m_pComType->setCurrentIndex(0);
    // Called directly because the slot is not connected yet, and the box has been at index 0 since
    // its first item was added, so no change would be signalled. Without this call the address
    // entries would start out editable.
    curTypeChange(0);
    connect(m_pComType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ydRemoteParameterSettingNetWork::curTypeChange);
}

ydRemoteParameterSettingNetWork::~ydRemoteParameterSettingNetWork() = default;

void ydRemoteParameterSettingNetWork::curTypeChange(int index)
{
    // Index 0 gives false and locks the four entries; 1 gives true, and so does -1. Only the
    // enabled state changes, so texts survive switching back and forth.
    const bool editable = index != 0;
    for (ydBaseLineEdit *e : {m_pLineIPAddress, m_pLineSubnetMask, m_pLineGateway, m_pLineDNS1})
        e->setEnabled(editable);
}

void ydRemoteParameterSettingNetWork::setNetworkParam(NetworkParamInfo *info)
{
    if (!info)
        return;
    // Takes ownership and deletes the previous record, so each call needs a new heap object. If
    // the new mode equals the shown one, the box signals nothing, and the entries are already in
    // the right state from the last change.
    m_info.reset(info);
    m_pLineDNS1->setText(info->dns1);
    // A mode outside the two items leaves no selection (-1), which enables
    // the address entries through the index change.
    m_pComType->setCurrentIndex(info->NetworkMode == 0 || info->NetworkMode == 1 ? info->NetworkMode : -1);
    m_pLineGateway->setText(info->GateWay);
    m_pLineSubnetMask->setText(info->NetMask);
    m_pLineHTTPPort->setText(QString::number(info->WebPort));
    m_pLineRTSPPort->setText(QString::number(info->Port));
    m_pLineIPAddress->setText(info->IPAddr);
}
