#pragma once
// Parameter files of a recorder's IP cameras for the embedded device UI: the
// export writes one file per chosen channel from the device's answers, the
// import sends one file to the chosen channels. The file and device work runs
// on a worker thread of its own; results come back as sendResultSig.

#include <QObject>
#include <QString>

#include <json/json.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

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

    void startExport(const Json::Value &request, int msgId, int paramMessage, void *session);
    void startImport(const Json::Value &request, int msgId, int paramMessage, ydDev *device);
    void stopWorker();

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
    void exportJob(int msgId, void *session);
    void importJob(int msgId);
    bool writeChannelFile(const QString &path, const char *reply);
    static void onImportReply(const char *text, unsigned length, void *user);
    void importReply(const char *text, unsigned length);

    ydDiskWorkThreadWrap *m_worker = nullptr;
    Query m_query;
    Json::Value m_request;
    Json::Value m_exportResult;
    Json::Value m_importResult;
    ydDev *m_device = nullptr;
    std::atomic<quint32> m_handle{0};
    int m_importMsgId = 0;
    std::mutex m_mu;
    QByteArray m_importJson; // kept alive while the query runs
};
