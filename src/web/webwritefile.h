#pragma once
// Parameter files of a recorder's IP cameras for the embedded device UI: the
// export writes one file per chosen channel from the device's answers, the
// import sends one file to the chosen channels. The file and device work runs
// on a worker thread of its own; results come back as sendResultSig.
// Transfers run one at a time, in the order asked: one asked while another
// runs waits for its end, and each job reads its own copy of its request.

#include <QList>
#include <QObject>
#include <QString>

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

    void startExport(const Json::Value &request, int msgId, int paramMessage, void *session);
    void startImport(const Json::Value &request, int msgId, int paramMessage, ydDev *device);
    void stopWorker();
    // A transfer is running (its end not yet reported to the page).
    bool busy() const { return m_running; }

    // The query the export sends per channel (the SDK facade's by default).
    using Query = std::function<int(void *session, const char *request, char *reply, int size)>;
    void setExportQuery(Query q) { m_query = std::move(q); }

signals:
    void sendResultSig(int msgId, Json::Value result);
    void fileFishSig(int msgId);
    void chFileFishSig(int ch);

private slots:
    void fileFishSlot(int msgID);
    void chFileFishSlot(int ch);

private:
    struct Transfer {
        bool import = false;
        int msgId = 0;
        Json::Value request;
        void *session = nullptr;
        ydDev *device = nullptr;
    };
    void enqueue(Transfer t);
    void run(const Transfer &t);
    void exportJob(int msgId, const Json::Value &request, void *session);
    void importJob(int msgId, const Json::Value &request, ydDev *device);
    bool writeChannelFile(const QString &path, const char *reply);
    static void onImportReply(const char *text, unsigned length, void *user);
    void importReply(const char *text, unsigned length);

    ydDiskWorkThreadWrap *m_worker = nullptr;
    Query m_query;
    // GUI thread only: the running transfer and those waiting behind it.
    bool m_running = false;
    bool m_runningImport = false;
    int m_runningId = 0;
    QList<Transfer> m_waiting;
    // Written by the job (or the import's reply) before it posts its end,
    // read by the GUI thread after that: one transfer at a time keeps the
    // writers apart.
    Json::Value m_exportResult;
    Json::Value m_importResult;
    ydDev *m_device = nullptr;
    std::atomic<quint32> m_handle{0};
    int m_importMsgId = 0;
    // The device answers an import once; a late second answer is dropped.
    std::atomic<bool> m_replied{false};
    QByteArray m_importJson; // kept alive while the query runs
};
