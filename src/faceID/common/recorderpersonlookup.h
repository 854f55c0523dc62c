#pragma once
// A person saved to further recorders ("save to devices"): each recorder keeps
// the person under an id of its own, so before the save the person is looked
// for on that recorder, group by group, and changed where found; only a
// recorder that does not hold the person gets it added. Otherwise every edit
// would add one more copy of the person there.

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class DeviceIteminfo;

class RecorderPersonLookup {
public:
    // Posts one request of the lookup to the recorder; false when it did not go out.
    using Send = std::function<bool(DeviceIteminfo *device, const QString &path, const QJsonObject &body)>;
    // The lookup on `device` has ended: `personId` is the person's id there,
    // undefined where the recorder holds no such person. Returns whether the
    // save that follows went out.
    using Found = std::function<bool(DeviceIteminfo *device, const QJsonValue &personId)>;
    // The lookup could not go on (a request did not go out): the save to
    // `device` has failed.
    using Failed = std::function<void(DeviceIteminfo *device)>;

    // `family` begins the message ids of the lookup's requests, so that the
    // recorder's request hub hands their replies to the page that asked.
    RecorderPersonLookup(const QString &family, Send send, Found found, Failed failed);

    // Looks for `person` on `device` in the groups of these names, in order
    // (a name the recorder lacks, or a repeated one, is passed over). With
    // no group to search, the person is not there: `found` is told at once.
    // Returns whether a request (or the save) went out.
    bool start(DeviceIteminfo *device, const QJsonObject &person, const QStringList &groupNames);
    bool running(const DeviceIteminfo *device) const;
    // Forgets the lookup of `device` (its hub reported a failure).
    void drop(const DeviceIteminfo *device);
    void clear() { m_lookups.clear(); }
    bool isLookupMsgId(const QString &msgId) const;
    // A reply whose message id is the lookup's.
    void onReply(const QString &msgId, const QJsonObject &data, DeviceIteminfo *device);

    // The identity number names one person on every recorder; without one,
    // the same name and no number either.
    static bool isSamePerson(const QJsonObject &wanted, const QJsonObject &person);

private:
    struct Lookup {
        QJsonObject person;
        QList<qint64> groups; // groups still to search, in order
        QList<qint64> ids;    // the persons of the group searched
        int next = 0;         // the first of `ids` not asked for yet
    };
    bool searchNextGroup(DeviceIteminfo *device);
    bool askNextPersons(DeviceIteminfo *device);

    QString m_searchMsgId, m_indexMsgId, m_byIdMsgId;
    Send m_send;
    Found m_found;
    Failed m_failed;
    // By device id.
    QHash<qint64, Lookup> m_lookups;
};
