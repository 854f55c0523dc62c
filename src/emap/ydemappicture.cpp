#include "ydemappicture.h"

#include "bounded_file.h"
#include "bounded_picture.h"
#include "model_settings.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRandomGenerator>
#include <QtDebug>

namespace emappicture {

QString emapFolder()
{
    return QFileInfo(Model_Settings::userIniPath()).absoluteDir().filePath(QStringLiteral("E-Map"));
}

bool liesInside(const QString &path, const QString &folder)
{
    const QString dir = QFileInfo(folder).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    return !dir.isEmpty() && !file.isEmpty() && file.startsWith(dir + QLatin1Char('/'))
           && !file.mid(dir.size() + 1).contains(QLatin1Char('/'));
}

QString importPicture(const QString &source, const QString &folder, int *error)
{
    auto fail = [error](int code) {
        if (error)
            *error = code;
        return QString();
    };
    if (error)
        *error = 0;
    // Bounded before a byte is read, and read whole or not at all: what is
    // checked below is what is written.
    boundedfile::Result file = boundedfile::readFile(source, boundedpicture::kMaxPictureFileBytes);
    if (!file.ok()) {
        qWarning().noquote() << QStringLiteral("e-map picture %1 not imported: %2").arg(source, file.reason());
        return fail(file.refusal == boundedfile::Refusal::TooLarge ? kTooLargeText : 1088);
    }
    const QByteArray bytes = file.bytes;
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    const QByteArray format = reader.format().toLower();
    static const QList<QByteArray> kinds = {"png", "jpg", "jpeg", "bmp", "gif"};
    if (!kinds.contains(format) || !reader.canRead())
        return fail(1088);
    // Every map view decodes the copy: one past the bound is refused here,
    // from its header, rather than kept and refused at each view.
    const QSize size = reader.size();
    if (!boundedpicture::withinBound(size)) {
        qWarning().noquote() << QStringLiteral("e-map picture %1 not imported: its header claims %2x%3 pixels")
                                    .arg(source)
                                    .arg(size.width())
                                    .arg(size.height());
        return fail(1088);
    }
    if (!QDir().mkpath(folder))
        return fail(1089);
    const QString suffix = QString::fromLatin1(format == "jpeg" ? QByteArray("jpg") : format);
    QString target;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = QStringLiteral("map_%1.%2")
                                 .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))
                                 .arg(suffix);
        target = QDir(folder).filePath(name);
        if (!QFileInfo::exists(target))
            break;
        target.clear();
    }
    if (target.isEmpty())
        return fail(1089);
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(bytes) != bytes.size()) {
        out.remove();
        return fail(1089);
    }
    out.close();
    // The folder itself may be a link; what was written must still lie in it.
    if (!liesInside(target, folder)) {
        QFile::remove(target);
        return fail(1089);
    }
    return target;
}

} // namespace emappicture
