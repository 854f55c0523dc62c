// A modify saved to further recorders ("Sync to Device"): each of them keeps
// the person under an id of its own, so the person is looked for there first,
// in the group of the person's name on the dialog's recorder (then in the
// chosen group), and changed where found; only a recorder that does not hold
// the person gets it added. Otherwise every edit would add one more copy.
#include "ydfaceconfigaddfacedialog.h"

#include "deviceiteminfo.h"
#include "ydapplytodevicemodel.h"
#include "ydcombobox.h"

#include <QJsonArray>

namespace {

const char kSearchMsgId[] = "FaceConfigAddFaceDialog_findPersonSearch_ZEZ";
const char kIndexMsgId[] = "FaceConfigAddFaceDialog_findPersonIndex_ZEZ";
const char kByIdMsgId[] = "FaceConfigAddFaceDialog_findPersonById_ZEZ";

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

bool YdFaceConfigAddFaceDialog::isLookupMsgId(const QString &msgId)
{
    return msgId == QLatin1String(kSearchMsgId) || msgId == QLatin1String(kIndexMsgId)
           || msgId == QLatin1String(kByIdMsgId);
}

bool YdFaceConfigAddFaceDialog::isSamePerson(const QJsonObject &person) const
{
    // The identity number names one person on every recorder; without one,
    // the same name and no number either.
    const QString code = text(m_curFaceInfo, "IdCode");
    if (!code.isEmpty())
        return text(person, "IdCode") == code;
    return text(person, "IdCode").isEmpty() && text(person, "Name") == text(m_curFaceInfo, "Name")
           && !text(person, "Name").isEmpty();
}

bool YdFaceConfigAddFaceDialog::startPersonLookup(DeviceIteminfo *device)
{
    PersonLookup lookup;
    const QString stored =
        m_pDev ? m_pDev->m_faceGroups.value(m_curFaceInfo.value(QLatin1String("GrpId")).toVariant().toLongLong())
                     .value(QLatin1String("Name"))
                     .toString()
               : QString();
    for (const QString &name : {stored, ui.m_pComboxGroup->currentText()}) {
        const qint64 group = groupOfName(device->m_faceGroups, name);
        if (group != -1 && !lookup.groups.contains(group))
            lookup.groups << group;
    }
    // Its row waits for the edit from now on; a failed lookup fails the edit.
    for (YdApplyToDeviceEntry *row : m_pDevModel->getSelectedList())
        if (row->online && row->device && row->device->m_id == device->m_id)
            row->result = QString::fromLatin1(kStatusEditing);
    repaintTable();
    m_lookups.insert(device->m_id, lookup);
    return searchNextGroup(device);
}

bool YdFaceConfigAddFaceDialog::searchNextGroup(DeviceIteminfo *device)
{
    auto it = m_lookups.find(device->m_id);
    if (it == m_lookups.end())
        return false;
    if (it->groups.isEmpty()) {
        // Not on this recorder: the person is added to it.
        m_lookups.erase(it);
        return saveTo(device, QJsonValue(QJsonValue::Undefined));
    }
    const qint64 group = it->groups.takeFirst();
    it->ids.clear();
    it->next = 0;
    const QJsonObject body{{"msgType", "AI_searchAddedFaces"},
                           {"data", QJsonObject{{"MsgId", kSearchMsgId},
                                                {"FaceInfo", QJsonArray{QJsonObject{{"GrpId", group}}}}}}};
    return send(device, QStringLiteral("/API/AI/AddedFaces/Search"), body);
}

bool YdFaceConfigAddFaceDialog::askNextPersons(DeviceIteminfo *device)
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
                           {"data", QJsonObject{{"MsgId", kByIdMsgId},
                                                {"FacesId", ids},
                                                {"SimpleInfo", 0},
                                                {"WithImage", 0},
                                                {"WithFeature", 0}}}};
    return send(device, QStringLiteral("/API/AI/AddedFaces/GetById"), body);
}

void YdFaceConfigAddFaceDialog::onLookupReply(const QString &msgId, const QJsonObject &data, DeviceIteminfo *device)
{
    if (!device || !m_lookups.contains(device->m_id))
        return;
    // What goes out next has to go out, or the row would wait for good.
    bool sent = true;
    if (msgId == QLatin1String(kSearchMsgId)) {
        const int count = data.value(QLatin1String("Count")).toInt();
        if (count <= 0) {
            sent = searchNextGroup(device);
        } else {
            const QJsonObject body{{"msgType", "AI_getAddedFaces"},
                                   {"data", QJsonObject{{"MsgId", kIndexMsgId},
                                                        {"StartIndex", 0},
                                                        {"Count", qMin(count, kMostPersonsOfGroup)},
                                                        {"SimpleInfo", 1},
                                                        {"WithImage", 0},
                                                        {"WithFeature", 0}}}};
            sent = send(device, QStringLiteral("/API/AI/AddedFaces/GetByIndex"), body);
        }
    } else if (msgId == QLatin1String(kIndexMsgId)) {
        PersonLookup &lookup = m_lookups[device->m_id];
        for (const QJsonValue &v : data.value(QLatin1String("FaceInfo")).toArray())
            lookup.ids << v.toObject().value(QLatin1String("Id")).toVariant().toLongLong();
        sent = askNextPersons(device);
    } else {
        for (const QJsonValue &v : data.value(QLatin1String("FaceInfo")).toArray()) {
            const QJsonObject person = v.toObject();
            if (isSamePerson(person)) {
                m_lookups.remove(device->m_id);
                sent = saveTo(device, person.value(QLatin1String("Id")));
                break;
            }
        }
        if (m_lookups.contains(device->m_id))
            sent = askNextPersons(device);
    }
    if (!sent) {
        m_lookups.remove(device->m_id);
        for (YdApplyToDeviceEntry *row : m_pDevModel->getSelectedList())
            if (row->device == device && row->result == QLatin1String(kStatusEditing))
                row->result = QString::fromLatin1(kStatusEditFailed);
        repaintTable();
    }
}
