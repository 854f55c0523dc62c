#pragma once
// TAttendanceScene of base.db: the scene of each AI scene board per device
// (which channels and groups it shows, its time span), one row per device
// and scene type.

#include <QObject>
#include <QString>

class QSqlQuery;

struct AttendanceSceneInfo {
    qint32 ID = 0;
    qint64 DeviceID = 0;
    QString ThemeName;
    QString GroupIDList;
    QString ChannelIDList;
    qint32 Type = 1;
    QString StartTime;
    QString EndTime;
    qint32 IndexTime = 0;
};

class ydAttentdanceSceneTable : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The process-wide table object.
    static ydAttentdanceSceneTable *instance();

    // Blocking. The device's row of scene type `type`; a new record the
    // caller owns, with empty texts and index 0 when there is no such row.
    AttendanceSceneInfo *getScene(qint64 deviceId, int type);
    // Blocking; on success the row's ID becomes the new row's.
    bool insertScene(AttendanceSceneInfo *row);
    // Blocking; all columns of the row with that ID.
    bool updateScene(const AttendanceSceneInfo *row);

    // Databases made before the scenes existed get the table; tables made
    // before the type and time span columns get them with their defaults.
    static void upgradeSchema(QSqlQuery &q);
};
