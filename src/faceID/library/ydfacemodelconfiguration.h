#pragma once
// The AI model table: one row per channel of the chosen recorder with its
// face recognition and face detection models and the switch that runs face
// recognition on it. One table serves the whole program; the recognition
// library page gives it its rows and writes the switches into them.

#include "facegroups.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

class YdFaceModelConfiguration : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int ModelEnableRole = Qt::UserRole + 1; // 257
    enum Column { ChannelColumn, RecognitionColumn, DetectionColumn, EnableColumn };

    explicit YdFaceModelConfiguration(QObject *parent = nullptr);
    ~YdFaceModelConfiguration() override;

    // The program's table, made on first use (no parent) and gone at exit.
    static YdFaceModelConfiguration *programTable();

    // Frees the rows held, then takes `rows` (now the table's) in one reset.
    void setModelList(const QList<ModelConfigRow *> &rows);
    const QList<ModelConfigRow *> &rows() const { return m_rows; }

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList m_headers;
    QList<ModelConfigRow *> m_rows; // owned
};
