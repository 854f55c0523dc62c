/*
 * Holds what the statistics tabs share when they query a device and export the result. For a
 * reply, endsOnFailedReply filters out failures and empty answers before readCounts extracts the
 * numbers. For an export, exportToChosenFile obtains a path and picks a writer by its suffix; the
 * writers here go through replaceAfterWriting, so the target changes only once a complete file
 * exists. The installed busy indicator and file chooser live in function-local statics shared by
 * all callers.
 */
#include "statisticsexchange.h"

#include "httpobj.h"
#include "model_msghelper.h"
#include "language_text.h"
#include "ydchanneldata.h"
#include "ydpdfgenerator.h"
#include "ydxlsxdocument.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardItemModel>
#include <QTemporaryFile>

#include <cstdio>

namespace statistics {

namespace {

// Returns a reference to the pointer so that installBusyIndicator can assign through it. The
// indicator is not owned here: whoever installs it must keep it alive or install null before
// destroying it.
BusyIndicator *&installedBusy()
{
    static BusyIndicator *busy = nullptr;
    return busy;
}

SaveFileChooser &installedChooser()
{
    static SaveFileChooser chooser;
    return chooser;
}

} // namespace

bool isEmptyReply(const QJsonObject &obj)
{
    // One other key is enough to count as an answer: {"currentIndex": 7} is empty,
    // {"currentIndex": 7, "data": {}} is not.
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (it.key() != QLatin1String("currentIndex") && it.key() != QLatin1String("htt_status") &&
            it.key() != QLatin1String("x-download-token"))
            return false;
    return true;
}

bool endsOnFailedReply(int res, const QJsonObject &obj)
{
    // Tested before the empty check, because a failed request without a body would otherwise show
    // 1385 instead of 1387. When the function returns false the busy indicator is still up, and
    // ending the wait is left to the caller.
    if (res == httpObj::ResultFailed) {
        hideBusy();
        showFailure(1387);
        return true;
    }
    if (res == httpObj::ResultNotJson || isEmptyReply(obj)) {
        hideBusy();
        showFailure(1385);
        return true;
    }
    return false;
}

QVector<qint64> readCounts(const QJsonArray &values)
{
    QVector<qint64> counts;
    counts.reserve(values.size());
    for (const QJsonValue &v : values) {
        const double d = v.toDouble(0);
        // The range is checked on the double, since converting one that doesn't fit into qint64 is
        // undefined. A bad entry becomes 0 rather than being dropped, so later counts keep their
        // positions: [5, -1, "x"] reads as 5, 0, 0.
        counts.append(d >= 0 && d <= 4294967295.0 ? qint64(d) : 0);
    }
    return counts;
}

QString channelKey(const DeviceIteminfo *device, const ydChannelData *channel)
{
    return device && channel ? device->channelName(uint(channel->channelIndex())) : QString();
}

// The object is taken by value, so the caller's reply keeps its token.
QJsonObject loggable(QJsonObject obj)
{
    obj.remove(QStringLiteral("x-download-token"));
    return obj;
}

void installBusyIndicator(BusyIndicator *busy) { installedBusy() = busy; }
BusyIndicator *busyIndicator() { return installedBusy(); }

void showBusy(QWidget *anchor)
{
    if (BusyIndicator *b = installedBusy())
        b->showWaiting(anchor, kBusySeconds);
}

void hideBusy()
{
    if (BusyIndicator *b = installedBusy())
        b->hideWaiting();
}

bool refusesDevice(const DeviceIteminfo *device, bool capable, int incapableText)
{
    // `device` must not be null. The protocol is tested first, so a device that fails both tests
    // shows only 1500.
    if (device->apiProtocol() == 2) {
        showFailure(1500);
        return true;
    }
    if (!capable) {
        showFailure(incapableText);
        return true;
    }
    return false;
}

void showFailure(int textNumber)
{
    if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(languageText(textNumber), false, 0, false, 3000, true);
}

void showSaved(const QString &path)
{
    if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(path, true, 3, false, 3000, true);
}

void installSaveFileChooser(SaveFileChooser chooser) { installedChooser() = std::move(chooser); }

bool saveFileChooserInstalled() { return bool(installedChooser()); }

QString chooseSaveFile(QWidget *parent, const QString &filter)
{
    // An empty std::function tests false, so installing an empty chooser brings the file dialog
    // back.
    if (installedChooser())
        return installedChooser()(parent, filter);
    return QFileDialog::getSaveFileName(parent, QString(), QString(), filter);
}

QStringList headerTexts(const QStandardItemModel *model)
{
    QStringList out;
    for (int c = 0; c < model->columnCount(); ++c)
        out << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return out;
}

// Flattens the table: row r, column c lands at r * columnCount + c. Whoever lays the cells out
// again needs the same column count.
QStringList cellTexts(const QStandardItemModel *model)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c)
            out << model->index(r, c).data(Qt::DisplayRole).toString();
    return out;
}

QVariantList cellValues(const QStandardItemModel *model)
{
    QVariantList out;
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c)
            out << model->index(r, c).data(Qt::DisplayRole);
    return out;
}

ExportKind exportKindOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        return ExportKind::Workbook;
    if (suffix.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0)
        return ExportKind::Pdf;
    return ExportKind::None;
}

void exportToChosenFile(QWidget *parent, const std::function<bool(const QString &)> &workbook,
                        const std::function<bool(const QString &)> &pdf)
{
    const QString path = chooseSaveFile(parent, exportFilter());
    // An empty path means the question was cancelled, so neither toast appears.
    if (path.isEmpty())
        return;
    bool ok = false;
    switch (exportKindOf(path)) {
    case ExportKind::Workbook:
        ok = workbook(path);
        break;
    case ExportKind::Pdf:
        ok = pdf(path);
        break;
    // Any other suffix, or none, writes nothing and ends in the failure toast.
    case ExportKind::None:
        break;
    }
    if (ok)
        showSaved(path);
    else
        showFailure(470);
}

bool replaceAfterWriting(const QString &path, const std::function<bool(const QString &)> &write)
{
    const QFileInfo target(path);
    // The temporary file sits in the target's own directory because rename cannot move a file
    // across file systems. Auto-removal is off since the file is to live on under the target's
    // name, so the failure paths below delete it themselves.
    QTemporaryFile temp(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    temp.setAutoRemove(false);
    if (!temp.open())
        return false;
    // The name is final only after open() has filled in the XXXXXX part. The file is closed before
    // `write` opens it again by name.
    const QString tempPath = temp.fileName();
    temp.close();
    // An empty file counts as a failure even if `write` reports success.
    if (!write(tempPath) || QFileInfo(tempPath).size() == 0) {
        QFile::remove(tempPath);
        return false;
    }
    // rename(2) replaces the old file in one step.
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) !=
        0) {
        QFile::remove(tempPath);
        return false;
    }
    // QTemporaryFile creates its file for the owner alone and rename keeps that mode, so the saved
    // file is set to 0644 here.
    QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                               QFileDevice::ReadOther);
    return true;
}

bool writeTableWorkbook(const QString &path, const QStringList &headers, const QVariantList &cells)
{
    return replaceAfterWriting(path, [&](const QString &out) {
        YdXlsxDocument doc;
        for (int c = 0; c < headers.size(); ++c)
            doc.write(1, c + 1, headers.at(c));
        // At least 1, so a table without headers doesn't divide by zero. With 3 headers, cell 4
        // goes to row 2 + 4 / 3 = 3, column 1 + 4 % 3 = 2.
        const int columns = qMax(1, headers.size());
        for (int i = 0; i < cells.size(); ++i)
            doc.write(2 + i / columns, 1 + i % columns, cells.at(i));
        return doc.saveAs(out);
    });
}

bool writeTableReport(const QString &path, const QString &title, const QPixmap &chart, const QStringList &headers,
                      const QStringList &cells)
{
    return replaceAfterWriting(path, [&](const QString &out) {
        // Any result other than Written makes replaceAfterWriting delete the temporary file and
        // keep the old report.
        return ydPDFGenerator::writeTablePdf(out, title, chart, headers, cells) == ydPDFGenerator::Written;
    });
}

bool writeChartReport(const QString &path, const QString &title, const QPixmap &chart)
{
    return replaceAfterWriting(path, [&](const QString &out) {
        return ydPDFGenerator::writePicturePdf(out, title, chart) == ydPDFGenerator::Written;
    });
}

} // namespace statistics
