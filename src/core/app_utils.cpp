/*
 * Answers small questions for several pages: how a channel is labelled and played, how a device
 * time is packed, how large a record file may grow and whether storage is full. The two time
 * functions share one byte layout and one text form. The disk flags and the download folder are
 * process-wide state in function-local statics; the flags are atomics, while the folder is reached
 * under a mutex.
 */
#include "app_utils.h"

#include "date_text.h"
#include "device_login_mode.h"
#include "language_text.h"
#include "model_settings.h"

#include <QFileInfo>
#include <QMutex>

namespace {

QMutex &downloadMutex()
{
    static QMutex m;
    return m;
}

QString &downloadDir()
{
    static QString dir;
    return dir;
}

} // namespace

QString channelShortName(const ChannelLabelSource &channel)
{
    if (!channel.hasDevice)
        return QStringLiteral("Ch");
    if (channel.isZeroChannel)
        return QStringLiteral("Zero Ch");
    const int n = channel.channelIndex;
    const int a = channel.analogChannelCount;
    // Analog channels come first in the index. With 4 of them, index 3 is analog number 4 and
    // index 4 is IP number 1.
    if (n < a)
        return languageText(1051) + QString::number(n + 1);
    return languageText(1052) + QString::number(n - a + 1);
}

int channelLoginType(std::optional<int> deviceLoginType)
{
    return deviceLoginType ? *deviceLoginType : 4;
}

bool channelUsesOwnPlayer(std::optional<int> deviceLoginType)
{
    if (!deviceLoginType)
        return false;
    const int t = *deviceLoginType;
    return t == 0 || t == 3 || t == 6 || t == 7;
}

QDateTime devTimeToDateTime(quint64 packed)
{
    // 0x00051E08110507E8 unpacks to 2024-05-17 08:30:05. The top byte is ignored, and fields that
    // form no date, such as month 13, make the parse fail and give an invalid QDateTime.
    const int year = int(packed & 0xFFFF);
    const int month = int((packed >> 16) & 0xFF);
    const int day = int((packed >> 24) & 0xFF);
    const int hour = int((packed >> 32) & 0xFF);
    const int minute = int((packed >> 40) & 0xFF);
    const int second = int((packed >> 48) & 0xFF);
    const QString text = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return parseDateTime(text, "yyyy-MM-dd hh:mm:ss");
}

quint64 dateTimeTextToDevTime(const QString &text)
{
    const QDateTime t = parseDateTime(text, "yyyy-MM-dd hh:mm:ss");
    const QDate d = t.date();
    const QTime tm = t.time();
    // Invalid parts give Qt's markers (year 0, month and day 0 or -1, hour,
    // minute and second -1) truncated to their bytes.
    const quint64 year = quint64(quint16(t.isValid() ? d.year() : 0));
    const quint64 month = quint64(quint8(t.isValid() ? d.month() : 0));
    const quint64 day = quint64(quint8(t.isValid() ? d.day() : 0));
    const quint64 hour = quint64(quint8(t.isValid() ? tm.hour() : -1));
    const quint64 minute = quint64(quint8(t.isValid() ? tm.minute() : -1));
    const quint64 second = quint64(quint8(t.isValid() ? tm.second() : -1));
    return year | (month << 16) | (day << 24) | (hour << 32) | (minute << 40) | (second << 48);
}

int maxRecordFileSizeMb()
{
    Model_Settings *record = Model_Settings::instance();
    // Without a settings object the choice is 0, hence 1024; the 512 below is for a stored choice
    // outside 0 to 3.
    const int choice = record ? settingIntValue(record->fileMaxSize) : 0;
    switch (choice) {
    case 0: return 1024;
    case 1: return 2048;
    case 2: return 3072;
    case 3: return 4096;
    default: return 512;
    }
}

int recordFileVendor(const QString &path)
{
    if (!QFileInfo::exists(path))
        return 4;
    // The file's own name decides: its folders (a record folder such as
    // "/media/backup_dhcp" or a temporary folder) say nothing of the file.
    const QString last = QFileInfo(path).fileName().split('_').last();
    // The piece still carries the extension, so it is searched, not compared: "cam_1_hik.mp4"
    // gives 1, but "hik_1.mp4" gives 0, as its last piece is "1.mp4". Case matters.
    if (last.contains(QLatin1String("hik")))
        return 1;
    if (last.contains(QLatin1String("dh")))
        return 2;
    return 0;
}

RecordPathFlags &recordPathFlags()
{
    static RecordPathFlags flags;
    return flags;
}

bool isCaptureBlocked()
{
    const RecordPathFlags &f = recordPathFlags();
    return DeviceLoginMode == 1 ? f.devicePictureFull.load() : f.pictureFull.load();
}

bool isRecordBlocked()
{
    const RecordPathFlags &f = recordPathFlags();
    return DeviceLoginMode == 1 ? f.deviceVideoFull.load() : f.videoFull.load();
}

QString downloadTargetDir()
{
    QMutexLocker lock(&downloadMutex());
    // Returned by value, so the caller's copy stays valid after the lock is released.
    return downloadDir();
}

void setDownloadTargetDir(const QString &dir)
{
    QMutexLocker lock(&downloadMutex());
    downloadDir() = dir;
}
