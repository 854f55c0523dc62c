#pragma once
// The local times the playback tests' tables are written in, read the way
// the device layer reads a record's times.
#include "date_text.h"

#include <QDateTime>
#include <QString>

namespace playbacktest {

inline QDateTime at(const char *text) { return parseDateTime(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

} // namespace playbacktest
