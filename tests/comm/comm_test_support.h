#pragma once
#include "test_cert.h"
#include "devsim_process.h"
#include "httpobj.h"
#include "test_support.h"

#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>

namespace commtest {

// A device session as the client sees it.
struct FakeSession : HttpSessionOwner {
    HttpSessionInfo info;
    HttpSessionInfo httpSessionInfo() const override { return info; }
};

// Writes a self-signed certificate for 127.0.0.1 valid from `from` to `to`
// days relative to now; returns false when it could not be made.
inline bool makeCert(const QString &cert, const QString &key, int from = -1, int to = 30, const QString &cn = "device")
{
    return yd::test::writeSelfSignedCert(cert, key, from, to, cn);
}

// One reply of HttpResp / httpRespWithParam.
struct Reply {
    int index = -1;
    QJsonObject obj;
    int result = -1;
    qint64 param = 0;
    bool withParam = false;
};

// Collects every reply signal of one client.
struct ReplyLog {
    explicit ReplyLog(httpObj &c)
    {
        QObject::connect(&c, &httpObj::HttpResp, [this](int i, QJsonObject o, int r) {
            replies.push_back({i, o, r, 0, false});
        });
        QObject::connect(&c, &httpObj::httpRespWithParam, [this](int i, QJsonObject o, int r, qint64 p) {
            replies.push_back({i, o, r, p, true});
        });
        QObject::connect(&c, &httpObj::httpReplyFileSig, [this](int i, QByteArray b) { files.push_back({i, b}); });
    }
    bool waitFor(size_t n, int ms = 10000)
    {
        return yd::test::waitUntil([&] { return replies.size() >= n; }, ms);
    }
    std::vector<Reply> replies;
    std::vector<std::pair<int, QByteArray>> files;
};

} // namespace commtest
