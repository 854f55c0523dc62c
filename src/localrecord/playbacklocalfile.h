#pragma once
// One local record file a playback window plays in local record mode: a row
// of the local record-file index as the window reads it.

#include "date_text.h"

#include <QDateTime>
#include <QMap>
#include <QMetaType>
#include <QString>

struct PlaybackLocalFile {
    qint64 groupDevId = 0;
    qint64 channelId = 0;
    QString filePath;
    QDateTime SaveTime;       // end as shown (after a time correction)
    QDateTime SaveStartTime;  // begin as the file was saved
    QDateTime StartTime;      // begin and end the file's frames carry
    QDateTime EndTime;
    int recordType = 41;
    int factory = 0;          // login type of the channel's device
    bool valid() const { return StartTime.isValid() && EndTime.isValid(); }
};

// Local record files keyed by their backup destinations.
using LocalFileMap = QMap<QString, PlaybackLocalFile>;
Q_DECLARE_METATYPE(LocalFileMap)

// The date-time's fields taken as UTC: seconds since 1970 x 1000000 - 500000.
inline qint64 toUtcMicroseconds(const QDateTime &t)
{
    return deviceClockSeconds(t) * 1000000 - 500000;
}
