#include "exportfiles.h"

#include "bounded_picture.h"
#include "date_text.h"
#include "language_text.h"
#include "ydxlsxdocument.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QTextStream>

namespace {
constexpr int kTextNumber = 154;
constexpr int kTextTime = 1375;
constexpr int kTextPlate = 2020;
constexpr int kPictureColumn = 6;
constexpr double kColumnWidth = 25;
constexpr double kPictureColumnWidth = 40;
constexpr double kMinRowHeight = 20;

const char *const kDetailHeaders[] = {"Channel",  "Start Time", "End Time", "Snaped License Plate",
                                      "Matched License Plate", "License Plate Image", "Group", "Color",
                                      "Direction", "Car Brand", "Car Type", "Owner", "Gender", "Id Code",
                                      "Occupation", "Phone", "Residence", "Remark"};
constexpr int kDetailColumns = int(sizeof(kDetailHeaders) / sizeof(kDetailHeaders[0]));

// A snapshot's seconds count the device's own wall clock, as the plate pages
// show them: read in UTC, never moved by the computer's time zone, so every
// list of the export gives the time the screen gave.
QDateTime deviceClock(quint32 seconds)
{
    return deviceClockFromSeconds(qint64(seconds));
}

QString shortListTime(quint32 seconds)
{
    return formatDateTimeForLanguage(deviceClock(seconds), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QString detailTime(quint32 seconds)
{
    return formatDateTime(deviceClock(seconds), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// The 18 detailed values of a snapshot; the picture column stays empty.
QStringList detailValues(const PlateSnapshotRecord &s, const faceexport::PlateListInput &in)
{
    QStringList v;
    v << s.channelName << detailTime(s.startTime) << detailTime(s.endTime) << s.plate << s.matchedPlate << QString()
      << in.groups.value(s.groupId);
    const bool known = !s.matchedPlate.isEmpty() && in.infos.contains(s.matchedPlate);
    const LPInfo info = known ? in.infos.value(s.matchedPlate) : LPInfo();
    v << (known ? faceexport::plateColourName(info.PlateColor) : QString()) << faceexport::directionName(s.direction);
    if (known)
        v << info.CarBrand << info.CarType << info.Owner
          << (info.Sex != 0 ? QStringLiteral("female") : QStringLiteral("male")) << info.IdCode << info.Job
          << info.Phone << info.Domicile << info.Remark;
    else
        for (int i = 0; i < 9; ++i)
            v << QString();
    return v;
}

bool takeStop(std::atomic<bool> *stop)
{
    return stop && stop->exchange(false);
}

faceexport::ListResult writeCsv(const QString &path, const QList<QStringList> &lines)
{
    // An earlier, longer list under the name would leave its tail behind.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return faceexport::ListResult::Failed;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    // Spreadsheets take a CSV without a byte-order mark for the computer's
    // own code page: plate numbers in Chinese would read garbled. The mark
    // tells them UTF-8; CSV readers skip it.
    out.setGenerateByteOrderMark(true);
    for (const QStringList &line : lines) {
        for (const QString &value : line)
            out << faceexport::csvField(value) << ',';
        out << '\n';
    }
    out.flush();
    const bool ok = out.status() == QTextStream::Ok && file.error() == QFile::NoError;
    file.close();
    return ok ? faceexport::ListResult::Written : faceexport::ListResult::Failed;
}
} // namespace

PlateSnapshotRecord PlateSnapshotRecord::fromJson(const QJsonObject &o)
{
    PlateSnapshotRecord r;
    r.channel = o.value(QLatin1String("Chn")).toInt();
    r.groupId = o.value(QLatin1String("GrpId")).toInt();
    r.type = o.value(QLatin1String("Type")).toInt();
    r.direction = o.value(QLatin1String("Direct")).toInt();
    r.endTime = o.value(QLatin1String("EndTime")).toVariant().toUInt();
    r.snapshotId = o.value(QLatin1String("SnapId")).toVariant().toUInt();
    r.startTime = o.value(QLatin1String("StartTime")).toVariant().toUInt();
    r.matchedPlate = o.value(QLatin1String("MatchedPlate")).toString();
    r.plate = o.value(QLatin1String("Plate")).toString();
    r.channelName = o.value(QLatin1String("StrChn")).toString();
    r.uuid = o.value(QLatin1String("UUId")).toString();
    r.picture = QByteArray::fromBase64(o.value(QLatin1String("ObjectImage")).toString().toLatin1());
    return r;
}

namespace faceexport {

QString pictureKey(int exportKind, const QJsonObject &record)
{
    switch (exportKind) {
    case 0: return QStringLiteral("FaceImage");
    case 1: return QStringLiteral("ObjectImage");
    case 2: {
        const QJsonValue v = record.value(QLatin1String("Image"));
        return v.isUndefined() || v.isNull() ? QStringLiteral("image") : QStringLiteral("Image");
    }
    case 3: return QStringLiteral("Image1");
    default: return QString();
    }
}

QString safeBaseName(const QString &name)
{
    QString base;
    base.reserve(name.size());
    for (const QChar c : name) {
        const bool reserved = c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':')
                              || c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('"')
                              || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('|')
                              || c.category() == QChar::Other_Control;
        base += reserved ? QLatin1Char('_') : c;
    }
    base = base.trimmed();
    // Very long device texts would exceed a file name's length.
    if (base.size() > 120)
        base.truncate(120);
    // Only dots is no name; leading dots would hide the file.
    int dots = 0;
    while (dots < base.size() && base.at(dots) == QLatin1Char('.'))
        ++dots;
    if (dots == base.size())
        return QStringLiteral("picture");
    for (int i = 0; i < dots; ++i)
        base[i] = QLatin1Char('_');
    return base;
}

QString freePath(const QString &folder, const QString &base, const QString &extension)
{
    const QString first = QStringLiteral("%1/%2.%3").arg(folder, base, extension);
    if (!QFileInfo::exists(first))
        return first;
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1/%2(%3).%4").arg(folder, base).arg(n).arg(extension);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

bool savePicture(const QByteArray &picture, const QString &path)
{
    const QImage image = boundedpicture::read(picture, "exported picture");
    if (image.isNull())
        return false;
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    // Written beside and renamed: a failed write leaves no broken picture.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!image.save(&file, format.isEmpty() ? "png" : format.constData()))
        return false;
    return file.commit();
}

bool copyPicture(const QString &source, const QString &path)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    // Already in the format of the chosen extension: the file keeps its
    // bytes; otherwise it is written anew in that format.
    QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (format == "jpg")
        format = "jpeg";
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    if (!format.isEmpty() && QImageReader::imageFormat(&buffer) == format
        && !boundedpicture::read(bytes, "exported picture file").isNull()) {
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return false;
        return out.commit();
    }
    return savePicture(bytes, path);
}

QString csvField(const QString &value)
{
    QString v = value;
    if (!v.isEmpty()) {
        const QChar c = v.at(0);
        if (c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@')
            || c == QLatin1Char('\t') || c == QLatin1Char('\r'))
            v.prepend(QLatin1Char('\''));
    }
    v.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

QString plateColourName(int colour)
{
    return plateColorWord(colour);
}

QString directionName(int direction)
{
    return direction == 1 ? QStringLiteral("IN") : direction == 2 ? QStringLiteral("OUT") : QStringLiteral("NA");
}

QMap<int, QString> groupNames(const QList<QJsonObject> &groups)
{
    QMap<int, QString> out;
    for (const QJsonObject &g : groups)
        out.insert(g.value(QLatin1String("Id")).toInt(), g.value(QLatin1String("Name")).toString());
    return out;
}

ListResult writePlateCsv(const PlateListInput &in, const QString &path)
{
    QList<QStringList> lines{{languageText(kTextNumber), languageText(kTextTime), languageText(kTextPlate)}};
    int n = 0;
    for (const PlateSnapshotRecord &s : in.snapshots)
        lines << QStringList{QString::number(++n), shortListTime(s.startTime), s.plate};
    return writeCsv(path, lines);
}

ListResult writePlateXlsx(const PlateListInput &in, const QString &path)
{
    YdXlsxDocument doc;
    doc.write(1, 1, languageText(kTextNumber));
    doc.write(1, 2, languageText(kTextTime));
    doc.write(1, 3, languageText(kTextPlate));
    int n = 0;
    for (const PlateSnapshotRecord &s : in.snapshots) {
        if (takeStop(in.stop))
            return ListResult::Stopped;
        ++n;
        // Texts throughout, the number included, as the list is read.
        doc.write(n + 1, 1, QString::number(n));
        doc.write(n + 1, 2, shortListTime(s.startTime));
        doc.write(n + 1, 3, s.plate);
    }
    return doc.saveAs(path) ? ListResult::Written : ListResult::Failed;
}

ListResult writePlateDetailCsv(const PlateListInput &in, const QString &path)
{
    QStringList header;
    for (int c = 0; c < kDetailColumns; ++c)
        if (c + 1 != kPictureColumn)
            header << QString::fromLatin1(kDetailHeaders[c]);
    QList<QStringList> lines{header};
    for (const PlateSnapshotRecord &s : in.snapshots) {
        QStringList v = detailValues(s, in);
        v.removeAt(kPictureColumn - 1);
        lines << v;
    }
    return writeCsv(path, lines);
}

ListResult writePlateDetailXlsx(const PlateListInput &in, const QString &path)
{
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return ListResult::Stopped;
    }
    YdXlsxDocument doc;
    doc.setCellAlignment(Qt::AlignHCenter | Qt::AlignTop);
    bool ok = true;
    for (int c = 1; c <= kDetailColumns; ++c) {
        ok = doc.setColumnWidth(c, c == kPictureColumn ? kPictureColumnWidth : kColumnWidth) && ok;
        doc.write(1, c, QString::fromLatin1(kDetailHeaders[c - 1]));
    }
    int row = 1;
    int done = 0;
    // Every save writes the whole workbook with all its pictures: saved after
    // each row, a list of thousands of plates would take hours. It is saved
    // when the rows since the last save reach those saved then (after rows 1,
    // 2, 4, 8...), at a stop and at the end: a list cut off half-way still
    // leaves a readable workbook with at least half its rows, and all the
    // saves together write at most twice what the last one writes.
    int saved = 0;
    auto save = [&] {
        ok = doc.saveAs(path) && ok;
        saved = done;
    };
    if (in.snapshots.isEmpty())
        save();
    for (const PlateSnapshotRecord &s : in.snapshots) {
        // A stopped list keeps the rows written so far.
        if (takeStop(in.stop)) {
            if (done > saved)
                save();
            return ListResult::Stopped;
        }
        ++row;
        const QStringList v = detailValues(s, in);
        const bool known = !s.matchedPlate.isEmpty() && in.infos.contains(s.matchedPlate);
        for (int c = 1; c <= kDetailColumns; ++c) {
            if (c == kPictureColumn || (!known && (c == 8 || c >= 10)))
                continue;
            doc.write(row, c, v.at(c - 1));
        }
        // Decoded once, for the workbook and the row's height.
        const QImage picture = boundedpicture::read(s.picture, "exported face or plate picture");
        const bool loaded = !picture.isNull();
        ok = loaded && ok;
        if (loaded) {
            ok = doc.insertImage(row, kPictureColumn, picture) && ok;
            ok = doc.setRowHeight(row, qMax<double>(kMinRowHeight, picture.height())) && ok;
        }
        ++done;
        if (done == in.snapshots.size() || done - saved >= qMax(1, saved))
            save();
        if (in.rowWritten)
            in.rowWritten(done);
    }
    return ok ? ListResult::Written : ListResult::Failed;
}

} // namespace faceexport
