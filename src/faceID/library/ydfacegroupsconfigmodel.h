#pragma once
// The group table of the recognition library page: the face groups or the
// plate groups of one device, one row per group in ascending "Id", each row
// an owned copy of the group's JSON object. Column 0 the policy square,
// 1 the name, 2 the delete button, 3 the edit button, 4 the on/off switch;
// the group delegate draws them from the roles below.

#include <QAbstractTableModel>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QStringList>

class YdAlarmConfigBtn;

class YdFaceGroupsConfigModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        GroupPolicyRole = Qt::UserRole + 1024,     // 1280 "Policy"
        GroupCanDelRole = Qt::UserRole + 1025,     // 1281 "CanDel"
        GroupEditPolicyRole = Qt::UserRole + 1026, // 1282 "Policy", for the edit button
        GroupEnabledRole = Qt::UserRole + 1027,    // 1283 "Enabled"
        GroupIdRole = Qt::UserRole + 1028,         // 1284 "Id"
    };
    enum Column { PolicyColumn, NameColumn, DeleteColumn, EditColumn, EnabledColumn };
    // Groups of a save request at a time (the chunked plate group save).
    static constexpr int kPageSize = 5;

    explicit YdFaceGroupsConfigModel(QObject *parent = nullptr);
    ~YdFaceGroupsConfigModel() override;

    // Appends a copy of every record, in row order.
    void getAllGroups(QJsonArray &out) const;
    // Appends copies of rows start to start + 4 (fewer at the end).
    void getGroupsPage(QJsonArray &out, int start) const;
    // Stores a copy under its "Id": a new row at the end of the Id order, or
    // the place of the record already held under that Id.
    void addGroup(const QJsonObject &group);
    void removeGroup(int id);
    void setGroups(const QMap<qint64, QJsonObject> &groups);
    void clearData();
    // The record of a row (an empty object past the end).
    QJsonObject groupAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

public slots:
    // A row's switch changed: its group's "Enabled" follows, silently (the
    // switch already shows the state).
    void setdataChange(YdAlarmConfigBtn *btn);

private:
    QJsonObject *recordAt(int row) const;

    QStringList m_headers;
    QMap<int, QJsonObject *> m_groups; // owned, by "Id"
};
