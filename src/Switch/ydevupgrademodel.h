#pragma once
// The table of the devices on a switch's ports that the upgrade dialog can
// upgrade: one row per sub-device session, which the model owns. A row
// shows the session's identity, its port (which the operator may edit) and
// its progress; column 0 is the tick box that picks the rows to upgrade.
#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

class YdSubDevInfo;

class YdDevUpgradeModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { CheckColumn, SwitchPortColumn, NameColumn, AddressColumn, KindColumn, VersionColumn, PortColumn,
                  StatusColumn, ColumnCount };
    // The progress of an upgrading row, drawn as a bar by the delegate.
    static constexpr int ProgressRole = Qt::UserRole + 2;

    explicit YdDevUpgradeModel(QObject *parent = nullptr);
    ~YdDevUpgradeModel() override;

    // Takes the sessions (in table order) and deletes the previous ones.
    void setSessions(const QList<YdSubDevInfo *> &sessions);
    const QList<YdSubDevInfo *> &sessions() const { return m_sessions; }
    QList<YdSubDevInfo *> checkedSessions() const;
    // 0 none ticked (also for no rows), 2 all, 1 some.
    int headerState() const;
    // Whether some session is logging in or upgrading: closing would stop it.
    bool upgradeUnderWay() const;

    static QString kindText(qint64 kind);
    static QString statusText(int status);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void checkStateToHeaderView(int state);

public slots:
    void onCheckStateChange(int State);
    void updateUpgradeModel();

private:
    QList<YdSubDevInfo *> m_sessions;
    QStringList m_headers;
};
