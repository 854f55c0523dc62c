#pragma once
// The GUI-thread side of local file searches, deletions and copies: it owns
// a worker thread with a FileCopyWorker, shows the busy indicator while a
// search, copy or conversion runs (with a 30 s guard), converts a recording
// saved under another extension through the channel's device, and turns
// each job's completion into the page's signal and its toast.

#include "ydfilesearch.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QPoint>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>

class FileCopyWorker;
class ydItemData;

// Starts and stops a file conversion on the device of a channel.
class FileConverter {
public:
    using Progress = void (*)(const char *json, void *user);
    virtual ~FileConverter() = default;
    // A handle, or null when there is no channel or device or the device
    // refused. Progress texts come on another thread with `user`.
    virtual void *start(quint64 channelId, const QByteArray &json, Progress progress, void *user) = 0;
    virtual void stop(void *handle) = 0;
};

class FileManagementWork : public QObject {
    Q_OBJECT
public:
    explicit FileManagementWork(QObject *parent = nullptr);
    ~FileManagementWork() override;

    void setBusyPoint(QPoint point) { busyPoint = point; }
    void setDeletedMode(bool on) { deletedMode = on; }
    // The tree item of the video search tab, whose children are looked up
    // for a converted file's channel (not owned; null once the tree deletes it).
    void setConversionGroup(ydItemData *group);
    // Tests and other device roads put their own converter in; null puts the
    // device one back.
    void setConverter(std::unique_ptr<FileConverter> converter);
    // The question asked before a deletion; the default is the yes/no box.
    void setConfirm(std::function<bool(const QString &)> confirm) { m_confirm = std::move(confirm); }

    // `liveChannels`: in a deleted-channel search, every channel of the tree;
    // their files are left out of the result even where the request could
    // not name them all.
    void search(const YdFileSearch &request, const QSet<quint64> &liveChannels = {});
    void removeFiles(const QStringList &files, bool withCover);
    // Asks first; removes only on "yes". Returns the answer.
    bool confirmAndRemove(const QStringList &files, bool withCover);
    // The source files followed by one target path.
    void saveAs(const QStringList &list, bool isVideo);
    void stopWork();
    void showBusy();
    // A job past the guard's time: the busy indicator goes, the job goes on
    // on its thread and ends the work when it is done.
    void guardExpired();

    QThread *thread_() const { return workerThread; }
    QTimer *guard() const { return guardTimer; }
    bool converting() const { return conversionHandle != nullptr; }

signals:
    void removeFileFinished(const QStringList &removed);
    void searchFinishedRequest(const QStringList &files);
    // A job waits for the worker (see post).
    void jobPosted();

public slots:
    void doCopyFinished(int failures);
    void doRemoveFinished(const QStringList &removed, const QStringList &failed);
    void doSearchFinished(const QStringList &files);

protected:
    void customEvent(QEvent *event) override;

private:
    void startWorker();
    // Hands a job to the worker's thread.
    void post(std::function<void()> job);
    void startConversion(const QString &source, const QString &target);
    void finishConversion(bool ok);
    static void conversionProgress(const char *json, void *user);

    QThread *workerThread = nullptr;
    FileCopyWorker *worker = nullptr;
    bool copyIsVideo = false;
    bool deletedMode = false;
    QPoint busyPoint;
    QString resultText;
    std::unique_ptr<FileConverter> m_converter;
    void *conversionHandle = nullptr;
    QPointer<ydItemData> conversionGroup;
    QSet<quint64> m_liveChannels;
    QTimer *guardTimer = nullptr;
    std::function<bool(const QString &)> m_confirm;
};

// The channel id of a local file: the first "_" field of its base name; 0
// when the file does not exist or the field is not a number.
quint64 channelIdOfFile(const QString &path);
// The files a request selects, as absolute paths, under the given roots.
QStringList searchLocalFiles(const YdFileSearch &request, const QString &pictureRoot, const QString &videoRoot);
