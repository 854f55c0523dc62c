// The Backup button of the log page: the rows that match the key, all pages
// of them, into a workbook.
#include "ydlogpage.h"

#include "language_text.h"
#include "logenv.h"
#include "settingreaders.h"
#include "ydlocallogsmodel.h"
#include "ydlog.h"
#include "ydlogbaseclass.h"
#include "ydviews.h"
#include "ydxlsxdocument.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {
// kRecordedText: the recording column as the table shows it.
enum ExportText { kBackupTitle = 757, kReplaceText = 3496, kRecordedText = 2545 };
} // namespace

QString YdLogPage::exportFileName(const QString &chosen)
{
    // Every dot of the name stays ("Site.B.alarms"): cutting at the first
    // one wrote "Site.xlsx", over another export of that name.
    if (chosen.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return chosen;
    return chosen + QStringLiteral(".xlsx");
}

void YdLogPage::backupBtnOnClicked()
{
    QString chosen;
    if (m_chooser) {
        chosen = m_chooser();
    } else {
        QFileDialog dialog;
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(QStringLiteral(".xlsx"));
        dialog.setItemDelegate(new YdItemDelegate(&dialog));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().first();
    }
    if (chosen.isEmpty())
        return;
    const QString path = exportFileName(chosen);
    // The save dialog asked about the name typed; the file written is
    // another one when ".xlsx" was added, and it is not overwritten unasked.
    if (path != chosen && QFileInfo::exists(path)
        && !LogEnv::instance()->confirm(this, languageText(kReplaceText).arg(QDir::toNativeSeparators(path)),
                                        languageText(kBackupTitle)))
        return;
    // The columns of the rows shown, whichever tab is current: local rows
    // carry no device name, device rows no group.
    const bool deviceRows = !m_logsModel->localMode();

    YdXlsxDocument doc;
    QList<int> headers{478, 479, 481, 482, 483};
    if (deviceRows)
        headers << 2543 << 2544;
    for (int c = 0; c < headers.size(); ++c)
        doc.write(1, c + 1, languageText(headers[c]));
    const QString format = m_logsModel->localMode() ? QStringLiteral("yyyy-MM-dd hh:mm:ss")
                                                    : QStringLiteral("MM/dd/yyyy hh:mm:ss");
    for (int i = 0; i < m_logsModel->filteredCount(); ++i) {
        const YdLogBaseClass *r = m_logsModel->filteredLog(i);
        const int row = i + 2;
        doc.write(row, 1, deviceRows ? r->deviceName : r->groupName);
        doc.write(row, 2, r->channelName);
        doc.write(row, 3, r->typeText);
        doc.write(row, 4, localizedDateText(r->happenTime, format));
        doc.write(row, 5, r->description);
        if (deviceRows) {
            if (r->recordFlag)
                doc.write(row, 6, languageText(kRecordedText));
            doc.write(row, 7, r->detailText);
        }
    }
    if (!doc.saveAs(path)) {
        LogEnv::instance()->showMessage(languageText(470), false, 0, 3000);
        return;
    }
    if (YdLog *log = YdLog::instance())
        log->logLogBackup();
    LogEnv::instance()->showMessage(path, true, 3, 3000);
}
