#pragma once
// The preset points of the steered channel, one row per preset: number,
// name, dwell time and whether the preset is set on the camera. Rows are
// kept as the JSON objects the device reports, so panels send them back
// unchanged.

#include <QAbstractTableModel>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <vector>

class presetCruiseModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Role of the "add" flag of a row.
    enum { AddedRole = Qt::UserRole + 1 };
    explicit presetCruiseModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void loadPresets(const QJsonArray &presets);
    QString presetName(int row) const;
    // Dwell time of a preset without a usable time of its own, in seconds.
    static int defaultPresetTime();
    int presetTime(int row) const;
    std::vector<QJsonObject> addedPresets() const { return m_addedRows; }
    void setPresetAdded(int row, bool added);
    bool isPresetAdded(int row) const;
    QJsonObject row(int r) const { return r >= 0 && r < int(m_rows.size()) ? m_rows[size_t(r)] : QJsonObject(); }

private:
    std::vector<QJsonObject> m_rows;
    std::vector<QJsonObject> m_addedRows;
    QStringList m_headers;
};

// The points of one trace (tour): preset number, scan speed and interval.
class presetTourModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum { ValueRole = Qt::UserRole + 1 };
    explicit presetTourModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setPoints(const QJsonArray &points);
    QJsonArray points() const { return m_points; }
    void removePoint(int row);
    int moveUp(int row);
    int moveDown(int row);

private:
    QStringList m_headers;
    QJsonArray m_points;
};
