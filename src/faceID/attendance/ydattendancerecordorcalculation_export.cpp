// The exports of the attendance record and calculation tabs and the
// calculation tab's statistics report: one workbook each, written into the
// default sheet of a new workbook.
#include "ydattendancerecordorcalculation.h"

#include "date_text.h"
#include "faceconfighooks.h"
#include "language_text.h"
#include "ydattendancecalculationmodel.h"
#include "ydattendancedatamodel.h"
#include "ydfiledialog.h"
#include "ydpersonmanagementmodel.h"
#include "ydviews.h"
#include "ydxlsxdocument.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace {

enum RecordExportTexts {
    kNoRows = 1712,
    // Text 470 of this language file speaks of logs: the general one.
    kSaveFailed = 691,
    kNumber = 154,
    kPerson = 717,
    kCaptureStart = 1681,
    kCaptureEnd = 1682,
    kDate = 1233,
    kDayType = 1636,
    kWorkday = 2242,
    kRestDay = 2243,
    kResult = 1609,
    kSignIn = 1610,
    kSignOut = 1611,
    kMakeUpType = 1613,
    kMadeUp = 1614,
    kOvertime = 1615,
    kWeighted = 2762,
    kYes = 312,
    kLeaveCount = 1729, // the report's count of corrected (leave) days
    kNo = 1731,
    kMembers = 1535,
    kShouldAttend = 1726,
    kAttended = 1727,
    kLate = 1226,
    kLeftEarly = 1227,
    kAbsent = 1728,
    kLateAndLeftEarly = 1238,
    kRest = 1730,
};

// The result kind as the table shows it; unknown kinds read as absent.
QString resultText(int kind)
{
    const QString shown = YdAttendanceCalculationModel::statusText(kind);
    return shown.isEmpty() ? languageText(kAbsent) : shown;
}

// The rows the operator ticked, in table order.
template <class Row>
QList<const Row *> tickedRows(const QList<Row *> &rows)
{
    QList<const Row *> out;
    for (const Row *r : rows)
        if (r->checkState == Qt::Checked)
            out.append(r);
    return out;
}

} // namespace

QString YdAttendanceRecordOrCalculation::workbookPath(const QString &chosen)
{
    const QFileInfo info(chosen);
    QString name = info.fileName();
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    const QString folder = chosen.left(chosen.size() - info.fileName().size());
    return folder + name + QStringLiteral(".xlsx");
}

QString YdAttendanceRecordOrCalculation::chooseFile(bool keepFolder)
{
    QString chosen;
    if (saveFileChooser()) {
        chosen = saveFileChooser()();
    } else {
        QFileDialog dialog(nullptr, QString(), QString(), QString());
        dialog.setDirectory(lastUsedFolder());
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(QStringLiteral(".xlsx"));
        dialog.setItemDelegate(new YdItemDelegate(&dialog));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        chosen = dialog.selectedFiles().first();
    }
    if (chosen.isEmpty())
        return QString();
    if (keepFolder)
        lastUsedFolder() = QFileInfo(chosen).absolutePath();
    return workbookPath(chosen);
}

bool YdAttendanceRecordOrCalculation::saveWorkbook(const YdXlsxDocument &doc, const QString &path)
{
    const bool saved = doc.saveAs(path);
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (saved) {
        if (h.message)
            h.message(path, true, 3);
    } else {
        toast(kSaveFailed);
    }
    return saved;
}

void YdAttendanceRecordOrCalculation::exportTable()
{
    // The ticked rows go into the workbook; with none ticked the operator is
    // told to tick some, before any dialog.
    auto nothingTicked = [this] {
        return m_mode ? (!m_recordModel || tickedRows(m_recordModel->rows()).isEmpty())
                      : (!m_calcModel || tickedRows(m_calcModel->rows()).isEmpty());
    };
    if (nothingTicked()) {
        toast(kNoRows);
        return;
    }
    // Only the record export remembers its folder.
    const QString path = chooseFile(m_mode);
    if (path.isEmpty())
        return;
    // A search that ended while the dialog was open replaced the rows.
    if (nothingTicked()) {
        toast(kNoRows);
        return;
    }
    if (m_mode)
        exportRecords(path);
    else
        exportCalculation(path);
}

void YdAttendanceRecordOrCalculation::exportRecords(const QString &path)
{
    YdXlsxDocument doc;
    const int headers[] = {kNumber, kPerson, kCaptureStart, kCaptureEnd};
    for (int c = 0; c < 4; ++c)
        doc.write(1, c + 1, languageText(headers[c]));
    const QString form = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    int n = 0;
    for (const YdAttendanceRecordObj *r : tickedRows(m_recordModel->rows())) {
        ++n;
        doc.write(n + 1, 1, QString::number(n));
        doc.write(n + 1, 2, r->name);
        doc.write(n + 1, 3, formatDateTimeForLanguage(r->startTime, form));
        doc.write(n + 1, 4, formatDateTimeForLanguage(r->endTime, form));
    }
    saveWorkbook(doc, path);
}

void YdAttendanceRecordOrCalculation::exportCalculation(const QString &path)
{
    YdXlsxDocument doc;
    const int headers[] = {kNumber, kPerson, kDate, kDayType, kResult, kSignIn,
                           kSignOut, kMakeUpType, kMadeUp, kOvertime, kWeighted};
    for (int c = 0; c < 11; ++c)
        doc.write(1, c + 1, languageText(headers[c]));
    int n = 0;
    for (const YdAttendanceCalculationObj *r : tickedRows(m_calcModel->rows())) {
        ++n;
        const int row = n + 1;
        doc.write(row, 1, QString::number(n));
        doc.write(row, 2, r->name);
        doc.write(row, 3, formatDateForLanguage(r->date, QStringLiteral("yyyy-MM-dd")));
        doc.write(row, 4, languageText(r->isWorkday ? kWorkday : kRestDay));
        doc.write(row, 5, resultText(r->status));
        doc.write(row, 6, formatTime(r->signInTime, QString()));
        doc.write(row, 7, formatTime(r->signOutTime, QString()));
        doc.write(row, 8, r->makeUpType);
        doc.write(row, 9, languageText(r->madeUp ? kYes : kNo));
        doc.write(row, 10, r->hours);
        doc.write(row, 11, r->weightedHours);
    }
    saveWorkbook(doc, path);
}

void YdAttendanceRecordOrCalculation::generateReport()
{
    if (m_mode || !m_calcModel)
        return;
    struct Counts {
        int members = 0, shouldAttend = 0, attended = 0, late = 0, leftEarly = 0, absent = 0, overtime = 0,
            madeUp = 0;
    };
    QMap<QDate, Counts> byDate;
    QDate earliest, latest;
    const int members = m_matched.size();
    // Every row of the search counts, ticked or not: the members and the
    // persons who should attend are those of the whole search, and the other
    // counts must add up against them.
    for (const YdAttendanceCalculationObj *r : m_calcModel->rows()) {
        if (!earliest.isValid() || r->date < earliest)
            earliest = r->date;
        if (!latest.isValid() || r->date > latest)
            latest = r->date;
        Counts &c = byDate[r->date];
        c.members = members;
        if (r->isWorkday)
            c.shouldAttend = members;
        if (r->status != YdAttendanceStatus::Absent && r->status != YdAttendanceStatus::Rest)
            ++c.attended;
        if (r->status == YdAttendanceStatus::Late || r->status == YdAttendanceStatus::LateAndLeftEarly)
            ++c.late;
        if (r->status == YdAttendanceStatus::LeftEarly || r->status == YdAttendanceStatus::LateAndLeftEarly)
            ++c.leftEarly;
        if (r->status == YdAttendanceStatus::Absent)
            ++c.absent;
        if (r->hours != 0)
            ++c.overtime;
        if (r->madeUp)
            ++c.madeUp;
    }
    const QString path = chooseFile(true);
    if (path.isEmpty())
        return;
    YdXlsxDocument doc;
    QString title;
    if (m_device && !m_device->m_name.isEmpty())
        title = m_device->m_name + QLatin1Char(' ');
    title += QCoreApplication::translate("YdAttendanceRecordOrCalculation", "Attendance statistics report");
    doc.write(1, 5, title);
    const QString form = QStringLiteral("yyyy-MM-dd");
    const QString first = earliest.isValid() ? formatDateForLanguage(earliest, form) : QString();
    const QString last = latest.isValid() ? formatDateForLanguage(latest, form) : QString();
    doc.write(2, 5, QStringLiteral("%1 - %2").arg(first, last));
    const int headers[] = {kDate, kMembers, kShouldAttend, kAttended, kLate, kLeftEarly, kAbsent, kOvertime, kLeaveCount};
    for (int c = 0; c < 9; ++c)
        doc.write(3, c + 1, languageText(headers[c]));
    int row = 4;
    for (auto it = byDate.cbegin(); it != byDate.cend(); ++it, ++row) {
        const Counts &c = it.value();
        doc.write(row, 1, formatDateForLanguage(it.key(), form));
        const int counts[] = {c.members, c.shouldAttend, c.attended, c.late, c.leftEarly, c.absent, c.overtime,
                              c.madeUp};
        for (int k = 0; k < 8; ++k)
            doc.write(row, k + 2, QString::number(counts[k]));
    }
    saveWorkbook(doc, path);
}
