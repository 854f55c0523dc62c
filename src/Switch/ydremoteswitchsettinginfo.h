#pragma once
// The first page of the switch settings: the switch's model, port count,
// firmware and MAC address from its general record, and a read-only table
// of its ports from the port record. The name row, the serial number row and
// Save exist but stay hidden: the page shows and refreshes, and its Save
// road is kept for builds that show them.

#include <QJsonObject>
#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;
class ydBaseLineEdit;

struct PortBaseInfo {
    int index = 0;
    int bandwidth = 0;
    int portType = 0;
    QString portName;
};

class ydRemoteSwitchSettingInfo : public QWidget {
    Q_OBJECT
public:
    explicit ydRemoteSwitchSettingInfo(QWidget *parent = nullptr);

    void setDeviceBasInfo(const QJsonObject &reply);
    void setPortInfo(const QJsonObject &reply);
    QJsonObject deviceInfoJson() const;
    // The member of a general record with a type the page cannot read,
    // empty when the record can be taken.
    static QString replyProblem(const QJsonObject &reply);

    // Set by Refresh (and by the dialog's information tab): the next general
    // record ends with a success toast.
    bool refreshPending = false;

    const QList<PortBaseInfo> &ports() const { return m_ports; }
    QTableWidget *tableWidget() const { return m_table; }
    QLabel *label(const char *objectName) const;
    ydBaseLineEdit *nameEdit() const { return m_name; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *refreshButton() const { return m_refresh; }

signals:
    void SaveDevInfoSig();
    void refreshDeviceInfo();

private:
    QString m_deviceName;
    int m_deviceId = 0;
    QString m_deviceType;
    QString m_firmwareVersion;
    int m_portNum = 0;
    QString m_macAddress;
    QList<PortBaseInfo> m_ports;

    ydBaseLineEdit *m_name = nullptr;
    QLabel *m_model = nullptr, *m_portCount = nullptr, *m_serial = nullptr, *m_version = nullptr, *m_mac = nullptr;
    QTableWidget *m_table = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_refresh = nullptr;
    QLabel *m_info = nullptr;
};
