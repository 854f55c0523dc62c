/*
 * Recognises audio files by suffix or by their first bytes, and builds upload or play addresses
 * from templates. For an address, fillUrlTemplate() checks the template and puts in host and port,
 * and fileUrl() puts the file name into the last path segment. The functions share no changing
 * state; an unknown format gives Unknown, and a refused template an empty string.
 */
#include "voicepromptformat.h"

#include <QRegularExpression>

#include <algorithm>

namespace voiceprompt {

namespace {

// The header object GUID that starts every ASF (WMA) file.
constexpr unsigned char kAsfHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                          0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

// The words are matched with exact case: the first two must be the whole host or port, the third
// may be part of the last path segment.
const QString kHostWord = QStringLiteral("IP");
const QString kPortWord = QStringLiteral("Port");
const QString kFileWord = QStringLiteral("FileName");

} // namespace

AudioKind kindOfSuffix(const QString &path)
{
    // The folders are cut off first, so a dot in one is not taken for a suffix: "a.b/tone" is
    // Unknown.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return AudioKind::Unknown;
    const QString suffix = name.mid(dot + 1).toLower();
    if (suffix == QLatin1String("mp3"))
        return AudioKind::Mp3;
    if (suffix == QLatin1String("wav"))
        return AudioKind::Wav;
    if (suffix == QLatin1String("wma"))
        return AudioKind::Wma;
    return AudioKind::Unknown;
}

AudioKind kindOfHead(const QByteArray &head)
{
    const auto *b = reinterpret_cast<const unsigned char *>(head.constData());
    const int n = head.size();
    // Bytes 4 to 7 hold the size and are skipped; the "WAVE" check keeps out other RIFF formats
    // such as AVI.
    if (n >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE")
        return AudioKind::Wav;
    if (n >= 16 && std::equal(kAsfHeader, kAsfHeader + 16, b))
        return AudioKind::Wma;
    if (n >= 3 && head.startsWith("ID3"))
        return AudioKind::Mp3;
    // MPEG audio frame: 11 sync bits, a version other than "reserved" (01)
    // and a layer other than "reserved" (00).
    if (n >= 2 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0 && (b[1] & 0x18) != 0x08 && (b[1] & 0x06) != 0)
        return AudioKind::Mp3;
    // FF FB passes the frame test above (version bits 11, layer bits 01), while FF F1 has layer
    // bits 00 and ends up here.
    return AudioKind::Unknown;
}

QString fillUrlTemplate(const QString &url, const QString &host, int port)
{
    // Port and path are optional. User names, queries, fragments and white space in the path do
    // not match, so such templates are refused.
    static const QRegularExpression re(
        QStringLiteral("^(https?)://([A-Za-z0-9.\\-]+)(?::([A-Za-z0-9]+))?(/[^?#@\\s]*)?$"));
    const QRegularExpressionMatch m = re.match(url);
    if (!m.hasMatch() || host.isEmpty() || port <= 0 || port > 65535)
        return QString();
    const QString scheme = m.captured(1);
    const QString urlHost = m.captured(2);
    const QString urlPort = m.captured(3);
    // A fixed host in the template must be the given one, so the result cannot lead to another
    // host.
    if (urlHost != kHostWord && urlHost.compare(host, Qt::CaseInsensitive) != 0)
        return QString();
    if (urlPort.isEmpty()) {
        // A template without a port stands for its scheme's default: plain http is accepted for
        // port 80 and refused for 8080.
        const int implied = scheme == QLatin1String("https") ? 443 : 80;
        if (implied != port)
            return QString();
    } else if (urlPort != kPortWord) {
        bool ok = false;
        const int given = urlPort.toInt(&ok);
        if (!ok || given != port)
            return QString();
    }
    QString path = m.captured(4);
    if (path.isEmpty())
        path = QStringLiteral("/");
    // The port is written out even where the template left it off.
    return scheme + QStringLiteral("://") + host + QLatin1Char(':') + QString::number(port) + path;
}

QString fileUrl(const QString &urlTemplate, const QString &fileName)
{
    const int slash = urlTemplate.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return urlTemplate;
    // Just the last segment is changed: with "a.wav", "/FileName/x-FileName" becomes
    // "/FileName/x-a.wav".
    QString last = urlTemplate.mid(slash + 1);
    last.replace(kFileWord, fileName);
    return urlTemplate.left(slash + 1) + last;
}

} // namespace voiceprompt
