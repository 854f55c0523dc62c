#pragma once
// The switch's port status ("/API/switch/portConfig/status/Get"): PoE power
// figures, run time and per-port counters, read and checked before any page
// takes them, and the texts the status pages make of them. Pure functions
// over decoded JSON.
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>


namespace yd::sw {

// Request indexes of the status pages.
constexpr int kStatusGetIndex = 161;
constexpr int kStatusClearIndex = 168;
constexpr int kPortInfoGetIndex = 152;
constexpr int kStatusTimeoutS = 20;

struct SwitchPortStatusElement {
    int index = 0;
    QString alias;
    quint64 deviceType = 0;
    QString ip;
    int multiChannel = 0;
    QString outputPower;
    quint64 sendBytes = 0, sendRate = 0, sendRatePeak = 0, sendMessages = 0, receiveMessages = 0,
            receiveBytes = 0, receiveRate = 0, receiveRatePeak = 0;
};

struct SwitchStatusReply {
    QString poeMax, poePeak, poeMin, poePower, sysTime;
    QList<SwitchPortStatusElement> ports;
};

// The most ports a switch reply may list, and the highest port index: the
// tables are keyed by the index the switch sends, so a reply past them is
// refused rather than kept.
inline constexpr int kMaxSwitchPorts = 128;

// Empty when `reply` is a port status reply whose keys have their types
// (counters a number or a decimal text); else the reason it is refused. A
// switch may list fewer ports than it has (only those it could read): the
// ports listed are still shown.
QString statusReplyProblem(const QJsonObject &reply);
// The reply's content; keys that are missing take "", 0.
SwitchStatusReply parseStatusReply(const QJsonObject &reply);

// "Unknown" for 0, else by the kind bits (40 to 43): "SWITCH", "IPC", "NVR",
// any other "DVR".
QString portDeviceTypeText(quint64 type);
// A count with "," between groups of three digits (1,234,567).
QString groupedCount(quint64 n);
// A rate in bytes per second as bits per second ("--", "1024", "1.01Kbps").
QString rateText(quint64 bytesPerSecond);
// Weeks, days, hours, minutes and seconds of a run time, in that order.
QList<qint64> runTimeParts(qint64 seconds);

} // namespace yd::sw

// One port of the status dialog, made from whichever reply names it first.
struct SwitchPortStatus {
    int port = 0;
    QString portName, portCategory, linkState;
    int rateCode = 0; // 0 auto, 1 10M, 2 100M, 3 1000M
    bool flowControl = false;
    bool poeOn = false;
    QString outputPower;
    quint64 sendBytes = 0, sendRate = 0, sendRatePeak = 0, sendMessages = 0, receiveMessages = 0,
            receiveBytes = 0, receiveRate = 0, receiveRatePeak = 0;

    void clearCounters()
    {
        sendBytes = sendRate = sendRatePeak = sendMessages = receiveMessages = receiveBytes = receiveRate =
            receiveRatePeak = 0;
    }
};
using SwitchPortStatusMap = QMap<int, SwitchPortStatus>;
