#pragma once
// TPersonnelManagement of base.db: the persons attendance counts.

#include "dbrecords.h"

#include <QList>
#include <QMap>
#include <QObject>

class YdPersonnelManagementTable : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    using PersonMap = QMap<int, YdPersonRecord *>;
    void loadPersonnel(PersonMap *map, QObject *receiver, int deviceId);
    bool modifyPersonnel(YdPersonRecord *person);
    // Removals, then modifications, then insertions, in one transaction; the
    // first failing statement stops the batch (what ran before is kept) and
    // the result is false.
    bool updataPerSonnelInfo(const QList<YdPersonRecord *> &inserted, const QList<YdPersonRecord *> &modified,
                             const QList<YdPersonRecord *> &removed);
};
