#pragma once
// The persons enrolled on one recorder (its face library), as the personnel
// page shows them and the data page searches with them. Loading a list also
// brings the local personnel table in step with the recorder and gives every
// person its make-up records.

#include "ydpersondata.h"

#include <QAbstractTableModel>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QStringList>

class DeviceIteminfo;

class YdPersonManagementModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using PersonMap = QMap<int, YdPersonData *>;
    enum Column {
        CheckColumn = 0,
        NumberColumn,
        NameColumn,
        GroupColumn,
        SexColumn,
        AgeColumn,
        IdCodeColumn,
        PhoneColumn,
        OperationColumn,
        ColumnCount
    };

    explicit YdPersonManagementModel(QObject *parent = nullptr);
    ~YdPersonManagementModel() override;

    // The program's one person model (owned by the application object).
    static YdPersonManagementModel *instance();

    // The recorder whose persons the pages work with (its face groups name
    // the group column); not owned.
    void setDevice(DeviceIteminfo *device);
    DeviceIteminfo *device() const;

    void setPersonList(const QList<QJsonObject> &faces, quint64 deviceId);
    void clearData();
    YdPersonData *findPerson(int faceId) const { return m_byFaceId.value(faceId); }
    YdPersonData *personAt(int row) const { return m_rows.value(row); }
    QJsonObject faceJson(int faceId) const { return m_faceRecords.value(faceId); }
    QList<YdPersonData *> checkedPersons() const;
    PersonMap personsByName(const QString &text) const;
    const QList<YdPersonData *> &rows() const { return m_rows; }
    // Reads the person's make-up records again from the personnel table:
    // they change there (the corrections dialog) without the list being
    // loaded again.
    static void reloadFillChecks(YdPersonData *person);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void checkstatetoheadview(int state);
    void SaveFaceInfoFinished();

public slots:
    void oncheckstatechange(int state);

protected:
    void customEvent(QEvent *e) override;

private:
    void deletePersons();
    void synchronise(PersonMap *stored);
    int headerState() const;

    QStringList m_headers;
    QList<YdPersonData *> m_rows;
    PersonMap m_byFaceId;
    PersonMap m_storedByFaceId;
    QMap<int, QJsonObject> m_faceRecords;
    QPointer<DeviceIteminfo> m_device;
    // The maps of the loads handed to the database thread, oldest first.
    // Each belongs to that thread until its completion event arrived; only
    // the newest load's answer is used, older ones are dropped on arrival.
    QList<PersonMap *> m_pendingLoads;
    // A clearData after the last setPersonList: the pending loads were for a
    // list that is gone, so their answers must not sync the table with none.
    bool m_listCleared = false;
};

// The make-up records of one person in the make-up dialog; the dialog owns
// the records.
class YdPersonFillCheckModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        CheckColumn = 0,
        NumberColumn,
        EditColumn,
        MainTypeColumn,
        SubTypeColumn,
        StartColumn,
        EndColumn,
        RemarkColumn,
        ColumnCount
    };

    explicit YdPersonFillCheckModel(QObject *parent = nullptr);

    void setDataList(const QList<YdFillCheckInfo *> &records);
    QList<YdFillCheckInfo *> checkedRecords() const;
    const QList<YdFillCheckInfo *> &records() const { return m_rows; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void checkstatetoheadview(int state);

public slots:
    void oncheckstatechange(int state);

private:
    QStringList m_headers;
    QList<YdFillCheckInfo *> m_rows;
};
