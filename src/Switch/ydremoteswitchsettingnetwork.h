#pragma once
// The switch's own network settings in the switch settings dialog: DHCP or
// a fixed IPv4 address with mask, gateway and two DNS servers, the port it
// answers on (read-only) and the IPv6 values it keeps hidden and sends back
// unchanged. The page never talks to the switch: it asks the dialog through
// its signals and is handed every good NetBase reply.

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

class DeviceIteminfo;
class QLabel;
class QPushButton;
class YdAlarmConfigBtn;
class ydBaseLineEdit;

class ydRemoteSwitchSettingNetWork : public QWidget {
    Q_OBJECT
public:
    explicit ydRemoteSwitchSettingNetWork(QWidget *parent = nullptr);

    void setNetworkInfo(const QJsonObject &reply);
    void setDevice(DeviceIteminfo *device);
    // The "wan" object of the last Save, read by the dialog once the switch
    // has taken it.
    QJsonObject lastWan() const { return m_lastWan; }
    // What is wrong with the typed values (a text number), 0 when nothing.
    // Under DHCP the switch finds its own address and nothing is checked.
    int problem() const;
    // The member of a NetBase reply with a type the page cannot read, empty
    // when the reply can be taken.
    static QString replyProblem(const QJsonObject &reply);
    // Whether the firmware of a 4- or 8-port switch is too old for DHCP.
    static bool dhcpHidden(quint64 typeCode, const QString &firmware);

    YdAlarmConfigBtn *dhcpToggle() const { return m_dhcp; }
    QLabel *dhcpLabel() const { return m_labDhcp; }
    ydBaseLineEdit *field(const char *objectName) const;
    QPushButton *saveButton() const { return m_save; }
    QPushButton *refreshButton() const { return m_refresh; }
    bool refreshPending() const { return m_refreshFlag; }

signals:
    void SaveNetworkInfo(QJsonObject obj);
    void refreshNetwork();

public slots:
    void onSaveClicked();
    void setDisableDHCP(bool b);

private:
    ydBaseLineEdit *addRow(int row, const char *labelName, const QString &label, const char *fieldName);

    QJsonObject m_lastWan;
    QJsonArray m_ports;
    QPointer<DeviceIteminfo> m_device;
    bool m_refreshFlag = false;
    QList<ydBaseLineEdit *> m_fields;
    QList<QLabel *> m_labels;
    QLabel *m_labDhcp = nullptr;
    YdAlarmConfigBtn *m_dhcp = nullptr;
    ydBaseLineEdit *m_ip = nullptr, *m_mask = nullptr, *m_gateway = nullptr, *m_dns1 = nullptr, *m_dns2 = nullptr;
    ydBaseLineEdit *m_port = nullptr, *m_ip6 = nullptr, *m_prefix = nullptr, *m_gateway6 = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_refresh = nullptr;
    QLabel *m_info = nullptr;
};
