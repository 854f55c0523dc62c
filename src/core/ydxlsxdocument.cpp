#include "ydxlsxdocument.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <private/qzipreader_p.h>
#include <xlsxwriter.h>

namespace {
// What a worksheet can hold: 1048576 rows, 16384 columns, 32767 characters
// in a cell. libxlsxwriter refuses anything beyond and leaves the cell out.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr int kMaxCellChars = 32767;
// A sheet name the format accepts: 1 to 31 characters, none of []:*?/\ .
constexpr int kMaxSheetName = 31;

bool isNumber(const QVariant &v)
{
    switch (v.userType()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

QByteArray zipEntry(QZipReader &zip, const QString &name)
{
    return zip.fileData(name);
}

// "B12" → (12, 2); (0, 0) when it is not a cell reference.
QPair<int, int> cellRef(const QStringRef &ref)
{
    int column = 0, i = 0;
    for (; i < ref.size() && ref.at(i).isLetter(); ++i) {
        column = column * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
        if (column > kMaxColumns)
            return {0, 0};
    }
    bool ok = false;
    const int row = ref.mid(i).toInt(&ok);
    if (!ok || i == 0 || row < 1 || row > kMaxRows)
        return {0, 0};
    return {row, column};
}

// The text of an element with rich runs: every <t> below it, joined.
QString collectText(QXmlStreamReader &x)
{
    QString text;
    const QString endName = x.name().toString();
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("t"))
            text += x.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (x.isEndElement() && x.name() == endName)
            break;
    }
    return text;
}

QVariant numberValue(const QString &text)
{
    bool ok = false;
    const qlonglong whole = text.toLongLong(&ok);
    if (ok)
        return whole;
    const double d = text.toDouble(&ok);
    if (!ok)
        return text;
    if (d == double(qlonglong(d)) && qAbs(d) < 9.0e15)
        return qlonglong(d);
    return d;
}
} // namespace

YdXlsxDocument::YdXlsxDocument(const QString &path)
{
    m_loaded = load(path);
    if (!m_loaded) {
        m_sheets.clear();
        m_current = -1;
    }
}

bool YdXlsxDocument::addSheet(const QString &name)
{
    if (name.isEmpty() || name.size() > kMaxSheetName || name.contains(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]"))))
        return false;
    for (const Sheet &s : qAsConst(m_sheets))
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return false;
    m_sheets.append(Sheet{name, {}});
    m_current = m_sheets.size() - 1;
    return true;
}

bool YdXlsxDocument::selectSheet(const QString &name)
{
    for (int i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i].name == name) {
            m_current = i;
            return true;
        }
    return false;
}

QStringList YdXlsxDocument::sheetNames() const
{
    QStringList out;
    for (const Sheet &s : m_sheets)
        out << s.name;
    return out;
}

YdXlsxDocument::Sheet *YdXlsxDocument::current()
{
    if (m_current < 0)
        addSheet(QStringLiteral("Sheet1"));
    return &m_sheets[m_current];
}

void YdXlsxDocument::write(int row, int column, const QVariant &value)
{
    current()->cells.insert({row, column}, value);
}

QVariant YdXlsxDocument::read(int row, int column) const
{
    if (m_current < 0)
        return {};
    return m_sheets[m_current].cells.value({row, column});
}

YdXlsxDocument::Range YdXlsxDocument::dimension() const
{
    Range r;
    if (m_current < 0)
        return r;
    const auto &cells = m_sheets[m_current].cells;
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        const int row = it.key().first, column = it.key().second;
        if (!r.lastRow) {
            r = {row, row, column, column};
            continue;
        }
        r.firstRow = qMin(r.firstRow, row);
        r.lastRow = qMax(r.lastRow, row);
        r.firstColumn = qMin(r.firstColumn, column);
        r.lastColumn = qMax(r.lastColumn, column);
    }
    return r;
}

bool YdXlsxDocument::load(const QString &path)
{
    // Qt's own zip reader: the quazip library exports the minizip functions
    // under their own names with another I/O layer, and libxlsxwriter's calls
    // into minizip would land there in the same process.
    QZipReader zip(path);
    if (!zip.isReadable() || zip.status() != QZipReader::NoError)
        return false;
    // Sheet order and names from the workbook, their parts from its relations.
    QHash<QString, QString> targets;
    {
        QXmlStreamReader x(zipEntry(zip, QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("Relationship"))
                targets.insert(x.attributes().value(QLatin1String("Id")).toString(),
                               x.attributes().value(QLatin1String("Target")).toString());
        }
    }
    QList<QPair<QString, QString>> sheets; // name, part
    {
        QXmlStreamReader x(zipEntry(zip, QStringLiteral("xl/workbook.xml")));
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("sheet")) {
                QString id;
                for (const QXmlStreamAttribute &a : x.attributes())
                    if (a.name() == QLatin1String("id"))
                        id = a.value().toString();
                QString target = targets.value(id);
                if (target.startsWith(QLatin1Char('/')))
                    target = target.mid(1);
                else
                    target.prepend(QStringLiteral("xl/"));
                sheets.append({x.attributes().value(QLatin1String("name")).toString(), target});
            }
        }
        if (x.hasError() || sheets.isEmpty())
            return false;
    }
    QStringList shared;
    {
        QXmlStreamReader x(zipEntry(zip, QStringLiteral("xl/sharedStrings.xml")));
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si"))
                shared << collectText(x);
        }
    }
    for (const auto &s : qAsConst(sheets)) {
        Sheet sheet{s.first, {}};
        QXmlStreamReader x(zipEntry(zip, s.second));
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement() || x.name() != QLatin1String("c"))
                continue;
            const QPair<int, int> at = cellRef(x.attributes().value(QLatin1String("r")));
            const QString type = x.attributes().value(QLatin1String("t")).toString();
            QString raw;
            bool inlineText = false;
            while (!x.atEnd()) {
                x.readNext();
                if (x.isStartElement() && x.name() == QLatin1String("v"))
                    raw = x.readElementText();
                else if (x.isStartElement() && x.name() == QLatin1String("is")) {
                    raw = collectText(x);
                    inlineText = true;
                } else if (x.isEndElement() && x.name() == QLatin1String("c"))
                    break;
            }
            if (!at.first)
                continue;
            QVariant value;
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int i = raw.toInt(&ok);
                if (!ok || i < 0 || i >= shared.size())
                    continue;
                value = shared.at(i);
            } else if (inlineText || type == QLatin1String("str") || type == QLatin1String("inlineStr")
                       || type == QLatin1String("e")) {
                value = raw;
            } else if (type == QLatin1String("b")) {
                value = qlonglong(raw == QLatin1String("1"));
            } else if (!raw.isEmpty()) {
                value = numberValue(raw);
            } else {
                continue;
            }
            sheet.cells.insert(at, value);
        }
        if (x.hasError())
            return false;
        m_sheets.append(sheet);
    }
    m_current = 0;
    return true;
}

bool YdXlsxDocument::saveAs(const QString &path) const
{
    // libxlsxwriter reports a missing folder only at close; check it first so
    // that no half-written file is left behind.
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return false;
    // A cell the format cannot hold fails the save before the file is
    // touched, rather than a workbook reported saved without it.
    for (const Sheet &s : m_sheets)
        for (auto it = s.cells.cbegin(); it != s.cells.cend(); ++it) {
            const int row = it.key().first, column = it.key().second;
            if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns ||
                (!isNumber(it.value()) && it.value().toString().toUcs4().size() > kMaxCellChars))
                return false;
        }
    const QByteArray file = path.toUtf8();
    lxw_workbook *wb = workbook_new(file.constData());
    if (!wb)
        return false;
    bool written = true;
    // A workbook always has a sheet, even when nothing was written.
    const QVector<Sheet> sheets = m_sheets.isEmpty() ? QVector<Sheet>{Sheet{QStringLiteral("Sheet1"), {}}} : m_sheets;
    for (const Sheet &s : sheets) {
        const QByteArray name = s.name.toUtf8();
        lxw_worksheet *ws = workbook_add_worksheet(wb, name.constData());
        written = written && ws != nullptr;
        for (auto it = s.cells.cbegin(); written && it != s.cells.cend(); ++it) {
            const auto row = lxw_row_t(it.key().first - 1);
            const auto column = lxw_col_t(it.key().second - 1);
            if (isNumber(it.value())) {
                written = worksheet_write_number(ws, row, column, it.value().toDouble(), nullptr) == LXW_NO_ERROR;
            } else {
                const QByteArray text = it.value().toString().toUtf8();
                written = worksheet_write_string(ws, row, column, text.constData(), nullptr) == LXW_NO_ERROR;
            }
        }
    }
    const bool closed = workbook_close(wb) == LXW_NO_ERROR;
    if (!written && closed)
        QFile::remove(path);
    return written && closed;
}
