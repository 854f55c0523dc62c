// The picture tab's readers: the SDK road's picture page answer, and on the
// same bytes read as a JSON document by the HTTP client, the web API's day
// search, month and picture channel readers, and the local picture name.
// Input: the answer's bytes.

#include "picplaybackparse.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

using namespace picplayback;

namespace {
void check(bool ok)
{
    if (!ok)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const PicturePageAnswer a = parsePicturePage(bytes);
    check(a.count >= 0);
    check(!a.success || a.parsed);
    check(a.success || a.pictures.isEmpty());
    for (const QJsonObject &p : a.pictures) {
        check(!p.contains("Image") || p.value("Image").isString());
        check(!p.contains("Channel") || (p.value("Channel").toInt(-1) >= 0));
        const QJsonArray t = p.value("Time").toArray();
        check(t.size() <= 6);
        devicePictureTime(t);
    }
    const QJsonObject obj = QJsonDocument::fromJson(bytes).object();
    const PictureSearchReply r = readPictureSearch(obj, int(size % 3));
    check(r.total >= 0);
    check(r.good || r.references.isEmpty());
    const QList<int> days = markedDays(obj, 31);
    check(days.size() <= 31);
    for (int d : days)
        check(d >= 1 && d <= 31);
    const QString text = QString::fromUtf8(bytes.left(256));
    check(channelNumberOfText(text) >= 0);
    const LocalPictureName n = readLocalPictureName(text);
    check(n.ok || !n.hasChannel);
    check(shortChannelName(text).size() <= 18);
    const PageRange pr = pageRange(int(size % 7), int(size));
    check(pr.size >= 0 && pr.size <= kPageSize && pr.first + pr.size <= int(size));
    return 0;
}
