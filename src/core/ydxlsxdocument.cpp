/*
 * Holds a workbook in memory as a list of sheets, each a set of maps keyed by row and column
 * counted from 1, and moves it to and from xlsx files. Loading goes from the zip directory to the
 * relations, the sheet list, the shared strings and then each sheet's cells, because every step
 * needs what the one before it found. Reading back, writing cells and setting sizes act on the
 * current sheet, which adding or selecting a sheet changes. Saving checks the cells first and then
 * hands all sheets to libxlsxwriter, which counts rows and columns from 0. A load brings in cell
 * values and sheet names only, not pictures, sizes or alignment.
 */
#include "ydxlsxdocument.h"

#include "bounded_picture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QDebug>
#include <xlsxwriter.h>
#include <zlib.h>

#include <cstring>

namespace {
// What a worksheet can hold: 1048576 rows, 16384 columns, 32767 characters
// in a cell. libxlsxwriter refuses anything beyond and leaves the cell out.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr int kMaxCellChars = 32767;
// A sheet name the format accepts: 1 to 31 characters, none of []:*?/\ .
constexpr int kMaxSheetName = 31;

// Goes by the stored type, not the content, so the string "007" stays text and keeps its zeros.
// Bool is not listed: a bool is saved as its text, while loading turns a boolean cell into the
// number 1 or 0.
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

// The zip container, read by hand: a workbook comes from anywhere, and a
// general zip reader trusts the sizes the directory declares (2 GiB from a
// 1 KB file) and inflates without a limit. Here only the members asked for
// are inflated, each up to a limit counted as the bytes come out, and the
// whole read stops at a budget for all members together.
class WorkbookZip {
public:
    explicit WorkbookZip(const QString &path) : m_file(path) {}

    // Fills m_members from the directory at the file's end without touching the packed data. It
    // has to succeed before member() can find a name.
    bool open()
    {
        if (!m_file.open(QIODevice::ReadOnly))
            return fail(m_file.errorString());
        if (m_file.size() < 22)
            return fail(QStringLiteral("too short for a workbook"));
        if (m_file.size() > YdXlsxDocument::kMaxFileBytes)
            return fail(QStringLiteral("larger than the %1 bytes a workbook may have").arg(YdXlsxDocument::kMaxFileBytes));
        // The end record lies in the last 64 KiB + 22 bytes.
        const qint64 tail = qMin<qint64>(m_file.size(), 65535 + 22);
        m_file.seek(m_file.size() - tail);
        const QByteArray end = m_file.read(tail);
        int at = -1;
        // Searched backwards because the end record is the last structure in the file, followed
        // only by an optional comment. Starting 22 bytes before the end keeps the fixed fields
        // read below inside the buffer.
        for (int i = end.size() - 22; i >= 0; --i)
            if (u32(end, i) == 0x06054b50u) {
                at = i;
                break;
            }
        if (at < 0)
            return fail(QStringLiteral("no zip directory"));
        const quint32 count = u16(end, at + 10);
        const quint32 dirSize = u32(end, at + 12);
        const quint32 dirOffset = u32(end, at + 16);
        if (count > quint32(YdXlsxDocument::kMaxMembers))
            return fail(QStringLiteral("%1 members, more than a workbook holds").arg(count));
        // Added in 64 bits: two 32-bit values from the file could wrap to a small sum and pass the
        // test.
        if (qint64(dirOffset) + dirSize > m_file.size())
            return fail(QStringLiteral("the zip directory lies past the file's end"));
        m_file.seek(dirOffset);
        const QByteArray dir = m_file.read(dirSize);
        int p = 0;
        for (quint32 i = 0; i < count; ++i) {
            // The 46 bytes are the fixed part of a directory entry. They must be present before
            // the fields are read, as u16() and u32() check no bounds themselves.
            if (p + 46 > dir.size() || u32(dir, p) != 0x02014b50u)
                return fail(QStringLiteral("damaged zip directory"));
            Member m;
            m.flags = u16(dir, p + 8);
            m.method = u16(dir, p + 10);
            m.packed = u32(dir, p + 20);
            m.size = u32(dir, p + 24);
            const int nameLength = int(u16(dir, p + 28));
            const int extra = int(u16(dir, p + 30)), comment = int(u16(dir, p + 32));
            m.local = u32(dir, p + 42);
            if (p + 46 + nameLength > dir.size())
                return fail(QStringLiteral("damaged zip directory"));
            const QString name = QString::fromUtf8(dir.constData() + p + 46, nameLength);
            // If two entries have the same name, the later one replaces the earlier.
            m_members.insert(name, m);
            // The name, extra field and comment vary in length, so the next entry is found by
            // stepping over all three: with a 15-byte name and neither of the others, p moves on
            // by 61.
            p += 46 + nameLength + extra + comment;
        }
        return true;
    }

    // The member's bytes; empty with error() set when it is missing, damaged
    // or larger than a member may be. `progress` follows the packed bytes.
    QByteArray member(const QString &name, bool *found = nullptr)
    {
        if (found)
            *found = false;
        // The first failure sticks: from then on each call returns empty bytes, so a caller may
        // read several parts and look at error() once.
        if (!m_error.isEmpty())
            return {};
        const auto it = m_members.constFind(name);
        if (it == m_members.cend())
            return {};
        // Set before the checks below, so it tells that the directory lists the name, not that the
        // bytes could be read.
        if (found)
            *found = true;
        const Member &m = it.value();
        if (m.flags & 1) {
            fail(QStringLiteral("%1 is encrypted").arg(name));
            return {};
        }
        // The declared size is only a first check: the real one is counted.
        if (m.size > quint32(YdXlsxDocument::kMaxMemberBytes) || m.packed > quint64(m_file.size())) {
            fail(QStringLiteral("%1 declares %2 bytes, more than a part may hold").arg(name).arg(m.size));
            return {};
        }
        m_file.seek(m.local);
        const QByteArray head = m_file.read(30);
        if (head.size() != 30 || u32(head, 0) != 0x04034b50u) {
            fail(QStringLiteral("%1: damaged local header").arg(name));
            return {};
        }
        // The name and extra lengths come from the local header, since its extra field may differ
        // in length from the directory's. With the header at 100, a 15-byte name and no extra
        // field, the data starts at 145.
        const qint64 data = qint64(m.local) + 30 + u16(head, 26) + u16(head, 28);
        if (data + qint64(m.packed) > m_file.size()) {
            fail(QStringLiteral("%1 lies past the file's end").arg(name));
            return {};
        }
        m_file.seek(data);
        // The smaller of the limit for one member and what is left of the common budget. If a
        // member may have 100 bytes but only 30 of the total remain, the limit is 30.
        const qint64 limit = qMin<qint64>(YdXlsxDocument::kMaxMemberBytes,
                                          YdXlsxDocument::kMaxTotalBytes - m_inflated);
        QByteArray out;
        if (m.method == 0) {
            // A stored member is as large as its packed size, so it can be refused before it is
            // read.
            if (qint64(m.packed) > limit) {
                fail(QStringLiteral("%1 is larger than a part may be").arg(name));
                return {};
            }
            out = m_file.read(m.packed);
            report(m.packed);
        } else if (m.method == 8) {
            if (!inflateMember(name, m.packed, limit, out))
                return {};
        } else {
            fail(QStringLiteral("%1: packing method %2 is not read").arg(name).arg(m.method));
            return {};
        }
        // Counts unpacked bytes, for the budget of the members that follow. A failed member need
        // not be counted, since no other is read after it.
        m_inflated += out.size();
        return out;
    }

    const QString &error() const { return m_error; }
    void setProgress(std::function<void(qint64, qint64)> f) { m_progress = std::move(f); }
    qint64 fileSize() const { return m_file.size(); }

private:
    // One directory entry. `packed` and `size` are the declared byte counts before and after
    // inflating, and `local` is the offset of the member's own header in the file.
    struct Member {
        quint32 flags = 0, method = 0, packed = 0, size = 0, local = 0;
    };

    // Little-endian: the bytes 34 12 (hex) give 0x1234. The cast to quint8 stops a byte above 0x7f
    // from being sign-extended. The caller makes sure that the bytes exist.
    static quint32 u16(const QByteArray &b, int at)
    {
        return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8;
    }
    static quint32 u32(const QByteArray &b, int at) { return u16(b, at) | u16(b, at + 2) << 16; }

    // Keeps the first reason, which is the cause of later ones. Returns false so that a bool
    // method can report and leave in one statement.
    bool fail(const QString &why)
    {
        if (m_error.isEmpty())
            m_error = why;
        return false;
    }

    void report(qint64 packed)
    {
        m_read += packed;
        if (m_progress)
            m_progress(m_read, m_file.size());
    }

    // Unpacks from the file's current position, which member() has set to the start of the data.
    // `out` grows chunk by chunk and never passes `limit`; on failure it may hold a part of the
    // data, which the caller drops.
    bool inflateMember(const QString &name, quint32 packed, qint64 limit, QByteArray &out)
    {
        z_stream z;
        // The zeroed structure selects zlib's default allocators and leaves avail_in at 0, so the
        // loop starts by reading input.
        std::memset(&z, 0, sizeof z);
        // Negative window bits mean raw deflate data: a zip member has no zlib header or checksum
        // around it.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
            return fail(QStringLiteral("%1: cannot inflate").arg(name));
        constexpr qint64 kChunk = 64 * 1024;
        QByteArray in;
        char buffer[kChunk];
        qint64 left = packed;
        int rc = Z_OK;
        while (rc != Z_STREAM_END) {
            if (z.avail_in == 0) {
                if (left == 0)
                    break;
                in = m_file.read(qMin(left, kChunk));
                if (in.isEmpty())
                    break;
                left -= in.size();
                report(in.size());
                // zlib reads straight from `in`, so the array must stay unchanged until avail_in
                // is back to 0, which is when the loop refills it.
                z.next_in = reinterpret_cast<Bytef *>(in.data());
                z.avail_in = uInt(in.size());
            }
            z.next_out = reinterpret_cast<Bytef *>(buffer);
            z.avail_out = uInt(kChunk);
            rc = inflate(&z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END)
                break;
            const qint64 produced = kChunk - z.avail_out;
            // Checked as the bytes arrive, whatever the directory said.
            if (out.size() + produced > limit) {
                inflateEnd(&z);
                return fail(QStringLiteral("%1 inflates past %2 bytes").arg(name).arg(limit));
            }
            out.append(buffer, int(produced));
        }
        inflateEnd(&z);
        // Input that runs out early leaves the loop with rc still at Z_OK. Only the stream's own
        // end mark counts as success.
        if (rc != Z_STREAM_END)
            return fail(QStringLiteral("%1: damaged packed data").arg(name));
        return true;
    }

    QFile m_file;
    QHash<QString, Member> m_members;
    QString m_error;
    qint64 m_inflated = 0;
    qint64 m_read = 0;
    std::function<void(qint64, qint64)> m_progress;
};

// True (and `why` set) when the reader met a document type declaring
// entities: the workbook's parts never have one, and expanding them could
// grow a small file into gigabytes.
bool declaresEntities(const QXmlStreamReader &x)
{
    // entityDeclarations() lists only unparsed external entities; internal ones show up only in
    // the text of the document type, so both are looked at.
    return x.tokenType() == QXmlStreamReader::DTD
           && (!x.entityDeclarations().isEmpty() || x.text().contains(QLatin1String("<!ENTITY")));
}

// "B12" → (12, 2); (0, 0) when it is not a cell reference.
QPair<int, int> cellRef(const QStringRef &ref)
{
    int column = 0, i = 0;
    // The letters are a base-26 number with A = 1 and no zero: "AB" is 1 * 26 + 2 = 28, and "XFD"
    // gives 16384, the last column. Testing the limit at each letter keeps a long run of letters
    // from overflowing.
    for (; i < ref.size() && ref.at(i).isLetter(); ++i) {
        column = column * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
        if (column > kMaxColumns)
            return {0, 0};
    }
    bool ok = false;
    const int row = ref.mid(i).toInt(&ok);
    // i == 0 means there were no letters, as in "12". A reference without digits, such as "B",
    // fails in toInt().
    if (!ok || i == 0 || row < 1 || row > kMaxRows)
        return {0, 0};
    return {row, column};
}

// The text of an element with rich runs: every <t> below it, joined.
QString collectText(QXmlStreamReader &x)
{
    QString text;
    // Copied, because name() refers to the reader's own buffer, which the next readNext() changes.
    const QString endName = x.name().toString();
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("t")) {
            // Moves the reader to the matching </t>, so the loop goes on with the next run. Child
            // elements are included because the default would raise an error on them.
            text += x.readElementText(QXmlStreamReader::IncludeChildElements);
            if (text.size() > kMaxCellChars)
                text.truncate(kMaxCellChars); // what a cell holds at most
        }
        else if (x.isEndElement() && x.name() == endName)
            break;
    }
    return text;
}

// Tries a whole number first, so that long integers don't lose digits in a double. "12" gives the
// integer 12, "1e3" the integer 1000 and "2.5" a double. Text that is no number comes back as it
// is.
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

// A failed load leaves an empty document, not an exception; the outcome is kept in m_loaded and
// m_error.
YdXlsxDocument::YdXlsxDocument(const QString &path)
{
    loadFile(path);
}

bool YdXlsxDocument::addSheet(const QString &name)
{
    if (name.isEmpty() || name.size() > kMaxSheetName || name.contains(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]"))))
        return false;
    // Names that differ only in case count as duplicates, as they do in spreadsheet programs.
    // selectSheet(), in contrast, wants the exact case.
    for (const Sheet &s : qAsConst(m_sheets))
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return false;
    m_sheets.append(Sheet{name, {}, {}, {}, {}, {}});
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

// Lets a caller write without adding a sheet first. The pointer leads into m_sheets, so it must
// not be kept across a call that adds or clears sheets.
YdXlsxDocument::Sheet *YdXlsxDocument::current()
{
    if (m_current < 0)
        addSheet(QStringLiteral("Sheet1"));
    return &m_sheets[m_current];
}

void YdXlsxDocument::write(int row, int column, const QVariant &value)
{
    // A second write to a cell replaces the first. The position is not checked here: one out of
    // range makes saveAs() fail.
    current()->cells.insert({row, column}, value);
}

bool YdXlsxDocument::insertImage(int row, int column, const QByteArray &picture)
{
    // Tested before decoding, so a bad position costs no work on the picture. The overload below
    // tests again for callers that bring a QImage.
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
        return false;
    return insertImage(row, column, boundedpicture::read(picture, "workbook picture"));
}

bool YdXlsxDocument::insertImage(int row, int column, const QImage &image)
{
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns || image.isNull())
        return false;
    // One format in the package whatever the source was: the reader of the
    // workbook needs no BMP support.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return false;
    current()->pictures.insert({row, column}, png);
    return true;
}

bool YdXlsxDocument::setColumnWidth(int column, double width)
{
    // Columns count from 1. saveAs() subtracts 1 and casts to an unsigned type, where a column of
    // 0 would wrap to a huge index.
    if (column < 1 || column > kMaxColumns || width < 0)
        return false;
    current()->columnWidths.insert(column, width);
    return true;
}

bool YdXlsxDocument::setRowHeight(int row, double height)
{
    if (row < 1 || row > kMaxRows || height < 0)
        return false;
    current()->rowHeights.insert(row, height);
    return true;
}

void YdXlsxDocument::setCellAlignment(Qt::Alignment alignment)
{
    // Belongs to the whole sheet: saveAs() gives it to each cell, including those written before
    // this call.
    current()->alignment = alignment;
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
        // Rows count from 1, so a lastRow of 0 marks that no cell was seen yet, and the first one
        // sets all four edges. Cells at (2, 3) and (5, 1) give rows 2 to 5 and columns 1 to 3.
        // Pictures don't count.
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

// Appends to m_sheets as it goes and may return with some sheets already added, so loadFile()
// clears the list before and after a failure.
bool YdXlsxDocument::load(const QString &path, const Progress &progress)
{
    m_error.clear();
    WorkbookZip zip(path);
    if (progress)
        zip.setProgress([&progress](qint64 done, qint64 total) {
            // Held at 99 until the cells are parsed; 100 is reported only at the end of a
            // successful load. With 250 of 1000 bytes read it gives 25.
            progress(total > 0 ? int(qMin<qint64>(99, done * 100 / total)) : 0);
        });
    m_entities = false;
    auto failed = [this, &zip](const QString &why) {
        // A zip error comes first: a part that could not be unpacked reaches the XML reader as
        // empty data, and the resulting complaint would hide the cause.
        m_error = zip.error().isEmpty() ? why : zip.error();
        qWarning().noquote() << "workbook not read:" << m_error;
        return false;
    };
    if (!zip.open())
        return failed(QString());
    // An XML part whose reader met entities refuses the whole workbook.
    bool entities = false;
    // Called after each readNext() of the outer loops. The document type comes before the root
    // element, so the reader stops before an entity could be used in the content.
    auto stepOk = [&entities](QXmlStreamReader &x) {
        if (declaresEntities(x)) {
            entities = true;
            x.raiseError(QStringLiteral("entities declared"));
            return false;
        }
        return true;
    };
    const QString entityText = QStringLiteral("a part declares XML entities");
    auto entitiesFailed = [&] {
        m_entities = true;
        return failed(entityText);
    };
    // Sheet order and names from the workbook, their parts from its relations.
    QHash<QString, QString> targets;
    {
        QXmlStreamReader x(zip.member(QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!x.atEnd()) {
            x.readNext();
            if (!stepOk(x))
                break;
            if (x.isStartElement() && x.name() == QLatin1String("Relationship")) {
                if (targets.size() >= kMaxMembers)
                    return failed(QStringLiteral("more relations than a workbook holds"));
                targets.insert(x.attributes().value(QLatin1String("Id")).toString(),
                               x.attributes().value(QLatin1String("Target")).toString());
            }
        }
    }
    if (entities)
        return entitiesFailed();
    QList<QPair<QString, QString>> sheets; // name, part
    {
        QXmlStreamReader x(zip.member(QStringLiteral("xl/workbook.xml")));
        while (!x.atEnd()) {
            x.readNext();
            if (!stepOk(x))
                break;
            if (x.isStartElement() && x.name() == QLatin1String("sheet")) {
                if (sheets.size() >= kMaxMembers)
                    return failed(QStringLiteral("more sheets than a workbook holds"));
                QString id;
                // The relation id has a namespace prefix, usually r:id. name() leaves the prefix
                // out, so whichever one the file uses will match; sheetId is a different name and
                // doesn't.
                for (const QXmlStreamAttribute &a : x.attributes())
                    if (a.name() == QLatin1String("id"))
                        id = a.value().toString();
                QString target = targets.value(id);
                // Zip names have no leading slash. "/xl/worksheets/sheet1.xml" loses its slash,
                // and the relative "worksheets/sheet1.xml" gets "xl/" in front, so both give the
                // same member name.
                if (target.startsWith(QLatin1Char('/')))
                    target = target.mid(1);
                else
                    target.prepend(QStringLiteral("xl/"));
                sheets.append({x.attributes().value(QLatin1String("name")).toString().left(kMaxSheetName), target});
            }
        }
        // Asked before hasError(), because stepOk() raises a reader error too and the entities
        // would otherwise be reported as a missing sheet.
        if (entities)
            return entitiesFailed();
        if (x.hasError() || sheets.isEmpty())
            return failed(QStringLiteral("no sheet"));
    }
    // Cells of type "s" hold an index into this list, so each <si> adds one entry, even an empty
    // one; leaving one out would shift the text of the cells after it. A workbook without this
    // part leaves the list empty.
    QStringList shared;
    qint64 sharedChars = 0;
    {
        QXmlStreamReader x(zip.member(QStringLiteral("xl/sharedStrings.xml")));
        while (!x.atEnd()) {
            x.readNext();
            if (!stepOk(x))
                break;
            if (x.isStartElement() && x.name() == QLatin1String("si")) {
                if (shared.size() >= kMaxSharedStrings)
                    return failed(QStringLiteral("more than %1 shared strings").arg(kMaxSharedStrings));
                shared << collectText(x);
                sharedChars += shared.last().size();
                if (sharedChars > kMaxTextChars)
                    return failed(QStringLiteral("more than %1 characters of text").arg(kMaxTextChars));
            }
        }
        if (entities)
            return entitiesFailed();
    }
    // Declared outside the loop: the limit is for all sheets together.
    int cells = 0;
    for (const auto &s : qAsConst(sheets)) {
        Sheet sheet{s.first, {}, {}, {}, {}, {}};
        bool found = false;
        QXmlStreamReader x(zip.member(s.second, &found));
        // Also catches a zip error left by the shared strings, which are read without a test of
        // their own.
        if (!zip.error().isEmpty())
            return failed(QString());
        while (!x.atEnd()) {
            x.readNext();
            if (!stepOk(x))
                break;
            if (!x.isStartElement() || x.name() != QLatin1String("c"))
                continue;
            const QPair<int, int> at = cellRef(x.attributes().value(QLatin1String("r")));
            // The position and type are taken before the inner loop moves the reader on, since the
            // attributes belong to the current start element.
            const QString type = x.attributes().value(QLatin1String("t")).toString();
            QString raw;
            bool inlineText = false;
            while (!x.atEnd()) {
                x.readNext();
                if (x.isStartElement() && x.name() == QLatin1String("v")) {
                    raw = x.readElementText();
                    if (raw.size() > kMaxCellChars)
                        raw.truncate(kMaxCellChars);
                } else if (x.isStartElement() && x.name() == QLatin1String("is")) {
                    raw = collectText(x);
                    inlineText = true;
                } else if (x.isEndElement() && x.name() == QLatin1String("c"))
                    break;
            }
            // Skipped only now, when the reader has already passed the cell's content and stands
            // at its end. A cell whose reference is absent or unreadable is left out.
            if (!at.first)
                continue;
            QVariant value;
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int i = raw.toInt(&ok);
                // An index outside the list drops the cell instead of failing the load. With 3
                // shared strings, 0 to 2 are accepted.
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
                // A cell without a value, such as one that only carries a style, is not stored and
                // so doesn't widen dimension().
                continue;
            }
            if (++cells > kMaxCells)
                return failed(QStringLiteral("more than %1 cells").arg(kMaxCells));
            sheet.cells.insert(at, value);
        }
        if (entities)
            return entitiesFailed();
        // A sheet whose part is not in the zip ends here too: the reader gets empty data and
        // reports a premature end.
        if (x.hasError())
            return failed(x.errorString());
        m_sheets.append(sheet);
    }
    m_current = 0;
    if (progress)
        progress(100);
    return true;
}

bool YdXlsxDocument::loadFile(const QString &path, const Progress &progress)
{
    m_sheets.clear();
    m_current = -1;
    m_loaded = load(path, progress);
    // Drops the sheets that were read before the failing one, so a caller sees the whole workbook
    // or none of it. m_error keeps the reason.
    if (!m_loaded) {
        m_sheets.clear();
        m_current = -1;
    }
    return m_loaded;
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
            // Length is counted in code points, so a character that takes two UTF-16 units, such
            // as an emoji, counts once. Numbers are exempt from the length test.
            if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns ||
                (!isNumber(it.value()) && it.value().toString().toUcs4().size() > kMaxCellChars))
                return false;
        }
    const QByteArray file = path.toUtf8();
    lxw_workbook *wb = workbook_new(file.constData());
    if (!wb)
        return false;
    // Turns false at the first failed call, and the loops below then do no more work. The function
    // doesn't return at that point, because the workbook must still be closed.
    bool written = true;
    // A workbook always has a sheet, even when nothing was written.
    const QVector<Sheet> sheets =
        m_sheets.isEmpty() ? QVector<Sheet>{Sheet{QStringLiteral("Sheet1"), {}, {}, {}, {}, {}}} : m_sheets;
    for (const Sheet &s : sheets) {
        const QByteArray name = s.name.toUtf8();
        lxw_worksheet *ws = workbook_add_worksheet(wb, name.constData());
        written = written && ws != nullptr;
        // Stays null for a sheet without alignment, which libxlsxwriter takes as the default
        // format.
        lxw_format *format = nullptr;
        if (written && s.alignment) {
            format = workbook_add_format(wb);
            if (s.alignment & Qt::AlignHCenter)
                format_set_align(format, LXW_ALIGN_CENTER);
            else if (s.alignment & Qt::AlignRight)
                format_set_align(format, LXW_ALIGN_RIGHT);
            else if (s.alignment & Qt::AlignLeft)
                format_set_align(format, LXW_ALIGN_LEFT);
            if (s.alignment & Qt::AlignTop)
                format_set_align(format, LXW_ALIGN_VERTICAL_TOP);
            else if (s.alignment & Qt::AlignVCenter)
                format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
            else if (s.alignment & Qt::AlignBottom)
                format_set_align(format, LXW_ALIGN_VERTICAL_BOTTOM);
        }
        // Column 3 here is index 2 in the library. First and last are the same index because each
        // width is set for a single column.
        for (auto it = s.columnWidths.cbegin(); written && it != s.columnWidths.cend(); ++it)
            written = worksheet_set_column(ws, lxw_col_t(it.key() - 1), lxw_col_t(it.key() - 1), it.value(), nullptr)
                      == LXW_NO_ERROR;
        for (auto it = s.rowHeights.cbegin(); written && it != s.rowHeights.cend(); ++it)
            written = worksheet_set_row(ws, lxw_row_t(it.key() - 1), it.value(), nullptr) == LXW_NO_ERROR;
        for (auto it = s.pictures.cbegin(); written && it != s.pictures.cend(); ++it)
            written = worksheet_insert_image_buffer(ws, lxw_row_t(it.key().first - 1), lxw_col_t(it.key().second - 1),
                                                    reinterpret_cast<const unsigned char *>(it.value().constData()),
                                                    size_t(it.value().size()))
                      == LXW_NO_ERROR;
        for (auto it = s.cells.cbegin(); written && it != s.cells.cend(); ++it) {
            const auto row = lxw_row_t(it.key().first - 1);
            const auto column = lxw_col_t(it.key().second - 1);
            if (isNumber(it.value())) {
                written = worksheet_write_number(ws, row, column, it.value().toDouble(), format) == LXW_NO_ERROR;
            } else {
                const QByteArray text = it.value().toString().toUtf8();
                written = worksheet_write_string(ws, row, column, text.constData(), format) == LXW_NO_ERROR;
            }
        }
    }
    // libxlsxwriter builds the file here and frees the workbook, so this call is needed after a
    // failure as well.
    const bool closed = workbook_close(wb) == LXW_NO_ERROR;
    // The close succeeded, so a file exists at `path`, but it lacks what could not be written; it
    // is removed rather than left looking complete.
    if (!written && closed)
        QFile::remove(path);
    return written && closed;
}
