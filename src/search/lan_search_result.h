#pragma once
// One result text of an SDK device search (a JSON object per found device)
// read into a found-device record. A pure function over the text.

#include "dev_info.h"

#include <QByteArray>

namespace yd_discovery {

// Fills `out` from the result and returns true; false, leaving `out`
// untouched, for the end of the search: an empty object, or a text that is
// not a JSON object. Numbers out of their field's range read as 0; the
// device type code is read as an exact 64-bit integer.
bool readSdkSearchResult(const QByteArray &text, DEV_INFO_S *out);

// The most channels the program keeps for one device (as the device list
// does): a found device's claim sizes the records made when it is added.
constexpr qint32 kMaxReportedChannels = 1024;
// `reported` held to [0, kMaxReportedChannels]; a held count is logged with
// the address of the device that claimed it.
qint32 clampedChannelCount(qint64 reported, const QString &address);

// A MAC text as the table keeps it: "-" between bytes, upper case.
QString normalizedMac(const QString &mac);

} // namespace yd_discovery
