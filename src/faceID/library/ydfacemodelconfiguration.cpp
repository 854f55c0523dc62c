#include "ydfacemodelconfiguration.h"

#include "language_text.h"

#include <memory>

namespace {
constexpr int kModelConfigCentred = Qt::AlignHCenter | Qt::AlignVCenter;
} // namespace

YdFaceModelConfiguration::YdFaceModelConfiguration(QObject *parent) : QAbstractTableModel(parent)
{
    for (int text : {1400, 918, 1401, 1402})
        m_headers << languageText(text);
}

YdFaceModelConfiguration::~YdFaceModelConfiguration()
{
    qDeleteAll(m_rows);
}

YdFaceModelConfiguration *YdFaceModelConfiguration::programTable()
{
    static std::unique_ptr<YdFaceModelConfiguration> table(new YdFaceModelConfiguration);
    return table.get();
}

void YdFaceModelConfiguration::setModelList(const QList<ModelConfigRow *> &rows)
{
    beginResetModel();
    // A row given again stays alive: only the rows left out are freed.
    for (ModelConfigRow *r : qAsConst(m_rows))
        if (!rows.contains(r))
            delete r;
    m_rows = rows;
    endResetModel();
}

QModelIndex YdFaceModelConfiguration::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= m_rows.size() || column < 0 || column >= m_headers.size())
        return QModelIndex();
    return createIndex(row, column, m_rows.at(row));
}

int YdFaceModelConfiguration::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int YdFaceModelConfiguration::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant YdFaceModelConfiguration::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return kModelConfigCentred;
    const ModelConfigRow *r = m_rows.at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case ChannelColumn: return r->channel;
        case RecognitionColumn: return r->face_recognition;
        case DetectionColumn: return r->face_detection;
        default: return QVariant();
        }
    }
    if (role == ModelEnableRole && index.column() == EnableColumn)
        return r->enable_face_recognition;
    return QVariant();
}

bool YdFaceModelConfiguration::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_rows.size() || role != ModelEnableRole)
        return false;
    m_rows.at(index.row())->enable_face_recognition = value.toBool();
    emit dataChanged(index, index);
    return true;
}

QVariant YdFaceModelConfiguration::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    if (role == Qt::TextAlignmentRole)
        return kModelConfigCentred;
    return QVariant();
}
