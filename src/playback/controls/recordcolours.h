#pragma once
// The colour of a record segment on the playback time lines: from the numeric
// record type a device reports, from its record-type name text, or from the
// alarm kind of a locally stored event. Pure functions of their inputs and of
// the customer flag that switches two colours.

#include <QColor>
#include <QString>
#include <array>

namespace RecordColour {
extern const QColor NormalGreen;
extern const QColor MotionYellow;
extern const QColor AlarmRed;
extern const QColor StrongRed;
extern const QColor SmartBlue;
extern const QColor PirPurple;
extern const QColor ManualGreen;
extern const QColor AnrCoral;
extern const QColor Orange;
extern const QColor NetBreakBrown;
extern const QColor ThermalPink;
extern const QColor DeepBlue;
} // namespace RecordColour

using RecordSubTypes = std::array<quint32, 4>;

QColor recordTypeColor(quint32 type, const RecordSubTypes &subTypes);
QColor recordNameColor(const QString &name);

struct LocalEventColour {
    quint32 recordType;
    QColor colour;
};
LocalEventColour localEventTypeColor(int alarmKind);
