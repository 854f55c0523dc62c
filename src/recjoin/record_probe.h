#pragma once
// Readers of the private record file and of the media frame header, as pure
// functions over a byte buffer. The merge tool itself only needs the head of
// a file to classify it; the full walk checks a recording's structure (the
// tests use it on what they write and on what comes out of a merge).

#include <QVector>
#include <cstddef>
#include <cstdint>

namespace recjoin {

constexpr size_t kFrameHeaderSize = 40;
constexpr size_t kRecordFileHeaderSize = 40;

struct FrameHeader {
    char type = 0;           // 'I', 'P', 'V' or 'A'
    uint8_t codec = 0;
    uint8_t channel = 0;
    uint8_t flags = 0;       // bit 0: decode only
    uint32_t sequence = 0;
    uint32_t payloadLength = 0;
    uint64_t absoluteTime = 0; // microseconds since 1970 UTC
    uint64_t timeStamp = 0;
    uint8_t format[8] = {};
};

// Reads a 40-byte frame header; false when fewer bytes or no "YDFm".
bool parseFrameHeader(const char *data, size_t len, FrameHeader &out);

// Bytes a frame occupies in a record file: header, payload and padding to a
// multiple of 8.
inline uint64_t frameRecordLength(uint32_t payloadLength) { return (uint64_t(payloadLength) + 47) & ~uint64_t(7); }

// True when the first 16 bytes are those of a finished private record file:
// "ALYDFile" at 0 and "Full" at 12.
bool isFinishedRecordFileHead(const char *data, size_t len);

struct RecordIndexEntry {
    uint64_t time = 0;
    uint64_t offset = 0;
};

struct RecordFileSummary {
    enum Layout { NotRecord, RecordFile, PlainFrames };
    Layout layout = NotRecord;
    bool ok = false;          // the structure holds together
    bool finished = false;    // "Full" marker
    bool secondMagic = false; // "QELTFile"
    uint32_t timeBlockLength = 0;
    uint64_t trailerOffset = 0;
    uint64_t beginTime = 0;   // from the time block
    uint64_t endTime = 0;
    uint64_t firstFrame = 0;  // offset of the first frame record
    uint64_t framesEnd = 0;   // end of the last frame record walked
    int frames = 0;
    int keyFrames = 0;        // 'I' and 'V' frames walked
    QVector<RecordIndexEntry> index; // stored index (finished files)
    bool hasBackInfo = false;
};

// Walks a whole private record file (or a plain frame file) held in memory.
// Never reads outside [data, data + len), never loops without progress.
RecordFileSummary probeRecordFile(const char *data, size_t len);

} // namespace recjoin
