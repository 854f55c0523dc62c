#pragma once
// What local recording asks of parts of the program that sit above it (the
// recorder and its channel list, the alarm linkage records, the customer
// profile). The program installs these at start-up, tests install their own;
// an empty hook answers "no", 0 or does nothing. The disk lock may be held
// while a hook takes the record lock, never the reverse.

#include <QColor>
#include <QPoint>
#include <QString>
#include <functional>

struct LocalRecordHooks {
    // At least one channel records locally now.
    std::function<bool()> isRecording;
    // The number of channels that record now.
    std::function<int()> recordingCount;
    // The number of channels whose alarm linkage records locally.
    std::function<int()> countAlarmRecordChannels;
    // The folder that manual recordings started from the record table go to.
    std::function<void(const QString &)> setManualRecordPath;
    // A folder of the operator's choice may hold local recordings.
    std::function<bool()> customRecordPathEnabled;
    // The application's busy indicator, centred on a screen point for at
    // most the given seconds, and its end.
    std::function<void(QPoint, int)> showBusyAt;
    std::function<void()> hideBusy;
    // Opens a local recording in the program's file player.
    std::function<void(const QString &)> openVideoFile;

    static LocalRecordHooks &get();
    bool recording() const { return isRecording && isRecording(); }
    int recordingChannels() const { return recordingCount ? recordingCount() : 0; }
    int alarmRecordChannels() const { return countAlarmRecordChannels ? countAlarmRecordChannels() : 0; }
    bool customPathEnabled() const { return customRecordPathEnabled && customRecordPathEnabled(); }
};

// The customer looks of the local recording pages and the local playback
// time line: settings of the customer profile, all off in the standard
// build; start-up sets those of the installation's customer profile.
struct LocalRecordLooks {
    bool deviceAlarmRecord = false; // page background (119, 119, 119)
    bool aiPopupDetails = false;    // page background (185, 185, 185)
    bool darkTheme = false;         // page background (73, 73, 73), white tab labels
    bool slateTheme = false;        // page background (83, 83, 83), light week-board ruler
    bool customPath = false;        // the week board's normal recording in (101, 213, 75)
    bool brandAlarmRed = false;     // alarm recordings on the time line in plain red

    static LocalRecordLooks &get();
    // The local recording page's background: the first set look, in the
    // order above, picks it.
    QColor pageBackground() const;
    QColor normalRecordColour() const;
    QColor rulerLineColour() const;
    QColor alarmRecordSpanColour() const;
};

struct SavePathRow;
class QWidget;
class ydLocalRecDiskModel;
// The record path dialog on one disk row (edited in place), modal over
// `parent`, its controls disabled while the disk model says channels
// record; returns the dialog's result (1 saved). Lives with the program's
// configuration pages.
using LocalRecordDiskRowEditor = std::function<int(SavePathRow *, ydLocalRecDiskModel *, QWidget *)>;
LocalRecordDiskRowEditor &localRecordDiskRowEditor();
