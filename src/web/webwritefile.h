#pragma once
// Parameter files of a recorder's IP cameras for the embedded device UI: the
// export writes one file per chosen channel from the device's answers, the
// import sends one file to the chosen channels. The file and device work runs
// on a worker thread of its own; results come back as sendResultSig.
// Transfers run one at a time, in the order asked: one asked while another
// runs waits for its end, and each job reads its own copy of its request.
// Every transfer ends with one result: an import the device does not answer
// within kReplyTimeoutMs, or whose device logs out, ends as all failed.

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <json/json.h>

#include <atomic>
#include <functional>
#include <memory>

class ydDev;
class ydDiskWorkThreadWrap;

class webWriteFile : public QObject {
    Q_OBJECT
public:
    explicit webWriteFile(QObject *parent = nullptr);
    ~webWriteFile() override;

    // Largest parameter blob of one channel, either way.
    static constexpr int kMaxBlob = 393216;
    // Largest number of channels of one transfer.
    static constexpr int kMaxChannels = 256;
    // Transfers that may wait behind the running one; one more is refused
    // at once with its all-failed result.
    static constexpr int kMaxWaiting = 4;
    // Longest wait for the device's answer to an import, as for the other
    // asynchronous JSON sets: a device that never answers would otherwise
    // hold every later transfer of the window.
    static constexpr qint64 kReplyTimeoutMs = 30000;
    // How often a waiting import looks at the clock.
    static constexpr int kCheckPeriodMs = 1000;

    // `device`, when given, is the device object whose SDK session `session`
    // is: the queries run only while that object exists.
    void startExport(const Json::Value &request, int msgId, int paramMessage, void *session,
                     ydDev *device = nullptr);
    void startImport(const Json::Value &request, int msgId, int paramMessage, ydDev *device);
    // The device object goes (its device logged out; call it while the
    // object still exists): nothing here uses it afterwards. A running
    // import on it ends at once with its all-failed status, a running export
    // fails its remaining channels, and transfers waiting for it are
    // answered as failed.
    void dropDevice(ydDev *device);
    void stopWorker();
    // A transfer is running (its end not yet reported to the page).
    bool busy() const { return m_running; }

    // The query the export sends per channel (the SDK facade's by default).
    using Query = std::function<int(void *session, const char *request, char *reply, int size)>;
    void setExportQuery(Query q) { m_query = std::move(q); }

signals:
    void sendResultSig(int msgId, Json::Value result);
    // The hand-over of a transfer's end from the worker and SDK threads;
    // `ticket` names the transfer, so that the end of one that has ended
    // already (timed out, its device gone) is dropped.
    void fileFishSig(int msgId, quint64 ticket);
    void chFileFishSig(int ch);

private slots:
    void fileFishSlot(int msgID, quint64 ticket);
    void chFileFishSlot(int ch);

private:
    struct Transfer {
        bool import = false;
        int msgId = 0;
        quint64 ticket = 0;
        Json::Value request;
        void *session = nullptr;
        ydDev *device = nullptr;
        quint64 serial = 0; // the device object's registration, 0 outside the registry
    };
    void enqueue(Transfer t);
    void run(Transfer t);
    void refuse(const Transfer &t);
    void exportJob(const Transfer &t);
    void importJob(const Transfer &t);
    bool writeChannelFile(const QString &path, const char *reply);
    static void onImportReply(const char *text, unsigned length, void *user);
    // Ends the running import now with its all-failed status.
    void abandonImport(const char *why);
    void checkReplyTime();
    void finishRunning();

    ydDiskWorkThreadWrap *m_worker = nullptr;
    Query m_query;
    QTimer m_replyCheck;
    // GUI thread only: the running transfer and those waiting behind it.
    bool m_running = false;
    bool m_runningImport = false;
    int m_runningId = 0;
    quint64 m_runningTicket = 0;
    ydDev *m_runningDevice = nullptr;
    qint64 m_importStartMs = 0;
    Json::Value m_importFailed; // the running import's all-failed status
    QList<Transfer> m_waiting;
    // Written by the export job before it posts its end, read by the GUI
    // thread after that: one transfer at a time keeps the writers apart.
    Json::Value m_exportResult;
    // The export whose device went: its job fails the channels still to do.
    std::atomic<quint64> m_exportDropped{0};
    // The running import, shared by the GUI, worker and SDK threads under
    // the transfers' lock (webwritefile.cpp), which is never held while
    // calling the device.
    quint64 m_importTicket = 0; // 0 once it has ended
    ydDev *m_importDevice = nullptr;
    quint64 m_importSerial = 0;
    quint32 m_handle = 0;
    Json::Value m_importResult;
    QByteArray m_importJson; // kept alive while the query runs
};
