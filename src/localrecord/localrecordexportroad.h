#pragma once
// The local-file road of an accepted export: each entry (destination path ->
// record file) is copied when the destination is of our own record format,
// or converted to MP4 or AVI by the player; one at a time, in the map's
// order. Failures are counted and reported with the end of the queue.

#include "widget_localplayback_downloadrecord_file.h"

#include <QObject>
#include <QQueue>

class LocalRecordExportRoad : public QObject, public LocalRecordExportIntake {
    Q_OBJECT
public:
    explicit LocalRecordExportRoad(QObject *parent = nullptr);
    ~LocalRecordExportRoad() override;

    // Queues one job per entry; the record's path is read now, so the
    // caller's list may go after this returns.
    void addLocalRecordFiles(ydChannelData *channel, const QMap<QString, YdLocalRecordFileInfo *> &map) override;
    int pending() const { return m_queue.size() + (m_running ? 1 : 0); }

signals:
    void fileExported(const QString &destination, bool ok);
    // The queue ran empty; `failures` counts the entries that failed since
    // the last end.
    void finished(int failures);

protected:
    void customEvent(QEvent *event) override;

private:
    struct Job {
        QString source, destination;
    };
    void next();
    void done(bool ok);
    static void progress(const char *json, void *user);

    QQueue<Job> m_queue;
    Job m_current;
    bool m_running = false;
    void *m_conversion = nullptr;
    int m_failures = 0;
};
