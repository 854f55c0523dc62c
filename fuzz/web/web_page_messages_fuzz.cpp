// What the embedded device UI sends the web window over its channel: encoded
// and JSON messages, requests to the device pages (with the files a set
// request names) and the page-fed helpers (certificate record, account file,
// face request, login reply, URLs, Excel names, languages, brands, upgrade
// texts). Any message is read without fault; a set request's files pass only
// as texts naming nothing or a chosen file.
// Input: one byte choosing the reader (modulo 4), then the message.
#include "webreports.h"

#include <QJsonDocument>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

void check(bool ok)
{
    if (!ok)
        std::abort();
}

const QString kChosen = QStringLiteral("/tmp");

// No member anywhere in the value is a secret the page may not see.
bool noSecrets(const QJsonValue &v)
{
    if (v.isArray()) {
        for (const QJsonValue &e : v.toArray())
            if (!noSecrets(e))
                return false;
    } else if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            const QString k = it.key().toLower();
            if (k.contains(QLatin1String("password")) || k.contains(QLatin1String("pwd")) || k == QLatin1String("token") ||
                k == QLatin1String("cookie") || !noSecrets(it.value()))
                return false;
        }
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = (qInstallMessageHandler(quiet), true);
    (void)installed;
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const QString text = QString::fromUtf8(bytes);
    switch (data[0] % 4) {
    case 0: {
        const QString decoded = webui::decodeWebText(text);
        webui::webJsonMessage(decoded);
        webui::PageRequest r;
        webui::readPageRequest(decoded, &r);
        break;
    }
    case 1: {
        const QJsonObject m = webui::webJsonMessage(text);
        m.value("msgID").toInt(-1);
        m.value("Url").toString();
        break;
    }
    case 2: {
        webui::PageRequest r;
        if (!webui::readPageRequest(text, &r))
            break;
        const QJsonDocument parsed = QJsonDocument::fromJson(r.req.value("data").toString().toUtf8());
        if (!parsed.isObject())
            break;
        QJsonObject files = parsed.object();
        const QStringList keys{QStringLiteral("filePath"), QStringLiteral("file")};
        if (webui::checkPageFiles(files, keys, [](const QString &f) { return f == kChosen; }))
            for (const QString &key : keys)
                check(!files.contains(key) ||
                      (files.value(key).isString() &&
                       (files.value(key).toString().isEmpty() || files.value(key).toString() == kChosen)));
        break;
    }
    default: {
        const QJsonObject m = webui::webJsonMessage(text);
        check(webui::certificateRecord(m).size() == 8304 || webui::certificateRecord(m).isEmpty());
        const int nl = bytes.indexOf('\n');
        webui::readAccountFile(nl < 0 ? bytes : bytes.left(nl), nl < 0 ? QByteArray() : bytes.mid(nl + 1));
        webui::faceRequest(m);
        check(noSecrets(webui::pageLoginReply(m)));
        webui::browsableUrl(text);
        webui::excelBaseName(text);
        webui::uiLanguage(text);
        webui::clientTypeOfBrand(text);
        webui::upgradeChannels(m.value("Mask"), m.value("MaskEx").toArray());
        webui::upgradeKind(m.value("FileType").toInt());
        webui::chooseFilter(text, m.value("ClientType").toInt());
        break;
    }
    }
    return 0;
}
