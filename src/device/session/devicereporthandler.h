#pragma once
// Turns the device's reports into changes of the capability model's channel
// records and into signals that the device record and the pages connect to.
// GUI thread only: the device record calls handleStatusReport for every event
// 1007 and routes the JSON messages here by message type.

#include "devicereport.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>

class QIODevice;
class YdDevParamWrap;

class DeviceReportHandler : public QObject {
    Q_OBJECT
public:
    // `model` (not owned) holds the channel records and the login reply.
    explicit DeviceReportHandler(YdDevParamWrap *model, QObject *parent = nullptr);

    // One binary status report; a report that cannot be read whole is
    // dropped with a logged error.
    void handleStatusReport(int code, const char *bytes, int length);
    // The same for a report as the device record keeps it (callable by name).
    Q_INVOKABLE void handleStatusReport(int code, const QByteArray &bytes);
    void handleAlarmList(const QJsonObject &json);
    void handleHddAlarm(const QJsonObject &json);
    void handleFirmwareInfo(const QJsonObject &json);
    void handleAiSnap(const QJsonObject &json);
    void forwardAlarmJson(const QJsonObject &json);

    // Channel status lines (report 190) are appended here when set.
    void setStatusTrace(QIODevice *trace) { m_trace = trace; }
    // Settings flag: a channel reported online by report 611 counts as
    // sleeping on devices whose text carries "-2015" or "-2016".
    void setSleepingChannelCheck(bool on) { m_sleepingCheck = on; }

signals:
    void updateChState(int chNo, int type);
    void updateFloodLight(QJsonObject val);
    void updatePTZIpcStat(QJsonObject val);
    void updateLoginForbidIP(QJsonObject val);
    void updateHddStatus(QJsonObject val);
    void httpUgradeInfo(QJsonObject val, bool bpop);
    void updateHddAlarm(int type, int state, QString AlarmTime);
    void updateJsonAlarmData(QJsonObject obj);
    void videoLossReq(bool bLost, int chNo);
    void updateUpgradeStatus(QJsonObject val);
    void queryDevStatus();
    void hddAlaramSig(int state, int flag);
    void GroupParamChanged(QJsonObject val);
    // Alarm list entries for the alarm distributor: (alarm kind, channel, value, alarm time).
    void pushAlarm(int kind, int channel, int value, QDateTime time);
    // AI snapshots for the AI request hub: the whole message for the scene
    // picture (1 faces, 0 objects) and the array for the snapshot entry (1, 0, 7 plates).
    void aiScenePicture(int kind, QJsonObject json);
    void aiSnapshot(int kind, QJsonArray items);

private:
    void channelStatus(const char *bytes, int length);
    void allChannels(const char *bytes, int length);
    void channelRecords(const char *bytes, int length);
    int loginNumber(const char *key) const;

    YdDevParamWrap *m_model;
    QIODevice *m_trace = nullptr;
    bool m_sleepingCheck = false;
};
