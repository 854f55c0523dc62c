#pragma once
// TAttendanceFillCheck of base.db: the make-up entries of each person.

#include "ydpersondata.h"

#include <QList>
#include <QObject>

class ydPersonelFillCheckTable : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Blocking; on success the entry's id becomes the new row's. An entry
    // without a stored person (personId 0) is refused.
    bool addFillCheckInfos(YdFillCheckInfo *info);
    // Queued, on copies taken now: the caller may change or delete its
    // entries at once. All updates in one transaction; when one fails none
    // of them is kept.
    void modifyFillCheckInfo(const QList<YdFillCheckInfo *> &list);
    // Blocking; one DELETE per entry (the entries themselves stay). A failed
    // delete is logged and the others still run; false when any failed.
    bool deleteFillCheckInfos(const QList<YdFillCheckInfo *> &list);
    // Blocking; appends one new entry per row of the person to *out, which
    // owns them.
    void getFillChecks(QList<YdFillCheckInfo *> *out, int personId);
};
