#include "record_probe.h"

#include <QtEndian>
#include <cstring>

namespace recjoin {

namespace {

constexpr uint64_t kIndexWalkLimit = 1u << 20; // trailer records followed at most

uint32_t u32At(const char *p) { return qFromLittleEndian<quint32>(p); }
uint64_t u64At(const char *p) { return qFromLittleEndian<quint64>(p); }

bool isVideoKey(char type) { return type == 'I' || type == 'V'; }

// Walks frame records from `from` while they are whole frame headers with
// their payload inside the buffer; stops at `limit` (exclusive).
void walkFrames(const char *data, uint64_t limit, uint64_t from, RecordFileSummary &s)
{
    uint64_t pos = from;
    FrameHeader h;
    while (pos <= limit && limit - pos >= kFrameHeaderSize && parseFrameHeader(data + pos, size_t(limit - pos), h)) {
        const uint64_t rec = frameRecordLength(h.payloadLength);
        // The payload itself (without padding) must be inside the buffer; a
        // last record may lack its padding only at the very end.
        if (uint64_t(h.payloadLength) + kFrameHeaderSize > limit - pos)
            break;
        ++s.frames;
        if (isVideoKey(h.type))
            ++s.keyFrames;
        pos += rec;
        s.framesEnd = pos < limit ? pos : limit;
    }
    if (s.framesEnd < from)
        s.framesEnd = from;
}

bool frameTypeAt(const char *data, size_t len, uint64_t offset, char &type)
{
    FrameHeader h;
    if (offset > len || len - offset < kFrameHeaderSize || !parseFrameHeader(data + offset, size_t(len - offset), h))
        return false;
    type = h.type;
    return true;
}

// Reads the trailer of a finished file; true when a usable "ListIdx" record
// whose entries point at 'I' or 'V' frames was found.
bool readTrailer(const char *data, size_t len, RecordFileSummary &s)
{
    uint64_t pos = s.trailerOffset;
    if (pos == 0 || pos >= len)
        return false;
    for (uint64_t walked = 0; walked < kIndexWalkLimit; ++walked) {
        if (len - pos < 16)
            return false;
        const char *rh = data + pos;
        const uint16_t skip = qFromLittleEndian<quint16>(rh + 8);
        const uint16_t entryLen = qFromLittleEndian<quint16>(rh + 10);
        const uint32_t dataLen = u32At(rh + 12);
        if (dataLen < skip)
            return false;
        pos += 16;
        if (std::memcmp(rh, "ListIdx\0", 8) != 0) {
            if (len - pos < dataLen)
                return false;
            pos += dataLen;
            continue;
        }
        const uint64_t remaining = dataLen - skip;
        if (entryLen < 16)
            return false;
        const uint64_t count = remaining / entryLen;
        if (count < 1 || len - pos < uint64_t(skip) + count * entryLen)
            return false;
        const char *e = data + pos + skip;
        s.index.reserve(int(count < 65536 ? count : 65536));
        for (uint64_t i = 0; i < count; ++i, e += entryLen) {
            RecordIndexEntry entry{u64At(e), u64At(e + 8)};
            char type = 0;
            if (!frameTypeAt(data, len, entry.offset, type) || !isVideoKey(type))
                return false;
            s.index.append(entry);
        }
        pos += uint64_t(skip) + count * entryLen;
        if (len - pos >= 16 && std::memcmp(data + pos, "BackInfo", 8) == 0) {
            const uint32_t blockLen = u32At(data + pos + 8);
            s.hasBackInfo = blockLen >= 16 && blockLen <= 512 && len - pos >= blockLen;
        }
        return true;
    }
    return false;
}

} // namespace

bool parseFrameHeader(const char *data, size_t len, FrameHeader &out)
{
    if (len < kFrameHeaderSize || std::memcmp(data, "YDFm", 4) != 0)
        return false;
    out.type = data[4];
    out.codec = uint8_t(data[5]);
    out.channel = uint8_t(data[6]);
    out.flags = uint8_t(data[7]);
    out.sequence = u32At(data + 8);
    out.payloadLength = u32At(data + 12);
    out.absoluteTime = u64At(data + 16);
    out.timeStamp = u64At(data + 24);
    std::memcpy(out.format, data + 32, 8);
    return true;
}

bool isFinishedRecordFileHead(const char *data, size_t len)
{
    return len >= 16 && std::memcmp(data, "ALYDFile", 8) == 0 && std::memcmp(data + 12, "Full", 4) == 0;
}

RecordFileSummary probeRecordFile(const char *data, size_t len)
{
    RecordFileSummary s;
    if (len >= 8 && (std::memcmp(data, "ALYDFile", 8) == 0 || std::memcmp(data, "QELTFile", 8) == 0)) {
        s.layout = RecordFileSummary::RecordFile;
        s.secondMagic = data[0] == 'Q';
        if (len < kRecordFileHeaderSize)
            return s;
        s.timeBlockLength = u32At(data + 8);
        s.finished = std::memcmp(data + 12, "Full", 4) == 0;
        s.trailerOffset = u64At(data + 16);
        if (s.timeBlockLength < 16 || len - kRecordFileHeaderSize < s.timeBlockLength)
            return s;
        s.beginTime = u64At(data + 40);
        s.endTime = u64At(data + 48);
        s.firstFrame = kRecordFileHeaderSize + s.timeBlockLength;
        if (s.finished) {
            if (s.trailerOffset < s.firstFrame || s.trailerOffset > len)
                return s;
            walkFrames(data, s.trailerOffset, s.firstFrame, s);
            // Every byte up to the trailer must be whole frame records.
            s.ok = s.framesEnd == s.trailerOffset && readTrailer(data, len, s);
        } else {
            walkFrames(data, len, s.firstFrame, s);
            s.ok = s.keyFrames >= 2;
        }
        return s;
    }
    if (len >= 4 && std::memcmp(data, "YDFm", 4) == 0) {
        s.layout = RecordFileSummary::PlainFrames;
        walkFrames(data, len, 0, s);
        s.ok = s.keyFrames >= 2;
    }
    return s;
}

} // namespace recjoin
