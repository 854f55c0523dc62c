// Build step: draws every picture of the skin icon table into the build tree
// and writes the resource list that compiles them into the program. A line
// that does not parse or names a missing source is reported and left out, so
// that the build goes on and the skin tests name what is wrong; only a table
// or output that cannot be read or written stops the build.
//   skin_icon_render TABLE THEME_DIR OWN_DIR OUT_DIR QRC_FILE

#include "skin_icon_map.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s TABLE THEME_DIR OWN_DIR OUT_DIR QRC_FILE\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString tablePath = QString::fromLocal8Bit(argv[1]);
    const QString themeDir = QString::fromLocal8Bit(argv[2]);
    const QString ownDir = QString::fromLocal8Bit(argv[3]);
    const QString outDir = QString::fromLocal8Bit(argv[4]);
    const QString qrcPath = QString::fromLocal8Bit(argv[5]);

    QFile tableFile(tablePath);
    if (!tableFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot read\n", qPrintable(tablePath));
        return 1;
    }
    const skinicons::Table table = skinicons::parseTable(QString::fromUtf8(tableFile.readAll()));
    int failures = 0;
    for (const QString &e : table.errors)
        std::fprintf(stderr, "%s: warning: %s\n", qPrintable(tablePath), qPrintable(e));
    QStringList files;
    for (const skinicons::Entry &entry : table.entries) {
        QString error;
        const QImage image = skinicons::render(entry, themeDir, ownDir, &error);
        if (image.isNull()) {
            std::fprintf(stderr, "%s: warning: %s\n", qPrintable(tablePath), qPrintable(error));
            continue;
        }
        const QString rel = skinicons::resourceFile(entry);
        const QString out = outDir + QLatin1Char('/') + rel;
        QDir().mkpath(QFileInfo(out).path());
        if (!image.save(out, entry.extension == QLatin1String("bmp") ? "BMP" : "PNG")) {
            std::fprintf(stderr, "%s: cannot write\n", qPrintable(out));
            ++failures;
            continue;
        }
        files << rel;
    }
    if (failures)
        return 1;
    QSaveFile qrc(qrcPath);
    if (!qrc.open(QIODevice::WriteOnly))
        return 1;
    QTextStream s(&qrc);
    s << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    const QDir qrcDir = QFileInfo(qrcPath).absoluteDir();
    for (const QString &rel : files)
        s << "  <file alias=\"" << rel << "\">" << qrcDir.relativeFilePath(outDir + QLatin1Char('/') + rel)
          << "</file>\n";
    s << "</qresource>\n</RCC>\n";
    s.flush();
    return qrc.commit() ? 0 : 1;
}
