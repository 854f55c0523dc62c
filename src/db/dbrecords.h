#pragma once
// The rows the table classes read and write. The device layer, the device
// tree, local recording and attendance keep their own objects; these records
// carry exactly the fields the tables store, and those subsystems copy them
// into their objects.

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// One TDevice row.
struct YdDeviceRecord {
    qint64 ID = 0;
    QString Address;
    QString DeviceID; // written by the P2P update form only
    int IDType = 0;
    quint16 Port = 0;
    QString User;     // clear text in memory; encoded in the table
    QString Password; // clear text in memory; encoded in the table
    uint ChannelNum = 0;
    QString Name;
    bool IsVirtualDevice = false;
    int FactoryType = 0;
    bool encode = false;
    QString AgreementType;
    QString EquipmentType;
    int LoginType = 0;
    QString P2PID;
    qint64 GroupID = 0;
    bool SupportFaceOP = false;
    int AnalogNum = 0;
    int WebPort = 80;
    int MediaPort = 9000;
    bool EnableHttpCheck = true;
    int DevType = 0;
    int LoginPortType = 3;
    bool CheckSelPortType = false;
    QString Version;
    bool AutoLogin = false;
    bool AllowBasicAuth = false; // Basic (the password in clear) on links without TLS
    bool isP2P = false; // set when P2PID is not empty
};

// One TGroup row.
struct YdGroupRecord {
    quint64 ID = 0;
    QString Name;
    quint64 parentID = 0;
    int GroupType = 0;
};

// One TGroupChannel row.
struct YdChannelRecord {
    quint64 ID = 0;
    QString Name;
    quint64 GroupID = 0;
    quint64 DeviceID = 0;
    quint64 NO = 0;
    quint64 StreamType = 0;
    int Reserve2 = 0;
    bool HasRecord = false;
    int PreviewFishEyeMode = 41;
    int PlayBackEyeMode = 41;
    int LocalPlayBackEyeMode = 41;
};

// One local record file of the record indexes.
struct YdLocalRecordFileRecord {
    qint64 ID = 0;
    qint64 GroupDevId = 0;
    qint64 ChannelId = 0;
    QString filePath;
    QDateTime StartTime, EndTime, SaveStartTime, SaveTime;
    bool timesValid = false;
    int Factory = 0;
    int AlarmType = 41;
    bool Lock = false;
};

// One row of the alarm/manual recording channel list.
struct YdLocalRecordPlanRecord {
    quint64 channelId = 0;
    bool IsChecked = false;
    bool IsStart = false;
};
