#pragma once
// The live boards' stored scene (one row per device and board type in the
// attendance scene table): its channel list as the channels' numbers joined
// by '-', and the row's save in place.

#include <QList>
#include <QPointer>
#include <QString>

struct YdAttendanceScene;
class ydChannelData;

namespace attendancestore {

// "1-3-4" for channels 1, 3 and 4, in the list's order.
QString channelNumbers(const QList<ydChannelData *> &channels);

// The channels of `all` named by a stored "1-3-4" list, in the list's order;
// parts that are not numbers are passed over.
QList<QPointer<ydChannelData>> channelsOfNumbers(const QString &numbers, const QList<ydChannelData *> &all);

// Writes the row of `row->deviceId` and `row->type`: over the stored one when
// there is one (found by its id), else as a new row.
void saveScene(YdAttendanceScene *row);

} // namespace attendancestore
