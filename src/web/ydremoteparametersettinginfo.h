#pragma once
// Device information page of the ONVIF parameter window: the "BaseParam"
// values, read-only.

#include <QWidget>

#include <memory>

#include "remoteparaminfo.h"

class QLabel;
class ydBaseLineEdit;

class ydRemoteParameterSettingInfo : public QWidget {
    Q_OBJECT
public:
    explicit ydRemoteParameterSettingInfo(QWidget *parent = nullptr);
    ~ydRemoteParameterSettingInfo() override;

    // Takes the record (null is ignored) and shows it.
    void setBaseParam(BaseParamInfo *info);
    const BaseParamInfo *baseParam() const { return m_info.get(); }

    QLabel *m_pLabDeviceName, *m_pLabHardware, *m_pLabSoftware, *m_pLabSerialNumber, *m_pLabIpAddr, *m_pLabWebPort,
        *m_pLabMACAddress, *m_pLabInformation;
    ydBaseLineEdit *m_pLineDeviceName, *m_pLineHardware, *m_pLineSoftware, *m_pLineSerialNumber, *m_pLineIpAddr,
        *m_pLineWebPort, *m_pLineMACAddress;

private:
    std::unique_ptr<BaseParamInfo> m_info;
};
