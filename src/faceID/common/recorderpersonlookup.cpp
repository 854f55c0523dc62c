#include "recorderpersonlookup.h"

#include "deviceiteminfo.h"

#include <QJsonArray>

namespace {

// Persons asked for by id in one request, and the most of one group read.
constexpr int kPersonsPerRequest = 50;
constexpr int kMostPersonsOfGroup = 100000;

QString text(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toVariant().toString();
}

qint64 groupOfName(const QMap<qint64, QJsonObject> &groups, const QString &name)
{
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        if (!name.isEmpty() && it.value().value(QLatin1String("Name")).toString() == name)
            return it.key();
    return -1;
}

} // namespace

RecorderPersonLookup::RecorderPersonLookup(const QString &family, Send send, Found found, Failed failed)
    : m_searchMsgId(family + QStringLiteral("_findPersonSearch_ZEZ"))
    , m_indexMsgId(family + QStringLiteral("_findPersonIndex_ZEZ"))
    , m_byIdMsgId(family + QStringLiteral("_findPersonById_ZEZ"))
    , m_send(std::move(send))
    , m_found(std::move(found))
    , m_failed(std::move(failed))
{
}

bool RecorderPersonLookup::isLookupMsgId(const QString &msgId) const
{
    return msgId == m_searchMsgId || msgId == m_indexMsgId || msgId == m_byIdMsgId;
}

bool RecorderPersonLookup::isSamePerson(const QJsonObject &wanted, const QJsonObject &person)
{
    const QString code = text(wanted, "IdCode");
    if (!code.isEmpty())
        return text(person, "IdCode") == code;
    return text(person, "IdCode").isEmpty() && text(person, "Name") == text(wanted, "Name")
           && !text(person, "Name").isEmpty();
}

bool RecorderPersonLookup::running(const DeviceIteminfo *device) const
{
    return device && m_lookups.contains(device->m_id);
}

void RecorderPersonLookup::drop(const DeviceIteminfo *device)
{
    if (device)
        m_lookups.remove(device->m_id);
}

bool RecorderPersonLookup::start(DeviceIteminfo *device, const QJsonObject &person, const QStringList &groupNames)
{
    if (!device)
        return false;
    Lookup lookup;
    lookup.person = person;
    for (const QString &name : groupNames) {
        const qint64 group = groupOfName(device->m_faceGroups, name);
        if (group != -1 && !lookup.groups.contains(group))
            lookup.groups << group;
    }
    m_lookups.insert(device->m_id, lookup);
    return searchNextGroup(device);
}

bool RecorderPersonLookup::searchNextGroup(DeviceIteminfo *device)
{
    auto it = m_lookups.find(device->m_id);
    if (it == m_lookups.end())
        return false;
    if (it->groups.isEmpty()) {
        // Not on this recorder: the person is added to it.
        m_lookups.erase(it);
        return m_found(device, QJsonValue(QJsonValue::Undefined));
    }
    const qint64 group = it->groups.takeFirst();
    it->ids.clear();
    it->next = 0;
    const QJsonObject body{{"msgType", "AI_searchAddedFaces"},
                           {"data", QJsonObject{{"MsgId", m_searchMsgId},
                                                {"FaceInfo", QJsonArray{QJsonObject{{"GrpId", group}}}}}}};
    return m_send(device, QStringLiteral("/API/AI/AddedFaces/Search"), body);
}

bool RecorderPersonLookup::askNextPersons(DeviceIteminfo *device)
{
    auto it = m_lookups.find(device->m_id);
    if (it == m_lookups.end())
        return false;
    if (it->next >= it->ids.size())
        return searchNextGroup(device);
    QJsonArray ids;
    for (; it->next < it->ids.size() && ids.size() < kPersonsPerRequest; ++it->next)
        ids << it->ids.at(it->next);
    const QJsonObject body{{"msgType", "AI_getAddedFacesById"},
                           {"data", QJsonObject{{"MsgId", m_byIdMsgId},
                                                {"FacesId", ids},
                                                {"SimpleInfo", 0},
                                                {"WithImage", 0},
                                                {"WithFeature", 0}}}};
    return m_send(device, QStringLiteral("/API/AI/AddedFaces/GetById"), body);
}

void RecorderPersonLookup::onReply(const QString &msgId, const QJsonObject &data, DeviceIteminfo *device)
{
    if (!device || !m_lookups.contains(device->m_id))
        return;
    // What goes out next has to go out, or the save would wait for good.
    bool sent = true;
    if (msgId == m_searchMsgId) {
        const int count = data.value(QLatin1String("Count")).toInt();
        if (count <= 0) {
            sent = searchNextGroup(device);
        } else {
            const QJsonObject body{{"msgType", "AI_getAddedFaces"},
                                   {"data", QJsonObject{{"MsgId", m_indexMsgId},
                                                        {"StartIndex", 0},
                                                        {"Count", qMin(count, kMostPersonsOfGroup)},
                                                        {"SimpleInfo", 1},
                                                        {"WithImage", 0},
                                                        {"WithFeature", 0}}}};
            sent = m_send(device, QStringLiteral("/API/AI/AddedFaces/GetByIndex"), body);
        }
    } else if (msgId == m_indexMsgId) {
        Lookup &lookup = m_lookups[device->m_id];
        for (const QJsonValue &v : data.value(QLatin1String("FaceInfo")).toArray())
            lookup.ids << v.toObject().value(QLatin1String("Id")).toVariant().toLongLong();
        sent = askNextPersons(device);
    } else if (msgId == m_byIdMsgId) {
        const QJsonObject wanted = m_lookups.value(device->m_id).person;
        for (const QJsonValue &v : data.value(QLatin1String("FaceInfo")).toArray()) {
            const QJsonObject person = v.toObject();
            if (isSamePerson(wanted, person)) {
                m_lookups.remove(device->m_id);
                sent = m_found(device, person.value(QLatin1String("Id")));
                break;
            }
        }
        if (m_lookups.contains(device->m_id))
            sent = askNextPersons(device);
    } else {
        return;
    }
    if (!sent) {
        m_lookups.remove(device->m_id);
        m_failed(device);
    }
}
