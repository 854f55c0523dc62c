#pragma once
// Edits the network settings of one activated device found through the
// SDK search: DHCP or a fixed address with mask and gateway, the two ports,
// and the account the change is made with. The fields are checked here; the
// page sends the change and closes the dialog.

#include "widget_dialogbase.h"

struct DEV_INFO_S;
class QCheckBox;
class QLabel;
class QPushButton;
class ydBaseLineEdit;
class ydLineEdit;

class widget_device_modify_new : public Widget_DialogBase {
    Q_OBJECT
public:
    widget_device_modify_new(QWidget *parent, DEV_INFO_S *record);

    DEV_INFO_S *record() const { return m_record; }
    QCheckBox *dhcpBox() const { return m_dhcp; }
    ydBaseLineEdit *mediaPortEdit() const { return m_mediaPort; }
    ydBaseLineEdit *webPortEdit() const { return m_webPort; }
    ydBaseLineEdit *addressEdit() const { return m_address; }
    ydBaseLineEdit *maskEdit() const { return m_mask; }
    ydBaseLineEdit *gatewayEdit() const { return m_gateway; }
    ydBaseLineEdit *userEdit() const { return m_user; }
    ydLineEdit *passwordEdit() const { return m_password; }
    QPushButton *okButton() const { return m_ok; }

signals:
    void ModifyOnlineDevRequest(DEV_INFO_S *record);

public slots:
    void ModifyOnlineDevInfo();
    void OnChechBoxStateChanged(int state);

private:
    void refuse(int text);

    DEV_INFO_S *m_record = nullptr;
    QCheckBox *m_dhcp = nullptr;
    ydBaseLineEdit *m_mediaPort = nullptr;
    ydBaseLineEdit *m_webPort = nullptr;
    ydBaseLineEdit *m_address = nullptr;
    ydBaseLineEdit *m_mask = nullptr;
    ydBaseLineEdit *m_gateway = nullptr;
    ydBaseLineEdit *m_user = nullptr;
    ydLineEdit *m_password = nullptr;
    QPushButton *m_ok = nullptr;
};
