#pragma once
// The device information report of the device list page: asks each checked
// device that speaks the HTTP JSON API for its base information, disks and
// channels, one device after the other, and keeps one CSV section per device.
// Every field is quoted, and a field that a spreadsheet would take for a
// formula (leading = + - @, tab or carriage return) is neutralised, so device
// texts stay texts.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTimer>

class DeviceIteminfo;
class QWidget;

class DevReport : public QObject {
    Q_OBJECT
public:
    explicit DevReport(QObject *parent = nullptr);
    ~DevReport() override;

    // The walk's pace and overall limit (100 ms and 30 s in the program).
    void setIntervals(int stepMs, int limitMs);
    // Starts a report over `devices`; false (and nothing changes) while one runs.
    bool start(const QList<DeviceIteminfo *> &devices);
    bool running() const { return m_running; }
    QByteArray report() const { return m_report; }
    // Devices of the last report that failed a request, answered empty or
    // were not reached in time: their section is missing or lacks a part.
    int incompleteDevices() const { return m_incomplete; }
    void reset();

    // One CSV field: quoted, quotes doubled, a formula start neutralised.
    static QByteArray csvField(const QString &text);

    // The page's flow: checked devices, confirmation, file, walk, file written.
    void exportDeviceInfoMore(QWidget *page);
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &path) { m_fileName = path; }
    // Writes the finished report to the file and tells the operator: a
    // success, or a failure when the file is not written or lacks devices.
    void writeFile();

signals:
    void getInfoFinish();

public slots:
    void RecvHttpDevInfo(int index, QJsonObject obj, int res);
    void nextDevice();
    void timeLimitExpired();

private:
    void appendDeviceSection();
    void finish();
    void detach();

    QPointer<DeviceIteminfo> m_current;
    QList<QPointer<DeviceIteminfo>> m_pending;
    QMap<QString, QString> m_base;
    QMap<QString, QJsonObject> m_channels;
    QList<QJsonObject> m_disks;
    QTimer m_step;
    QTimer m_limit;
    QByteArray m_report;
    bool m_running = false;
    int m_incomplete = 0;
    bool m_currentIncomplete = false;
    QString m_fallbackAddress;
    QString m_fallbackP2pId;
    QString m_fileName;
};
