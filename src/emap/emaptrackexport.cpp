#include "emaptrackexport.h"

#include "date_text.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "ydchanneldata.h"
#include "ydtreemodel.h"
#include "ydxlsxdocument.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace emaptrack {
namespace {

void say(const Toast &toast, const QString &text, bool success, int kind)
{
    if (toast)
        toast(text, success, kind);
    else if (Model_MsgHelper *h = Model_MsgHelper::instance())
        h->showMessage(text, success, kind, false, 3000);
}

// The writer a file name asks for: "xlsx" or "csv" in any case, else empty.
QString knownSuffix(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    return suffix == QLatin1String("xlsx") || suffix == QLatin1String("csv") ? suffix : QString();
}

// The hits in track order: ascending seconds, the last stored first among equals.
QList<EmapTrackInfo> inTrackOrder(const EmapTrackHits &hits)
{
    QList<EmapTrackInfo> out;
    for (auto it = hits.cbegin(); it != hits.cend(); ++it)
        out << it.value();
    return out;
}

} // namespace

ydChannelData *channelOf(const ChannelLookup &channels, quint64 id)
{
    if (channels)
        return channels(id);
    ydTreeModel *tree = ydTreeModel::instance();
    return tree ? tree->findChannelById(id, 3) : nullptr;
}

QStringList headerCells()
{
    return {languageText(154), languageText(264), languageText(77),
            languageText(65),  languageText(480), languageText(479)};
}

QStringList rowCells(int number, const EmapTrackInfo &hit, const QString &timeFormat, const ChannelLookup &channels)
{
    ydChannelData *channel = channelOf(channels, hit.channelId);
    DeviceIteminfo *device = channel ? device_of_channel(channel) : nullptr;
    QString where, name;
    if (device) {
        where = device->isP2pLogin() ? device->m_p2pId : device->m_address;
        name = device->m_name;
    }
    return {QString::number(number),
            formatDateTimeForLanguage(hit.startTime, timeFormat),
            formatDateTimeForLanguage(hit.endTime, timeFormat),
            where,
            name,
            channel ? channel->name() : QString()};
}

QString csvField(const QString &value)
{
    QString v = value;
    if (!v.isEmpty() && QStringLiteral("=+-@\t\r").contains(v.at(0)))
        v.prepend(QLatin1Char('\''));
    v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

bool exportCsv(const EmapTrackHits &hits, const QString &path, const Toast &toast, const ChannelLookup &channels)
{
    if (hits.isEmpty() || path.isEmpty())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        say(toast, languageText(470), false, 0);
        return false;
    }
    QTextStream out(&f);
    out.setCodec("UTF-8");
    out.setGenerateByteOrderMark(false);
    auto line = [&](const QStringList &cells) {
        QStringList quoted;
        for (const QString &c : cells)
            quoted << csvField(c);
        out << quoted.join(QLatin1Char(',')) << '\n';
    };
    line(headerCells());
    int n = 0;
    for (const EmapTrackInfo &hit : inTrackOrder(hits))
        line(rowCells(++n, hit, QStringLiteral("MM/dd/yyyy hh:mm:ss"), channels));
    out.flush();
    const bool written = out.status() == QTextStream::Ok && f.flush() && f.error() == QFileDevice::NoError;
    f.close();
    if (!written) {
        say(toast, languageText(470), false, 0);
        return false;
    }
    say(toast, path, true, 3);
    return true;
}

bool exportXlsx(const EmapTrackHits &hits, const QString &path, const Toast &toast, const ChannelLookup &channels)
{
    if (hits.isEmpty() || path.isEmpty())
        return false;
    YdXlsxDocument doc;
    const QStringList header = headerCells();
    for (int c = 0; c < header.size(); ++c)
        doc.write(1, c + 1, header.at(c));
    int n = 0;
    for (const EmapTrackInfo &hit : inTrackOrder(hits)) {
        ++n;
        const QStringList cells = rowCells(n, hit, QStringLiteral("yyyyMMdd hh:mm:ss"), channels);
        doc.write(n + 1, 1, n);
        for (int c = 1; c < cells.size(); ++c)
            doc.write(n + 1, c + 1, cells.at(c));
    }
    if (!doc.saveAs(path)) {
        say(toast, languageText(470), false, 0);
        return false;
    }
    say(toast, path, true, 3);
    return true;
}

bool exportTrack(const EmapTrackHits &hits, const QString &path, const Toast &toast, const ChannelLookup &channels)
{
    if (hits.isEmpty() || path.isEmpty())
        return false;
    const QString suffix = knownSuffix(path);
    if (suffix == QLatin1String("xlsx"))
        return exportXlsx(hits, path, toast, channels);
    if (suffix == QLatin1String("csv"))
        return exportCsv(hits, path, toast, channels);
    // A name no writer takes is said, not passed over in silence.
    say(toast, languageText(470), false, 0);
    return false;
}

} // namespace emaptrack
