#pragma once
// What the attendance board's files share: its text numbers, request paths
// and message ids, style sheets and small widget makers.

#include "language_text.h"
#include "date_text.h"
#include "model_msghelper.h"
#include "skin_paths.h"
#include "ydclientsvgpushbtn.h"

#include <QDateTime>
#include <QIcon>
#include <QJsonArray>
#include <QJsonValue>
#include <QPair>
#include <QPushButton>
#include <QTime>

#include <functional>

namespace attendanceboard {

enum : int {
    TextTabTitle = 1159,
    TextNoDeviceSelected = 621,
    TextCancel = 28,
    TextOffline = 1006,
    TextChannelPrefix = 1051,
    TextNotLoggedIn = 1199,
    TextMonday = 1553,
    TextChannelPicker = 1631,
    TextGroupPicker = 1632,
    TextOnline = 1688,
    TextNoDevice = 1694,
    TextOneCell = 2740,
    TextFourCells = 2741,
    TextPrevious = 958,
    TextNext = 959,
};

inline constexpr char kSavedDeviceKey[] = "deviceid/sceneAttendance";
inline constexpr char kStranger[] = "Stranger";
inline constexpr qint64 kStrangerGroupId = 4;

inline constexpr char kFaceIdsPath[] = "/API/AI/AddedFaces/GetId";
inline constexpr char kFacesByIdPath[] = "/API/AI/AddedFaces/GetById";
inline constexpr char kSearchPath[] = "/API/AI/SnapedFaces/Search";
inline constexpr char kSnapPagePath[] = "/API/AI/SnapedFaces/GetByIndex";

inline constexpr char kMsgFaceIds[] = "Attendance_GetAddedFacesId_ZEZ";
inline constexpr char kMsgFacesById[] = "Attendance_GetAddedFacesById_ZEZ";
inline constexpr char kMsgNewFacesById[] = "Attendance_NewGetAddedFacesById_ZEZ";
inline constexpr char kMsgSearch[] = "Attendance_SearchSnapedFaces_ZEZ";
inline constexpr char kMsgSnapPage[] = "Attendance_GetSnapedFaces_ZEZ";
inline constexpr char kMsgGroupConfig[] = "FDGroup_getGroupConfig_ZEZ";

inline constexpr char kAccentStatus[] = "font-size: 30px; color:#30a0f8;";
// A red light enough to read on the board's dark ground (4.5:1 at least).
inline constexpr char kRedStatus[] = "font-size: 30px; color:#ff5c5c;";
inline constexpr char kDarkButton[] = ".QPushButton{background-color: #182028; border:none}";
inline constexpr char kGroupButton[] = ".QPushButton{background-color: #2c3742; border:none}";
inline constexpr char kPickerFrame[] = ".Dialog_Base{background-color: #2b3741; border:1px solid #0f4cb2;}";

// A short notice at the foot of the main window.
inline void notify(int text)
{
    if (Model_MsgHelper *h = Model_MsgHelper::instance())
        h->showMessage(languageText(text), false, 0, false, 3000, true);
}

inline constexpr int kWideCardArea = 855;

inline std::function<QPair<QTime, QTime>()> &commuteSource()
{
    static std::function<QPair<QTime, QTime>()> source;
    return source;
}

inline std::function<void(const QJsonArray &)> &snapsSink()
{
    static std::function<void(const QJsonArray &)> sink;
    return sink;
}

inline quint32 nextBoardTag()
{
    static quint32 last = 0;
    return ++last;
}

inline QIcon boardIcon(const QString &name) { return QIcon(imagePath(name)); }

inline qint64 int64Of(const QJsonValue &v)
{
    return v.isDouble() ? qint64(v.toDouble()) : v.toVariant().toLongLong();
}

// Device times are seconds of the device's own wall clock: read in UTC,
// never shifted by the computer's time zone.
inline QDateTime deviceTime(const QJsonValue &v)
{
    return deviceClockFromSeconds(qint64(quint32(int64Of(v))));
}

inline QPushButton *squareButton(QWidget *parent, int side, bool fixed)
{
    auto *b = new QPushButton(parent);
    if (fixed)
        b->setFixedSize(side, side);
    else
        b->setMinimumSize(side, side);
    b->setIconSize(QSize(side, side));
    return b;
}

inline YdClientSvgPushBtn *pageButton(QWidget *parent, int side, const char *sprite, int tip)
{
    auto *b = new YdClientSvgPushBtn(parent);
    b->setFixedSize(side, side);
    b->setIconSize(QSize(side, side));
    b->setImage(imagePath(QLatin1String(sprite)), QString(), 4, 2);
    b->setToolTip(languageText(tip));
    return b;
}


} // namespace attendanceboard
