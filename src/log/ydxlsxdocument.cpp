#include "ydxlsxdocument.h"

#include <QFile>
#include <QFileInfo>
#include <xlsxwriter.h>

namespace {
// What a worksheet can hold: 1048576 rows, 16384 columns, 32767 characters
// in a cell. libxlsxwriter refuses anything beyond and leaves the cell out.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr int kMaxCellChars = 32767;
} // namespace

bool YdXlsxDocument::saveAs(const QString &path) const
{
    // libxlsxwriter reports a missing folder only at close; check it first so
    // that no half-written file is left behind.
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return false;
    // A cell the format cannot hold fails the save before the file is
    // touched, rather than a workbook reported saved without it.
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        const int row = it.key().first, column = it.key().second;
        if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns ||
            it.value().toUcs4().size() > kMaxCellChars)
            return false;
    }
    const QByteArray file = path.toUtf8();
    lxw_workbook *wb = workbook_new(file.constData());
    if (!wb)
        return false;
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    bool written = ws != nullptr;
    for (auto it = m_cells.cbegin(); written && it != m_cells.cend(); ++it) {
        const QByteArray text = it.value().toUtf8();
        written = worksheet_write_string(ws, lxw_row_t(it.key().first - 1), lxw_col_t(it.key().second - 1),
                                         text.constData(), nullptr) == LXW_NO_ERROR;
    }
    const bool closed = workbook_close(wb) == LXW_NO_ERROR;
    if (!written && closed)
        QFile::remove(path);
    return written && closed;
}
