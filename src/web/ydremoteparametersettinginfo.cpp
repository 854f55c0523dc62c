/*
 * Builds one row of caption and read-only entry per device value at construction, and later only
 * rewrites the entry texts. A record travels one way, from the caller into the page, which keeps
 * it and deletes it when the next one arrives or the page goes.
 */
#include "ydremoteparametersettinginfo.h"

#include "language_text.h"
#include "ydlineedit.h"

#include <QGridLayout>
#include <QLabel>

ydRemoteParameterSettingInfo::ydRemoteParameterSettingInfo(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ydRemoteParameterSettingInfo"));
    resize(706, 516);
    auto *grid = new QGridLayout(this);
    int row = 0;
    // The reference parameters store both new widgets straight into the members, and row advances
    // by one each time, so the call order is the screen order. After the seven calls row is 7: the
    // information label takes that row and the stretch goes to row 8.
    auto add = [&](QLabel *&lab, const char *labName, int text, ydBaseLineEdit *&line, const char *lineName) {
        lab = new QLabel(languageText(text), this);
        lab->setObjectName(QLatin1String(labName));
        lab->setMinimumSize(180, 24);
        line = new ydBaseLineEdit(this);
        line->setObjectName(QLatin1String(lineName));
        line->setMinimumSize(200, 24);
        line->setReadOnly(true);
        grid->addWidget(lab, row, 0);
        grid->addWidget(line, row, 1);
        ++row;
    };
    add(m_pLabDeviceName, "m_pLabDeviceName", 480, m_pLineDeviceName, "m_pLineDeviceName");
    add(m_pLabHardware, "m_pLabHardware", 1651, m_pLineHardware, "m_pLineHardware");
    add(m_pLabSoftware, "m_pLabSoftware", 1652, m_pLineSoftware, "m_pLineSoftware");
    add(m_pLabSerialNumber, "m_pLabSerialNumber", 1653, m_pLineSerialNumber, "m_pLineSerialNumber");
    add(m_pLabIpAddr, "m_pLabIpAddr", 727, m_pLineIpAddr, "m_pLineIpAddr");
    add(m_pLabWebPort, "m_pLabWebPort", 1654, m_pLineWebPort, "m_pLineWebPort");
    add(m_pLabMACAddress, "m_pLabMACAddress", 710, m_pLineMACAddress, "m_pLineMACAddress");
    m_pLabInformation = new QLabel(this);
    m_pLabInformation->setObjectName(QStringLiteral("m_pLabInformation"));
    grid->addWidget(m_pLabInformation, row, 0, 1, 2);
    grid->setRowStretch(row + 1, 1);
    grid->setColumnStretch(2, 1);
    // Only the display is dropped: setBaseParam still fills the hidden entry.
    m_pLabSerialNumber->hide();
    m_pLineSerialNumber->hide();
}

ydRemoteParameterSettingInfo::~ydRemoteParameterSettingInfo() = default;

void ydRemoteParameterSettingInfo::setBaseParam(BaseParamInfo *info)
{
    if (!info)
        return;
    // The record must be a fresh heap object, because reset deletes the one held before.
    m_info.reset(info);
    m_pLineDeviceName->setText(info->DeviceName);
    m_pLineSoftware->setText(info->SoftwareVer);
    m_pLineHardware->setText(info->HardwareVer);
    m_pLineSerialNumber->setText(info->SerialNumberEX);
    m_pLineIpAddr->setText(info->IpAddr);
    m_pLineWebPort->setText(QString::number(info->WebPort));
    m_pLineMACAddress->setText(info->MacAddr);
}
