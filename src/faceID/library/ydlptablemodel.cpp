#include "ydlptablemodel.h"

#include "checkedtable.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "platecsv.h"

#include <QFile>
#include <QJsonObject>

namespace {
constexpr int kLpTableCentred = Qt::AlignHCenter | Qt::AlignVCenter;
constexpr int kTextStatus = 265;
constexpr int kTextEdit = 919;
// The titles of the plate fields, plate number to remark.
const int kFieldTexts[] = {2020, 796, 2234, 2235, 2228, 1342, 947, 2236, 948, 1234, 950};
// A CSV file larger than this is no plate list.
constexpr qint64 kMaxCsvBytes = 64 * 1024 * 1024;
} // namespace

YdLPTableModel::YdLPTableModel(DeviceIteminfo *device, int mode, QObject *parent)
    : QAbstractTableModel(parent), m_mode(mode), m_device(device)
{
    m_headers << QString();
    if (m_mode != DeviceList)
        m_headers << languageText(kTextStatus);
    m_headers << languageText(kTextEdit);
    for (int text : kFieldTexts)
        m_headers << languageText(text);
}

YdLPTableModel::~YdLPTableModel()
{
    if (m_mode == DeviceList)
        qDeleteAll(m_rows);
    else
        qDeleteAll(m_all);
}

void YdLPTableModel::clearRows()
{
    beginResetModel();
    ++m_rowsVersion;
    m_marked.clear();
    if (m_mode == DeviceList) {
        qDeleteAll(m_rows);
    } else {
        qDeleteAll(m_all);
        m_all.clear();
    }
    m_rows.clear();
    endResetModel();
    updateHeaderCheckState();
}

void YdLPTableModel::setPlateInfoList(const QJsonArray &plates)
{
    beginResetModel();
    ++m_rowsVersion;
    m_marked.clear();
    qDeleteAll(m_rows);
    m_rows.clear();
    for (const QJsonValue &v : plates) {
        auto *r = new PlateRecord(lpInfoFromJson(v.toObject()));
        r->device = m_device.data();
        m_rows << r;
    }
    endResetModel();
    updateHeaderCheckState();
}

bool YdLPTableModel::loadCsvFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxCsvBytes)
        return false;
    const platecsv::ReadResult read = platecsv::parse(file.readAll());
    m_badLines = read.badLines;
    for (const PlateRecord &p : read.records) {
        auto *r = new PlateRecord(p);
        r->device = m_device.data();
        m_all << r;
    }
    setCurPage(1);
    return true;
}

void YdLPTableModel::loadPlateNumbers(const QStringList &numbers)
{
    for (const QString &n : numbers) {
        auto *r = new PlateRecord;
        r->Id = n;
        r->device = m_device.data();
        m_all << r;
    }
    setCurPage(1);
}

void YdLPTableModel::setCurPage(int page)
{
    if (m_mode == DeviceList)
        return;
    m_page = qMax(1, page);
    beginResetModel();
    ++m_rowsVersion;
    m_rows = m_all.mid((m_page - 1) * kPageSize, kPageSize);
    endResetModel();
    updateHeaderCheckState();
}

PlateRecord *YdLPTableModel::getPlateInfo(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : nullptr;
}

QJsonArray YdLPTableModel::getCheckedIds() const
{
    QJsonArray out;
    for (const PlateRecord *r : m_rows)
        if (r->checkState == 2)
            out.append(QJsonObject{{QStringLiteral("Id"), r->Id}});
    return out;
}

QList<PlateRecord *> YdLPTableModel::getCheckedPlates()
{
    QList<PlateRecord *> out;
    for (PlateRecord *r : qAsConst(m_rows))
        if (r->checkState == 2)
            out << r;
    setMarkedRows(out);
    return out;
}

void YdLPTableModel::setMarkedRows(const QList<PlateRecord *> &rows)
{
    m_marked = rows;
    for (PlateRecord *r : rows) {
        r->importStatus = Importing;
        statusChanged(r);
    }
}

void YdLPTableModel::statusChanged(const PlateRecord *record)
{
    const int row = m_rows.indexOf(const_cast<PlateRecord *>(record));
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1), {ImportStatusRole});
}

int YdLPTableModel::setImportResults(const QJsonArray &codes)
{
    int imported = 0;
    for (int i = 0; i < m_marked.size() && i < codes.size(); ++i) {
        const QJsonValue c = codes.at(i);
        const bool ok = c.isDouble() && c.toDouble() == 0;
        m_marked.at(i)->importStatus = ok ? Imported : ImportFailed;
        imported += ok ? 1 : 0;
        statusChanged(m_marked.at(i));
    }
    return imported;
}

void YdLPTableModel::deleteCheckedPlates()
{
    if (m_mode == DeviceList)
        return;
    QList<PlateRecord *> gone;
    for (PlateRecord *r : qAsConst(m_rows))
        if (r->checkState == 2)
            gone << r;
    if (gone.isEmpty())
        return;
    beginResetModel();
    ++m_rowsVersion;
    for (PlateRecord *r : qAsConst(gone)) {
        m_all.removeOne(r);
        m_rows.removeOne(r);
        // A later import reply must not write into a freed record.
        m_marked.removeOne(r);
    }
    endResetModel();
    emit RefreshTableList(m_all.size());
    qDeleteAll(gone);
}

void YdLPTableModel::updateHeaderCheckState()
{
    int checked = 0;
    for (const PlateRecord *r : qAsConst(m_rows))
        checked += r->checkState == 2 ? 1 : 0;
    emit checkStateToHeaderView(checkedtable::headerState(checked, m_rows.size()));
}

void YdLPTableModel::onCheckStateChange(int state)
{
    for (PlateRecord *r : qAsConst(m_rows))
        r->checkState = state == 2 ? 2 : 0;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows.size() - 1, 0), {Qt::CheckStateRole});
    updateHeaderCheckState();
}

int YdLPTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int YdLPTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant YdLPTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const PlateRecord *r = m_rows.at(index.row());
    if (role == Qt::TextAlignmentRole)
        return kLpTableCentred;
    if (role == Qt::CheckStateRole)
        return index.column() == 0 ? QVariant(r->checkState) : QVariant();
    if (role == ImportStatusRole)
        return m_mode == DeviceList ? QVariant() : QVariant(r->importStatus);
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column() - firstFieldColumn()) {
    case 0: return r->Id;
    case 1: return plateColorWord(r->PlateColor);
    case 2: return r->CarBrand;
    case 3: return r->CarType;
    case 4: return r->Owner;
    case 5: return plateSexWord(r->Sex);
    case 6: return r->IdCode;
    case 7: return r->Phone;
    case 8: return r->Domicile;
    case 9: return r->Job;
    case 10: return r->Remark;
    default: return QVariant();
    }
}

bool YdLPTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !value.isValid() || !index.isValid() || index.row() >= m_rows.size())
        return false;
    m_rows.at(index.row())->checkState = value.toInt();
    emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(0), {Qt::CheckStateRole});
    updateHeaderCheckState();
    return true;
}

QVariant YdLPTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QVariant();
}

Qt::ItemFlags YdLPTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 0)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}
