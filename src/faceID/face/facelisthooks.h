#pragma once
// What the live face list needs of the rest of the program: the person
// dialogs it opens from a card, the block-list pop-up of the alarm list and
// the user's alarm configuration right. The program fills these in; unset
// entries mean "not available here": the action ends at once and the feed
// resumes, no pop-up opens, the setup button stays hidden.

#include <QJsonObject>

#include <functional>

class DeviceIteminfo;
class QObject;
class QWidget;
class ydChannelData;
struct LPInfo;

struct FaceListHooks {
    // The add-to-group chooser of `device` (plate groups when `plate`):
    // true and `groupId` set when the user confirmed a group.
    std::function<bool(DeviceIteminfo *device, bool plate, QWidget *parent, qint64 *groupId)> chooseGroup;
    // The person dialog on a copy of the card's alarm. `mode` 1 adds the
    // snapped face to `groupId`, 0 edits the matched person; true when the
    // device confirmed the change.
    std::function<bool(int mode, DeviceIteminfo *device, const QJsonObject &alarm, qint64 groupId,
                       QWidget *parent)>
        editPerson;
    // The read-only record view: `mode` 2 a live face record, 3 a plate or
    // object record; `matched` shows the library person beside the snapshot.
    std::function<void(int mode, bool matched, DeviceIteminfo *device, const QJsonObject &alarm, QWidget *parent)>
        showRecord;
    // The plate edit form on `record`; true when the user saved it. Unset,
    // the list runs the plate form of the AI scene in a dialog frame.
    std::function<bool(LPInfo *record, DeviceIteminfo *device, bool addMode, qint64 groupId, QWidget *parent)>
        editPlate;
    // The block-list pop-up of the live alarm list.
    std::function<void(ydChannelData *channel, const QJsonObject &alarm)> showBlackListAlarm;
    // The title bar of a program window (signals showMinRequest() and
    // showMaxRequest()); null when `window` is no program window.
    std::function<QObject *(QWidget *window)> windowTitleBar;
    // Whether the current user may configure alarms.
    std::function<bool()> canConfigureAlarms;

    static FaceListHooks &get();
};
