#pragma once
// TAttendanceFillCheck of base.db: attendance corrections of each person.

#include <QList>
#include <QObject>

struct FillCheckInfo {
    qint32 ID = 0;
    qint32 personID = 0;
    QString MainType, SubType, StartTime, EndTime, Remark;
    qint64 extra = 0;
};

class ydPersonelFillCheckTable : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool addFillCheckInfos(FillCheckInfo *info);
    // Posted; the corrections must stay alive until the job ran.
    void modifyFillCheckInfo(QList<FillCheckInfo *> list);
    void deleteFillChecks(const QList<FillCheckInfo *> &list);
    void getFillChecks(QList<FillCheckInfo *> *out, qint32 personId);
};
