// What a recorder says about its voice prompts and what the operator picks
// as a prompt file both come from outside: the prompt URL of the recorder's
// reply, and the head of an audio file. Whatever they hold, a filled URL
// leads to the recorder's own address and port and keeps its path.
//
// Input: the URL text up to the first newline, then the file bytes.
#include "voicepromptformat.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray in(reinterpret_cast<const char *>(data), int(size));
    const int nl = in.indexOf('\n');
    const QString url = QString::fromUtf8(nl < 0 ? in : in.left(nl));
    const QByteArray file = nl < 0 ? QByteArray() : in.mid(nl + 1);

    voiceprompt::kindOfHead(file);
    voiceprompt::kindOfSuffix(url);
    const QString host = QStringLiteral("192.0.2.10");
    const QString filled = voiceprompt::fillUrlTemplate(url, host, 8443);
    if (!filled.isEmpty()) {
        const QString http = QStringLiteral("http://192.0.2.10:8443/");
        const QString https = QStringLiteral("https://192.0.2.10:8443/");
        if (!filled.startsWith(http) && !filled.startsWith(https))
            abort();
        const QString played = voiceprompt::fileUrl(filled, QStringLiteral("03.mp3"));
        if (!played.startsWith(filled.left(filled.indexOf(QLatin1Char('/'), 8) + 1)))
            abort();
    }
    return 0;
}
