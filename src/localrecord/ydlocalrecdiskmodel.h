#pragma once
// The places local recordings may go to, and the table that shows them: one
// record per usable mounted filesystem (its "localRecordFile/" folder), an
// optional folder of the operator's choice, and two hidden watches of the
// picture and video folders. The first ticked row is the current disk, the
// other ticked rows stand by. The disk job reads and changes the same records
// under diskListMutex. The list is saved in the user ini as the array
// "LocalRecordSaveMng".

#include <QAbstractTableModel>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

// The process-wide lock of the disk records; taken before the record lock of
// the recorder, never after it.
extern QMutex diskListMutex;

// One disk record.
struct SavePathInfo {
    enum Status : int { Unused = 0, Standby = 1, Current = 2, FolderWatch = 3 };
    QString path;             // "<mount point>/localRecordFile/", a chosen folder, or a folder setting
    quint64 totalSizeMB = 0;  // 0 when not measured
    quint64 freeSizeMB = 0;
    qint64 reservedSize = 0;  // MiB that stay free; full when freeSizeMB is not above it
    QString retainSize;       // the reserve in GiB, three decimals
    bool isSystemDrive = false;
    int status = Unused;
    int hasSpace = 0;         // 1 when freeSizeMB is above reservedSize
    bool custom = false;      // a chosen folder: no drive checks, sizes 0
    QString mountRoot;        // the disk's mount point with a final "/"; empty for custom and watches
    bool offline = false;     // the disk's filesystem is not mounted now
};

// One editable table row, applied by SaveDiskChangeState.
struct SavePathRow {
    QString path;
    quint64 totalSizeMB = 0;
    quint64 freeSizeMB = 0;
    qint64 reservedSize = 0;
    int inUse = 0;        // 1 for the current disk's row
    int checkState = 0;   // 0 or 2
    bool isSystemDrive = false;
    QString retainSize;
    bool custom = false;
    bool offline = false;  // its filesystem is not mounted: the status column says so
};

class ydLocalRecDiskModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum : int { ColumnCount = 8 };
    // Reserve of a new disk and of a saved entry without one (MiB).
    static constexpr qint64 kDefaultReserveMB = 3072;
    // Filesystems smaller than this are no recording disks (MiB).
    static constexpr quint64 kMinDiskMB = 100;
    // Most entries read from the saved list.
    static constexpr int kMaxSavedEntries = 64;

    // Made on first use (GUI thread), never deleted.
    static ydLocalRecDiskModel *instance();
    // A model of its own (tests); the same loading as the instance.
    explicit ydLocalRecDiskModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Callers hold diskListMutex.
    QList<SavePathInfo> &records() { return m_records; }
    QList<SavePathRow> &rows() { return m_rows; }
    QString currentPath() const { return m_currentPath; }
    bool recordingActive = false;
    // Entries of the saved list that could not be read at the load: left
    // out (no usable path or mount point, or beyond the most read) or with
    // a status or reserve put back to its default.
    int damagedSavedEntries() const { return m_damagedSaved; }

    void refreshHeaderCheckState();
    // Marks the rows of the current record (caller holds diskListMutex).
    void syncCurrentDiskFlags();
    void refreshView();
    // Saves the rows' choices as the records (caller holds diskListMutex);
    // false when refused because the current disk would change while
    // recording.
    bool applyRows();
    // Replaces the two folder watches from the folder settings (caller holds
    // diskListMutex).
    void reloadFolderWatches();

signals:
    void checkStateToHeaderView(int state);
    void UpdataFreesize();
    void SendRecordStatus(bool bisrecording);
    void CheckPathModify();

public slots:
    void onCheckStateChange(int state);
    void SaveDiskChangeState();
    void UpdataDiskFreesize();
    void updateDiskSizeRsp();

private:
    void loadDisks();
    void readSavedDisks();
    void buildRows();
    void writeSavedDisks();

    QList<SavePathInfo> m_records;
    QList<SavePathRow> m_rows;
    QStringList m_headers;
    QString m_currentPath;
    int m_damagedSaved = 0;
};
