#pragma once
// Reads the times of local record files back from the files themselves,
// through the player, on a worker of its own. At start-up it completes the
// index rows that a crash or a refused stop left without times (rows of
// every day table) and writes them back; in the playback windows it checks
// the times of a search's files against the searched interval without
// writing anything.

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

class IncompleteFiles;
class YdLocalRecordFileInfo;
class ydDiskWorkThreadWrap;

class repairRecFile : public QObject {
    Q_OBJECT
public:
    explicit repairRecFile(QObject *parent = nullptr);
    ~repairRecFile() override;

    // Collects the rows without times of every day table, then repairs them.
    void startStartupRepair();
    // Checks the times of `files` against [begin, end] on the worker and
    // emits sendRepairFishToUI; the caller keeps the list untouched until then.
    void repairFileTimes(QList<YdLocalRecordFileInfo *> *files, const QDateTime &begin, const QDateTime &end);
    // Stops the worker, waiting for a job under way.
    void stopWorker();
    bool workerRunning() const;

    // Reads the begin and end of a file of the maker's format; false when
    // the player cannot read both.
    static bool readFileTimes(const QString &path, QDateTime *begin, QDateTime *end);
    // The numbered parts the player went on in once `path` was full
    // ("name_1.rf", "name_2.rf", ...), in order, as far as they exist.
    static QStringList recordingParts(const QString &path);

signals:
    void repairFishSig();
    void repairNullFsFishSig();
    void sendRepairFishToUI();
    void repairNullFsCount(int count);
    void repairCurNullFsNumber(int number);

public slots:
    void repairFishSlot();
    void repairNullFsFishSlot();

protected:
    void customEvent(QEvent *event) override;

private:
    void startWorker();
    void repairNullFsJob();
    static void repairFilesJob(QList<YdLocalRecordFileInfo *> *files, const QDateTime &begin, const QDateTime &end);

    QStringList m_tableNames; // the day table of each record of m_repairList
    QList<YdLocalRecordFileInfo *> m_repairList;
    ydDiskWorkThreadWrap *m_worker = nullptr;
    // The collect under way on the database thread, shared with its job.
    std::shared_ptr<IncompleteFiles> m_collect;
};
