#pragma once
// The merged container: a short index ("COMV" header, one "LIST" entry per
// source) followed by the sources' bytes, whole and unchanged, in list order.
// Everything here is pure: no files, no Qt event loop.

#include <QByteArray>
#include <QString>
#include <QVector>
#include <cstdint>

namespace recjoin {

// Code set of the two kind bytes of an entry.
enum comv_source_type : uint8_t {
    comv_rf = 0,       // suffix contains "rf" / finished private record file
    comv_mp4 = 1,      // suffix contains "mp4" / content starts "IMKH"
    comv_avi = 2,      // suffix contains "avi" / content starts "DHAV"
    comv_unknown = 255,
};

constexpr int kComvHeaderSize = 12;
constexpr int kComvEntrySize = 24;
// The count and list-length fields are 16 bits wide: 65535 / 24 entries.
constexpr int kComvMaxSources = 0xFFFF / kComvEntrySize;
// The entry's size field is 32 bits wide; a larger source cannot be described.
constexpr quint64 kComvMaxSourceSize = 0xFFFFFFFFull;

struct ComvEntry {
    uint8_t kindBySuffix = comv_unknown;
    uint8_t kindByContent = comv_unknown;
    bool encrypted = false;
    quint64 size = 0;
    quint64 offset = 0;
};

// Kind by file suffix: the text after the last dot of the file name, tested
// case-sensitively for "rf", "mp4", "avi" in that order.
uint8_t kindBySuffix(const QString &path);
// Kind by content, from the first bytes of a source (fewer than 16 is fine;
// missing bytes count as zero).
uint8_t kindByContent(const char *data, size_t len);

// Length of the header and entry list for n sources.
inline quint64 comvHeaderLength(int n) { return kComvHeaderSize + quint64(kComvEntrySize) * quint64(n); }

// Builds the header bytes for the entries (sizes and offsets as given).
// Returns an empty array when the entries cannot be described (too many
// entries, or a size that does not fit the 32-bit field).
QByteArray buildComvHeader(const QVector<ComvEntry> &entries);

// Reads a container header from the start of a file. Returns false when the
// bytes are not a well-formed header: wrong magic, list length that does not
// match the count, entries of another length or tag, or offsets that do not
// follow each other from the end of the list. `data` may be longer than the
// header; `needed` receives the header length once the count is known (so a
// caller with too few bytes can read more).
struct ComvParse {
    bool ok = false;
    quint64 needed = 0;
    QVector<ComvEntry> entries;
    quint64 totalSize = 0; // header + all sources: the expected file size
};
ComvParse parseComvHeader(const char *data, size_t len);

} // namespace recjoin
