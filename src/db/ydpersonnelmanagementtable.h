#pragma once
// TPersonnelManagement of base.db: the local copy of the persons of each
// recorder's attendance face library.

#include "ydpersondata.h"

#include <QList>
#include <QMap>
#include <QObject>

class YdPersonnelManagementTable : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    using PersonMap = QMap<int, YdPersonData *>;
    // Queued. Fills *map (by face id) with new persons of the device's rows
    // on the database thread, then posts a QDataBaseEvent 1032, status 3,
    // to `receiver` whose value says whether the query ran. The map must
    // outlive the job and stay untouched until the event arrived.
    void loadPersonnel(PersonMap *map, QObject *receiver, quint64 deviceId);
    // Blocking; one UPDATE of the person's stored fields by id.
    bool modifyPersonnel(YdPersonData *person);
    // Blocking. Removals, then modifications, then insertions, in one
    // transaction; the first failing statement stops the batch and nothing
    // of it is kept (inserted persons get their previous ids back). True
    // when every statement succeeded.
    bool updataPerSonnelInfo(const QList<YdPersonData *> &added, const QList<YdPersonData *> &modified,
                             const QList<YdPersonData *> &deleted);
};
