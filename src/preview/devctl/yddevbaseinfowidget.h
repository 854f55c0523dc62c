#pragma once
// The device information panel of the live page: what a device reports of
// itself over its HTTP API, on four tabs (base information, channels,
// recording per channel, network interfaces). It only reads.

#include "deviceiteminfo.h"
#include "ydpopupdialog.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class DeviceIteminfo;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableWidget;

class ydDevInfoItem : public QWidget {
    Q_OBJECT
public:
    ydDevInfoItem(const QString &labelText, QWidget *parent = nullptr, int headerLineWidth = 0, bool withQr = false);
    void setValue(const QString &text);

    QLabel *label = nullptr;
    QLabel *valueLabel = nullptr;
    QPushButton *qrButton = nullptr;
    QString value;
    QString qrText;
    int headerLineWidth = 0;

public slots:
    void showQrCode();
};

// CH1, CH2 ... CH10 in numeric order, then IP_CH1, IP_CH2 ... in numeric order.
bool channelKeyLess(const QJsonObject &a, const QJsonObject &b);

class ydDevBaseInfoWidget : public ydpopupwidget {
    Q_OBJECT
public:
    ydDevBaseInfoWidget(DeviceIteminfo *device, QWidget *parent = nullptr);
    void setDevice(DeviceIteminfo *device);
    DeviceIteminfo *device() const { return m_device; }

    QTabWidget *tabs() const { return m_tabs; }
    QListWidget *deviceList() const { return m_deviceList; }
    QListWidget *networkList() const { return m_networkList; }
    QTableWidget *channelTable() const { return m_channelTable; }
    QTableWidget *recordTable() const { return m_recordTable; }
    QPushButton *refreshButton() const { return m_refresh; }
    ydDevInfoItem *deviceLine(const QString &key) const { return m_deviceLines.value(key); }
    ydDevInfoItem *networkLine(const QString &key) const { return m_networkLines.value(key); }
    // Whether the list row holding the line is shown.
    bool lineShown(ydDevInfoItem *line) const;

    void setNetworkValue(const QString &key, QString value);

signals:
    void pagehide();

public slots:
    void GetCurrentPageInfo(int pageindex);
    void changeInfoByIndex();
    void RecvHttpDevInfo(int index, QJsonObject obj, int Res);
    void refresh();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildPages();
    QTableWidget *makeTable(const QStringList &headers);
    void showDeviceRow(ydDevInfoItem *item);
    void setRowHidden(QListWidget *list, ydDevInfoItem *item, bool hidden);
    void fillTable(QTableWidget *table, const QStringList &keys, const QJsonObject &data);
    QString translated(const QString &value) const;

    QPointer<DeviceIteminfo> m_device;
    QTabWidget *m_tabs = nullptr;
    QListWidget *m_deviceList = nullptr;
    QListWidget *m_networkList = nullptr;
    QTableWidget *m_channelTable = nullptr;
    QTableWidget *m_recordTable = nullptr;
    QPushButton *m_refresh = nullptr;
    QHash<QString, ydDevInfoItem *> m_deviceLines;
    QHash<QString, ydDevInfoItem *> m_networkLines;
    QHash<QString, QString> m_networkLabels;
    QHash<QString, QString> m_translations;
    bool m_refreshMark = false;
    // Reads this panel sent and not yet answered, by request code: the
    // device report asks the same device on the same signal.
    QHash<int, int> m_asked;
};
