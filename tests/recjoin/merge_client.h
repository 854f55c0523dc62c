#pragma once
// Test support: the starter's side of the merge channel, written directly on
// QSharedMemory (not on the tool's own block class, so that a fault there
// shows), and a launcher of the recjoin program.

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QSharedMemory>
#include <QString>
#include <QStringList>
#include <QVector>

namespace recjoin::test {

// A key suffix no other test (or test process) uses at the same time.
QString uniqueKeySuffix();

class MergeClient {
public:
    explicit MergeClient(const QString &keySuffix);
    ~MergeClient();

    // Attaches to, or creates, both blocks as the starter does.
    bool attach();

    // Text of the reply block, left in place.
    QByteArray peekReply();
    // Text of the reply block; the block is emptied when it held a message.
    QByteArray takeReply();
    // Text of the request block, left in place.
    QByteArray peekRequest();
    // Writes a request into the empty request block; false when the block
    // holds a message or the text does not fit.
    bool writeRequest(const QByteArray &text);
    // Raw bytes into the request block (for texts without a zero byte).
    void writeRawRequest(const QByteArray &bytes);

    // Takes replies until `count` results arrived (heartbeats are counted in
    // `heartbeats`), running the event loop in between; `poll` runs before
    // each look (an in-process poller's poll, or nothing). Times out after
    // `timeoutMs` as a guard against a hung tool.
    QVector<QJsonObject> collectResults(int count, const std::function<void()> &poll, int *heartbeats = nullptr,
                                        QVector<QByteArray> *rawReplies = nullptr, int timeoutMs = 20000);

private:
    QSharedMemory m_reply;
    QSharedMemory m_request;
};

// The recjoin program started with a fast poll and the given key suffix.
class RecjoinProcess : public QProcess {
public:
    RecjoinProcess(const QString &keySuffix, int pollMs = 10);
    ~RecjoinProcess() override;
    // Largest file (bytes) the program may write; 0 for no limit.
    void setFileSizeLimit(quint64 bytes) { m_fsizeLimit = bytes; }
    void setExtraEnv(const QString &name, const QString &value);
    bool startTool();
    void killHard();

protected:
    void setupChildProcess() override;

private:
    quint64 m_fsizeLimit = 0;
};

} // namespace recjoin::test
