#pragma once
// TAttendanceScene of base.db: the scene of each AI scene board per device
// (which channels and groups it shows, its time span), one row per device
// and scene type.

#include <QObject>
#include <QString>

class QSqlQuery;

struct YdAttendanceScene {
    qint64 id = 0;
    quint64 deviceId = 0;
    int type = 0; // 1 live attendance board, 2 face board
    QString themeName; // empty: no scene stored
    QString groupIdList;   // decimal ids joined by "-"
    QString channelIdList; // decimal ids joined by "-"
    QString startTime; // face board: "yyyy-MM-dd hh:mm:ss"
    QString endTime;
    int indexTime = 0; // face board: the span option chosen
};

class ydAttentdanceSceneTable : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The process-wide table object.
    static ydAttentdanceSceneTable *instance();

    // Blocking. The device's row of scene type `type` (the last one when
    // there are several); a new record the caller owns, with empty texts and
    // every number 0 when there is no such row.
    YdAttendanceScene *getScene(quint64 deviceId, int type);
    // Blocking; on success the row's ID becomes the new row's.
    bool insertScene(YdAttendanceScene *row);
    // Blocking; all columns of the row with that ID.
    bool updateScene(const YdAttendanceScene *row);

    // Databases made before the scenes existed get the table; tables made
    // before the type and time span columns get them with their defaults.
    static void upgradeSchema(QSqlQuery &q);
};
