#pragma once
// The attendance person and the person's make-up entries (leave, business
// travel, a missed punch ...), as the personnel and make-up tables store
// them and as the attendance models and the calculation use them.

#include <QList>
#include <QObject>
#include <QString>

// One TAttendanceFillCheck row. Lists of entries hold them by pointer; the
// holder of a list deletes its entries.
struct YdFillCheckInfo {
    int id = 0;
    int personId = 0; // TPersonnelManagement.ID of the person
    QString mainType;
    QString subType;
    QString startTime; // "yyyy-MM-dd hh:mm:ss"
    QString endTime;   // "yyyy-MM-dd hh:mm:ss"
    QString remark;
    int checked = 0; // check state of the entry's row in the make-up list; not stored
};

// One person of a recorder's attendance face library. The first eleven
// fields are the TPersonnelManagement columns; the rest come from the
// recorder's face record only.
class YdPersonData : public QObject {
public:
    explicit YdPersonData(QObject *parent = nullptr) : QObject(parent) {}
    ~YdPersonData() override { qDeleteAll(fillChecks); }
    YdPersonData(const YdPersonData &) = delete;
    YdPersonData &operator=(const YdPersonData &) = delete;

    int id = 0; // row id in TPersonnelManagement, 0 until stored
    QString faceName;
    int grpId = 0;
    int sex = 0;
    int age = 0;
    QString idCode;
    QString phone;
    QString feature;
    int ftVersion = 0;
    int deviceId = 0;
    int faceId = 0; // id of the face entry on the recorder

    int checkState = 0;
    QString country, nation, job, domicile, nativePlace, email, remark;
    // The person's make-up entries; owned.
    QList<YdFillCheckInfo *> fillChecks;
};
