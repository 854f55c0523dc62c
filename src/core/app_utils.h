#pragma once
// Small shared helpers of the device tree, the video wall and the playback and
// local-record pages.

#include <QDateTime>
#include <QString>

#include <atomic>
#include <optional>

// What the short channel label needs to know of a channel and its device.
struct ChannelLabelSource {
    bool hasDevice = false;
    bool isZeroChannel = false;
    int channelIndex = 0;         // 0-based
    int analogChannelCount = 0;   // the sum of the device's two analog counts
};
// "Ch" without a device, "Zero Ch" for the zero channel, else text 1051 and the
// analog number or text 1052 and the IP channel number (both from 1).
QString channelShortName(const ChannelLabelSource &channel);

// Login type of the channel's device; 4 when the channel or device is missing.
int channelLoginType(std::optional<int> deviceLoginType);
// True when the device's own player draws the channel (login types 0, 3, 6, 7).
bool channelUsesOwnPlayer(std::optional<int> deviceLoginType);

// Packed device date-time: 8 bytes little-endian, year (16 bits), month, day,
// hour, minute, second, one reserved byte.
QDateTime devTimeToDateTime(quint64 packed);
// From "yyyy-MM-dd hh:mm:ss"; a text that does not parse packs year, month and
// day 0 and hour, minute and second 255.
quint64 dateTimeTextToDevTime(const QString &text);

// Size limit of one local record file in MiB, from the "file/MaxSize" choice.
int maxRecordFileSizeMb();

// 1 Hikvision, 2 Dahua, 0 our own, by the last "_" piece of the file's name;
// 4 when the file does not exist.
int recordFileVendor(const QString &path);

// Disk-full flags of the picture and video folders, set and cleared by the
// local disk manager, per login mode.
struct RecordPathFlags {
    std::atomic<bool> pictureFull{false};
    std::atomic<bool> videoFull{false};
    std::atomic<bool> devicePictureFull{false};
    std::atomic<bool> deviceVideoFull{false};
};
RecordPathFlags &recordPathFlags();
bool isCaptureBlocked();
bool isRecordBlocked();

// The folder of the last download (empty at start).
QString downloadTargetDir();
void setDownloadTargetDir(const QString &dir);
