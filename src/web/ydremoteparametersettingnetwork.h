#pragma once
// Network page of the ONVIF parameter window: shows the device's addressing
// mode, address, mask, gateway and first DNS server from the window's
// "NetworkParam" reply. It never talks to the device.

#include <QWidget>

#include <memory>

#include "remoteparaminfo.h"

class QLabel;
class ydBaseLineEdit;
class YdXPComboBox;

class ydRemoteParameterSettingNetWork : public QWidget {
    Q_OBJECT
public:
    explicit ydRemoteParameterSettingNetWork(QWidget *parent = nullptr);
    ~ydRemoteParameterSettingNetWork() override;

    // Takes the record (null is ignored) and shows it.
    void setNetworkParam(NetworkParamInfo *info);
    const NetworkParamInfo *networkParam() const { return m_info.get(); }

    QLabel *m_pLabType, *m_pLabRTSPPort, *m_pLabHTTPPort, *m_pLabIPAddress, *m_pLabSubnetMask, *m_pLabGateway,
        *m_pLabDNS1, *m_pLabInformation;
    YdXPComboBox *m_pComType;
    ydBaseLineEdit *m_pLineRTSPPort, *m_pLineHTTPPort, *m_pLineIPAddress, *m_pLineSubnetMask, *m_pLineGateway,
        *m_pLineDNS1;

public slots:
    void curTypeChange(int index);

private:
    std::unique_ptr<NetworkParamInfo> m_info;
};
