// Runs one LAN search transport and reports what it receives, one JSON line per
// event. Commands on stdin: "search", "stop", "quit"; "open" sends an empty
// datagram (which only opens the gate) and "inject" hands the front object a
// datagram as if the worker had received it.
#include "x25519.h"
#include "yd_discovery_datagram.h"
#include "ydmulticastsearch.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

static void emitLine(const QJsonObject &o)
{
    std::fputs(QJsonDocument(o).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int main(int argc, char **argv)
{
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false");
    QCoreApplication app(argc, argv);
    X25519Context *ctx = createX25519();
    const QByteArray ownKey = QByteArray::fromStdString(getPublicKey(ctx, true));
    ydMulticastSearch search;

    QObject::connect(&search, &ydMulticastSearch::socketsReady, [](int count, quint16 port) {
        emitLine({{"event", "ready"}, {"sockets", count}, {"port", port}});
    });
    QObject::connect(&search, &ydMulticastSearch::resvData, [ctx](const QByteArray &data) {
        const auto r = yd_discovery::openReply(ctx, data);
        if (r.status != yd_discovery::OpenedReply::Opened) {
            static const char *const names[] = {"opened", "not-a-reply", "unparsable", "decrypt-failed"};
            emitLine({{"event", "drop"}, {"status", names[r.status]}});
            return;
        }
        if (!r.reply.has_search_device() || !r.reply.search_device().has_dev_info()) {
            emitLine({{"event", "drop"}, {"status", "no-device"}});
            return;
        }
        const auto &info = r.reply.search_device().dev_info();
        QJsonArray rules;
        for (const QString &t :
             yd_discovery::characterRuleTexts(r.reply.search_device().dev_limit().password_rule()))
            rules.append(t);
        emitLine({{"event", "device"},
                  {"name", QString::fromStdString(info.dev_name())},
                  {"mac", QString::fromStdString(info.mac())},
                  {"ip", QString::fromStdString(info.wired_ip())},
                  {"channels", int(info.channel_num())},
                  {"multi_id", QString::fromStdString(r.reply.multi_id())},
                  {"rules", rules}});
    });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            app.quit();
            return;
        }
        for (const QByteArray &cmd : QByteArray(buf, int(n)).split('\n')) {
            if (cmd == "search")
                search.send(yd_discovery::buildSearchRequest(ownKey));
            else if (cmd == "open")
                search.send(QByteArray());
            else if (cmd == "inject")
                search.recvSearchWork(QByteArray("\x11\xaa", 2));
            else if (cmd == "stop")
                search.stop();
            else if (cmd == "quit")
                app.quit();
            if (!cmd.isEmpty())
                emitLine({{"event", "ack"}, {"cmd", QString::fromLatin1(cmd)}});
        }
    });
    const int rc = app.exec();
    destroyX25519(ctx);
    return rc;
}
