#pragma once
// The activation and address dialog of one device found by the multicast
// search: a device without a password gets its first password (typed twice);
// an activated one is re-addressed with its present password. DHCP or a
// fixed address, mask and gateway; every typed field is checked before the
// dialog closes. A recorder that can also set its IP cameras' password is
// asked whether it should, and with which password.

#include "widget_dialogbase.h"

struct DEV_INFO_S;
class QCheckBox;
class QLabel;
class QPushButton;
class Widget_CipherStrength;
class ydBaseLineEdit;
class ydLineEdit;

class widget_Device_Initialize : public Widget_DialogBase {
    Q_OBJECT
public:
    // Stands in the cameras' password field for the password the recorder
    // already has; left untouched, the recorder keeps it.
    static const QString kPlaceholder;

    explicit widget_Device_Initialize(QWidget *parent = nullptr);

    // Fills the form from the record, which the dialog writes on acceptance.
    void setDevice(DEV_INFO_S *record);
    void hideNetworkFields();
    // An activated device: its present password, no confirmation.
    void setModifyMode();
    // The account, the record (holding the edited settings) and whether its
    // address, mask, gateway or mode changed.
    void takeResult(QString &user, QString &password, DEV_INFO_S *&record, bool &changed);

    ydBaseLineEdit *userEdit() const { return m_user; }
    ydLineEdit *passwordEdit() const { return m_password; }
    ydLineEdit *confirmEdit() const { return m_confirm; }
    QCheckBox *dhcpBox() const { return m_dhcp; }
    ydBaseLineEdit *addressEdit() const { return m_address; }
    ydBaseLineEdit *maskEdit() const { return m_mask; }
    ydBaseLineEdit *gatewayEdit() const { return m_gateway; }
    QCheckBox *syncBox() const { return m_sync; }
    ydLineEdit *ipcPasswordEdit() const { return m_ipcPassword; }
    QLabel *ipcPasswordLabel() const { return m_ipcPasswordLabel; }
    Widget_CipherStrength *strength() const { return m_strength; }
    QList<QLabel *> networkLabels() const { return m_networkLabels; }
    // The operator typed into the cameras' password field since the
    // placeholder was last put back.
    bool ipcPasswordEdited() const { return m_ipcEdited; }
    QPushButton *okButton() const { return m_ok; }
    bool modifyMode() const { return m_modify; }

public slots:
    void onOkClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool placeholderUntouched() const;
    void refuse(int text);
    void updateNetworkEnabled();

    DEV_INFO_S *m_record = nullptr;
    bool m_modify = false;
    bool m_networkHidden = false;
    bool m_accepted = false;
    bool m_offerSync = false;
    QLabel *m_confirmLabel = nullptr;
    QList<QWidget *> m_networkWidgets;
    ydBaseLineEdit *m_user = nullptr;
    ydLineEdit *m_password = nullptr;
    ydLineEdit *m_confirm = nullptr;
    QCheckBox *m_dhcp = nullptr;
    ydBaseLineEdit *m_address = nullptr;
    ydBaseLineEdit *m_mask = nullptr;
    ydBaseLineEdit *m_gateway = nullptr;
    QList<QLabel *> m_networkLabels;
    Widget_CipherStrength *m_strength = nullptr;
    QCheckBox *m_sync = nullptr;
    QLabel *m_ipcPasswordLabel = nullptr;
    ydLineEdit *m_ipcPassword = nullptr;
    // The recorder reports a cameras' password already set.
    bool m_ipcPasswordSet = false;
    bool m_ipcEdited = false;
    QPushButton *m_ok = nullptr;
};
