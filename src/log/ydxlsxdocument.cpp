#include "ydxlsxdocument.h"

#include <QFileInfo>
#include <xlsxwriter.h>

bool YdXlsxDocument::saveAs(const QString &path) const
{
    // libxlsxwriter reports a missing folder only at close; check it first so
    // that no half-written file is left behind.
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return false;
    const QByteArray file = path.toUtf8();
    lxw_workbook *wb = workbook_new(file.constData());
    if (!wb)
        return false;
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        const QByteArray text = it.value().toUtf8();
        worksheet_write_string(ws, lxw_row_t(it.key().first - 1), lxw_col_t(it.key().second - 1), text.constData(),
                               nullptr);
    }
    return workbook_close(wb) == LXW_NO_ERROR;
}
