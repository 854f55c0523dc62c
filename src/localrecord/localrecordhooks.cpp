/*
 * Holds the single hook, look and row editor objects, each built on first call and returned by
 * reference so that start-up can fill them in, and turns the look flags into colours.
 */
#include "localrecordhooks.h"

LocalRecordHooks &LocalRecordHooks::get()
{
    static LocalRecordHooks hooks;
    return hooks;
}

LocalRecordLooks &LocalRecordLooks::get()
{
    static LocalRecordLooks looks;
    return looks;
}

QColor LocalRecordLooks::pageBackground() const
{
    // The order decides when several flags are set: deviceAlarmRecord with darkTheme gives 119,
    // not 73.
    if (deviceAlarmRecord)
        return QColor(119, 119, 119);
    if (aiPopupDetails)
        return QColor(185, 185, 185);
    if (darkTheme)
        return QColor(73, 73, 73);
    if (slateTheme)
        return QColor(83, 83, 83);
    return QColor(245, 247, 248);
}

QColor LocalRecordLooks::normalRecordColour() const
{
    return customPath ? QColor(101, 213, 75) : QColor(0, 150, 30);
}

QColor LocalRecordLooks::rulerLineColour() const
{
    return slateTheme ? QColor(221, 221, 221, 200) : QColor(72, 72, 72, 200);
}

QColor LocalRecordLooks::alarmRecordSpanColour() const
{
    return QColor::fromRgba(brandAlarmRed ? 0xffff0000 : 0xffff3737);
}

LocalRecordDiskRowEditor &localRecordDiskRowEditor()
{
    // Starts empty, and calling an empty std::function throws, so it needs assigning before use.
    static LocalRecordDiskRowEditor editor;
    return editor;
}
