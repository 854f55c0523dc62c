#pragma once
// What the statistics tabs share around their device exchange: the busy
// indicator they show while a request is out, the toasts, the save-file
// question and the export of a table as a workbook or a PDF report.

#include "deviceiteminfo.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

class QStandardItemModel;
class ydChannelData;
class QWidget;

namespace statistics {

// Request time-out of every statistics request, and how long the busy
// indicator may stay at most.
constexpr int kRequestTimeoutSeconds = 20;
constexpr int kBusySeconds = 35;

// The busy indicator the tabs show while a request is out. The program
// installs one over its application-wide indicator; without one nothing shows.
class BusyIndicator {
public:
    virtual ~BusyIndicator() = default;
    virtual void showWaiting(QWidget *anchor, int seconds) = 0;
    virtual void hideWaiting() = 0;
};
void installBusyIndicator(BusyIndicator *busy);
BusyIndicator *busyIndicator();
void showBusy(QWidget *anchor);
void hideBusy();

// A reply without a key of the device's own: the web client adds
// "currentIndex", "htt_status" and "x-download-token" to every reply, so a
// device that answered {} leaves only those.
bool isEmptyReply(const QJsonObject &obj);

// True, after ending the wait with its toast, when a tab's request failed
// (1387) or the device answered nothing readable (1385); false when the
// reply is there to be read.
bool endsOnFailedReply(int res, const QJsonObject &obj);

// The counts of a reply's list. Counts are unsigned 32-bit; anything else
// reads as 0.
QVector<qint64> readCounts(const QJsonArray &values);

// The key a recorder's replies file `channel` of `device` under; empty
// without either.
QString channelKey(const DeviceIteminfo *device, const ydChannelData *channel);

// The reply as the diagnostic log may hold it: without the download token
// the web client adds to every reply.
QJsonObject loggable(QJsonObject obj);

// 3000 ms toasts: a failure or warning by text number, and the saved path.
void showFailure(int textNumber);
// True, after its toast, when the tabs may not ask `device`: a recorder
// reached only through the SDK (1500), or one without the statistics the tab
// needs (`incapableText`).
bool refusesDevice(const DeviceIteminfo *device, bool capable, int incapableText);
void showSaved(const QString &path);

// The save-file question of the exports (the file dialog confirms an
// overwrite); tests install their own answer.
using SaveFileChooser = std::function<QString(QWidget *parent, const QString &filter)>;
void installSaveFileChooser(SaveFileChooser chooser);
QString chooseSaveFile(QWidget *parent, const QString &filter);
// Whether a test installed its own answer.
bool saveFileChooserInstalled();
inline QString exportFilter() { return QStringLiteral("xlsx File(*.xlsx);;pdf File(*.pdf)"); }

// The header texts and the cells (row by row) of a table model, as shown.
QStringList headerTexts(const QStandardItemModel *model);
QStringList cellTexts(const QStandardItemModel *model);
// The same cells as the model holds them: counts stay numbers.
QVariantList cellValues(const QStandardItemModel *model);

enum class ExportKind { None, Workbook, Pdf };
// By the last suffix of the name ("week.12.xlsx" is a workbook).
ExportKind exportKindOf(const QString &path);

// Writes the file beside `path` first and only then replaces `path`, so a
// failed export leaves an existing file as it was. `write` writes the whole
// file to the path it is given and says whether it succeeded.
bool replaceAfterWriting(const QString &path, const std::function<bool(const QString &)> &write);

// A tab's export: asks for the file, writes it by its suffix with
// `workbook` or `pdf` (each given the chosen path, each saying whether it
// wrote it), then shows the saved path or the failure.
void exportToChosenFile(QWidget *parent, const std::function<bool(const QString &)> &workbook,
                        const std::function<bool(const QString &)> &pdf);

// The table as a workbook: headers in row 1, the cells from row 2 on.
bool writeTableWorkbook(const QString &path, const QStringList &headers, const QVariantList &cells);
// The table under the chart picture as a PDF report titled `title`.
bool writeTableReport(const QString &path, const QString &title, const QPixmap &chart, const QStringList &headers,
                      const QStringList &cells);
// The chart picture alone as a PDF report titled `title`.
bool writeChartReport(const QString &path, const QString &title, const QPixmap &chart);

// Moves a tab's reply slot from the device it asked before to `device`, so
// that only the asked device's replies reach the tab.
template <class Tab, class Slot>
void listenTo(QPointer<DeviceIteminfo> &asked, DeviceIteminfo *device, Tab *tab, Slot slot)
{
    if (asked && asked != device)
        QObject::disconnect(asked, &DeviceIteminfo::sendHttpObjSigConfig, tab, slot);
    asked = device;
    QObject::connect(device, &DeviceIteminfo::sendHttpObjSigConfig, tab, slot, Qt::UniqueConnection);
}

} // namespace statistics
