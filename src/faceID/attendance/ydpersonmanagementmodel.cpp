#include "ydpersonmanagementmodel.h"

#include "checkedtable.h"
#include "databasewrap.h"
#include "dbevents.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "settingreaders.h"
#include "ydpersonelfillchecktable.h"
#include "ydpersonnelmanagementtable.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

int intOf(const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)).toVariant().toInt(); }
QString textOf(const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)).toString(); }

} // namespace

// ------------------------------------------------------------ person model

YdPersonManagementModel::YdPersonManagementModel(QObject *parent) : QAbstractTableModel(parent)
{
    m_headers << QCoreApplication::translate("YdPersonManagementModel", " ");
    for (int id : {154, 717, 2358, 941, 942, 947, 946, 760})
        m_headers << languageText(id);
}

YdPersonManagementModel::~YdPersonManagementModel()
{
    if (!m_pendingLoads.isEmpty()) {
        // The loads still write into their maps: let the database thread
        // finish them first (their events die with this object).
        yddb::baseDb()->sendSql([](ydDataBase *) {});
        for (PersonMap *m : m_pendingLoads) {
            qDeleteAll(*m);
            delete m;
        }
    }
    qDeleteAll(m_storedByFaceId);
}

YdPersonManagementModel *YdPersonManagementModel::instance()
{
    static QPointer<YdPersonManagementModel> model;
    if (!model)
        model = new YdPersonManagementModel(QCoreApplication::instance());
    return model;
}

void YdPersonManagementModel::setDevice(DeviceIteminfo *device) { m_device = device; }

DeviceIteminfo *YdPersonManagementModel::device() const { return m_device; }

void YdPersonManagementModel::deletePersons()
{
    qDeleteAll(m_rows);
    m_rows.clear();
    m_byFaceId.clear();
    m_faceRecords.clear();
}

void YdPersonManagementModel::clearData()
{
    beginResetModel();
    deletePersons();
    endResetModel();
    m_listCleared = true;
}

void YdPersonManagementModel::setPersonList(const QList<QJsonObject> &faces, quint64 deviceId)
{
    beginResetModel();
    deletePersons();
    for (const QJsonObject &f : faces) {
        auto *p = new YdPersonData(this);
        p->age = intOf(f, "Age");
        p->sex = intOf(f, "Sex");
        p->phone = textOf(f, "Phone");
        p->idCode = textOf(f, "IdCode");
        p->feature = textOf(f, "Feature");
        p->faceName = textOf(f, "Name");
        p->grpId = intOf(f, "GrpId");
        p->ftVersion = intOf(f, "FtVersion");
        p->faceId = intOf(f, "Id");
        p->country = textOf(f, "Country");
        p->nation = textOf(f, "Nation");
        p->job = textOf(f, "Job");
        p->domicile = textOf(f, "Domicile");
        p->nativePlace = textOf(f, "NativePlace");
        p->email = textOf(f, "Email");
        p->remark = textOf(f, "Remark");
        p->deviceId = int(deviceId);
        m_rows.append(p);
        m_byFaceId.insert(p->faceId, p); // a later record of the same face replaces the entry
        m_faceRecords.insert(p->faceId, f);
    }
    endResetModel();

    qDeleteAll(m_storedByFaceId);
    m_storedByFaceId.clear();
    auto *load = new PersonMap;
    m_pendingLoads.append(load);
    m_listCleared = false;
    YdPersonnelManagementTable().loadPersonnel(load, this, deviceId);
}

void YdPersonManagementModel::customEvent(QEvent *e)
{
    // The personnel load answers with the number of the channel load.
    if (int(e->type()) != DbEventType::GroupChannels || m_pendingLoads.isEmpty())
        return;
    auto *event = static_cast<QDataBaseEvent *>(e);
    if (event->status() != DbStatus::Loaded)
        return;
    // Loads answer in the order they were handed over.
    PersonMap *load = m_pendingLoads.takeFirst();
    const bool newest = m_pendingLoads.isEmpty();
    if (!newest || !event->ok() || m_listCleared) {
        qDeleteAll(*load);
        delete load;
        return;
    }
    synchronise(load);
    delete load;
}

void YdPersonManagementModel::synchronise(PersonMap *stored)
{
    m_storedByFaceId = *stored;
    QList<YdPersonData *> inserts, updates, deletes;
    for (auto it = m_storedByFaceId.cbegin(); it != m_storedByFaceId.cend(); ++it) {
        if (YdPersonData *p = m_byFaceId.value(it.key())) {
            p->id = it.value()->id;
            updates.append(p);
        } else {
            deletes.append(it.value());
        }
    }
    for (YdPersonData *p : qAsConst(m_byFaceId))
        if (!m_storedByFaceId.contains(p->faceId))
            inserts.append(p);

    beginResetModel();
    if (!YdPersonnelManagementTable().updataPerSonnelInfo(inserts, updates, deletes)) {
        deletePersons();
    } else {
        for (const YdPersonData *p : inserts + updates)
            if (p->id == 0)
                qDebug() << "person without a stored row, face id" << p->faceId;
    }
    for (YdPersonData *p : qAsConst(m_byFaceId))
        reloadFillChecks(p);
    endResetModel();
    emit checkstatetoheadview(headerState());
    emit SaveFaceInfoFinished();
}

void YdPersonManagementModel::reloadFillChecks(YdPersonData *person)
{
    if (!person)
        return;
    qDeleteAll(person->fillChecks);
    person->fillChecks.clear();
    if (person->id != 0) // entries of row id 0 belong to nobody
        ydPersonelFillCheckTable().getFillChecks(&person->fillChecks, person->id);
}

QList<YdPersonData *> YdPersonManagementModel::checkedPersons() const
{
    QList<YdPersonData *> out;
    for (YdPersonData *p : m_rows)
        if (p->checkState == Qt::Checked)
            out.append(p);
    return out;
}

YdPersonManagementModel::PersonMap YdPersonManagementModel::personsByName(const QString &text) const
{
    PersonMap out;
    for (auto it = m_byFaceId.cbegin(); it != m_byFaceId.cend(); ++it)
        if (it.value()->faceName.contains(text, Qt::CaseInsensitive))
            out.insert(it.key(), it.value());
    return out;
}

int YdPersonManagementModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows.size(); }

int YdPersonManagementModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant YdPersonManagementModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    const YdPersonData *p = m_rows.at(index.row());
    if (role == Qt::CheckStateRole)
        return index.column() == CheckColumn ? QVariant(p->checkState) : QVariant();
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case NumberColumn: return index.row() + 1;
    case NameColumn: return p->faceName;
    case GroupColumn:
        return m_device ? m_device->m_faceGroups.value(p->grpId).value(QLatin1String("Name")).toString() : QString();
    case SexColumn: return languageText(p->sex != 0 ? 927 : 926);
    case AgeColumn: return uint(p->age);
    case IdCodeColumn: return p->idCode;
    case PhoneColumn: return p->phone;
    default: return QVariant();
    }
}

int YdPersonManagementModel::headerState() const { return checkedtable::headerStateOf(m_rows); }

bool YdPersonManagementModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !value.isValid() || !index.isValid() || index.row() >= m_rows.size())
        return false;
    m_rows.at(index.row())->checkState = value.toInt();
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit checkstatetoheadview(headerState());
    return true;
}

void YdPersonManagementModel::oncheckstatechange(int state)
{
    beginResetModel();
    for (YdPersonData *p : m_rows)
        p->checkState = state;
    endResetModel();
}

QVariant YdPersonManagementModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return checkedtable::headerData(m_headers, section, orientation, role);
}

Qt::ItemFlags YdPersonManagementModel::flags(const QModelIndex &index) const
{
    return checkedtable::flags(index, CheckColumn);
}

// --------------------------------------------------------- make-up model

YdPersonFillCheckModel::YdPersonFillCheckModel(QObject *parent) : QAbstractTableModel(parent)
{
    m_headers << QCoreApplication::translate("YdPersonFillCheckModel", " ");
    for (int id : {154, 919, 1638, 1639, 264, 77, 950})
        m_headers << languageText(id);
}

void YdPersonFillCheckModel::setDataList(const QList<YdFillCheckInfo *> &records)
{
    beginResetModel();
    m_rows = records;
    endResetModel();
}

QList<YdFillCheckInfo *> YdPersonFillCheckModel::checkedRecords() const
{
    QList<YdFillCheckInfo *> out;
    for (YdFillCheckInfo *r : m_rows)
        if (r->checked == Qt::Checked)
            out.append(r);
    return out;
}

int YdPersonFillCheckModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows.size(); }

int YdPersonFillCheckModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant YdPersonFillCheckModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    const YdFillCheckInfo *r = m_rows.at(index.row());
    if (role == Qt::CheckStateRole)
        return index.column() == CheckColumn ? QVariant(r->checked) : QVariant();
    if (role != Qt::DisplayRole)
        return QVariant();
    const QString timeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    switch (index.column()) {
    case NumberColumn: return index.row() + 1;
    case MainTypeColumn: return r->mainType;
    case SubTypeColumn: return r->subType;
    case StartColumn: return localizedDateText(r->startTime, timeFormat);
    case EndColumn: return localizedDateText(r->endTime, timeFormat);
    case RemarkColumn: return r->remark;
    default: return QVariant();
    }
}

bool YdPersonFillCheckModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !value.isValid() || !index.isValid() || index.row() >= m_rows.size())
        return false;
    m_rows.at(index.row())->checked = value.toInt();
    emit dataChanged(index, index, {Qt::CheckStateRole});
    int checked = 0;
    for (const YdFillCheckInfo *r : m_rows)
        checked += r->checked == Qt::Checked ? 1 : 0;
    emit checkstatetoheadview(checkedtable::headerState(checked, m_rows.size()));
    return true;
}

void YdPersonFillCheckModel::oncheckstatechange(int state)
{
    beginResetModel();
    for (YdFillCheckInfo *r : m_rows)
        r->checked = state;
    endResetModel();
}

QVariant YdPersonFillCheckModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return checkedtable::headerData(m_headers, section, orientation, role);
}

Qt::ItemFlags YdPersonFillCheckModel::flags(const QModelIndex &index) const
{
    return checkedtable::flags(index, CheckColumn);
}
