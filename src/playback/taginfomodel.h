#pragma once
// The table of record tags a recorder reported: name, channel, date and time
// of each tag and three buttons per row (play, rename, delete) whose hover
// and pressed states live here for the tag delegate. The Tag tab keeps one
// model; a rename or delete reply finds its row by the tag's index in the
// search reply, never by row number, since rows move up after a removal.

#include "ydtagdelegate.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

struct TagRecord {
    QString Tag_name;
    QString channel; // as the recorder reported it; sent back on rename and delete
    QString Tag_date; // "MM/dd/yyyy"
    QString Tag_time; // "hh:mm:ss"
    qint32 label_id = 0;
    qint32 record_id = 0;
    qint32 chNum = 0;     // channel index, from 0
    quint64 deviceKey = 0; // the device under which the tree keeps the channels
    qint32 tagIndex = 0;  // position in the search reply: the tag's identity
    qint32 playState = -1, renameState = -1, deleteState = -1; // -1 normal, 0 hovered, 1 pressed
};

class tagInfoModel : public QAbstractTableModel, public YdTagButtonStates {
    Q_OBJECT
public:
    enum { NumberColumn, NameColumn, ChannelColumn, DateColumn, TimeColumn, PlayColumn, RenameColumn, DeleteColumn };

    explicit tagInfoModel(QObject *parent = nullptr);

    void setTags(const QList<TagRecord> &tags);
    TagRecord tagAt(int row) const;
    void renameTag(int tagIndex, const QString &name);
    void removeTag(int tagIndex);
    // The row of the first tag with that index, -1 when none.
    int rowOfTag(int tagIndex) const;

    // Button states (YdTagButtonStates): hover and press.
    void clearButtonStates() override;
    void setHoverState(const QModelIndex &cell, int state);
    void setPressState(const QModelIndex &cell, int state);
    void setButtonState(const QModelIndex &index, int state) override { setHoverState(index, state); }
    void switchButtonState(const QModelIndex &index, int state) override { setPressState(index, state); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    qint32 *stateOf(const QModelIndex &cell);

    QStringList m_headers;
    QList<TagRecord> m_tags;
};
