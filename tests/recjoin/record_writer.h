#pragma once
// Test support: writes recordings in the private record file layout (file
// header, time block, padded frame records, "ListIdx" trailer) and bare
// frame records, so that merges run on files shaped like real recordings.

#include <QByteArray>
#include <QVector>
#include <cstdint>

namespace recjoin::test {

struct TestFrame {
    char type = 'P';
    uint8_t codec = 1;
    uint8_t channel = 0;
    uint8_t flags = 0;
    uint32_t sequence = 0;
    uint64_t absoluteTime = 0;
    QByteArray payload;
};

// Header and payload of one frame, unpadded.
QByteArray frameBytes(const TestFrame &f);

// A recording of `frames` in the order given. A finished file carries "Full",
// its times, the trailer with one index entry per 'I' and 'V' frame and,
// when `backInfo` is set, a 512-byte "BackInfo" block; an unfinished one is
// what a recorder leaves while writing: "Data", trailer offset 0, zero times.
// Like the recorder, frames before the first 'I' frame are left out.
QByteArray recordFile(const QVector<TestFrame> &frames, bool finished = true, bool backInfo = false);

// Frame records back to back without a file header.
QByteArray plainFrames(const QVector<TestFrame> &frames);

// A simple video sequence: an 'I' frame every `gop` frames, 'P' frames
// between, an audio frame after each video frame when `audio` is set;
// payload sizes vary with `seed` so that padding of every length occurs.
QVector<TestFrame> videoSequence(int count, int gop, bool audio, uint32_t seed, uint64_t startTime = 1700000000000000ull);

} // namespace recjoin::test
