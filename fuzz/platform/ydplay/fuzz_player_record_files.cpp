// Local record files opened in the player: the private record file (header,
// time block, frame records, key-frame index) and container files (MP4, AVI)
// read through libavformat. Whatever the file holds, an opened source gives
// an index of real records, frames of whole headers within the file, and
// seeks that stay in the index.
//
// Input: one byte choosing the reader (even: record file, odd: container),
// then the file's bytes.

#include "container_reader.h"
#include "media_frame.h"
#include "record_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

// libavutil's own; declared here so that the target needs no FFmpeg headers.
extern "C" void av_log_set_level(int level);

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

const std::string &scratch()
{
    static const std::string path = [] {
        char shm[] = "/dev/shm/fuzz_player_record_files_XXXXXX";
        char tmp[] = "/tmp/fuzz_player_record_files_XXXXXX";
        char *name = access("/dev/shm", W_OK) == 0 ? shm : tmp;
        const int fd = mkstemp(name);
        check(fd >= 0);
        close(fd);
        return std::string(name);
    }();
    return path;
}

void exercise(ydplay::FrameSource &source, size_t fileSize, bool record)
{
    const auto &index = source.index();
    for (const auto &e : index)
        check(!record || (e.offset < fileSize && e.reference < fileSize));
    std::vector<std::uint8_t> frame;
    auto readSome = [&] {
        for (int i = 0; i < 32 && source.readFrame(frame); ++i) {
            check(frame.size() >= ydplay::kFrameHeaderSize);
            check(!record || frame.size() <= fileSize);
        }
    };
    readSome();
    const std::uint64_t mid = source.beginTime() / 2 + source.endTime() / 2;
    if (source.seek(mid))
        readSome();
    for (size_t i = 0; i < index.size() && i < 8; ++i)
        if (source.seekToIndex(i))
            readSome();
    source.seekToIndex(index.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    av_log_set_level(-8); // AV_LOG_QUIET: a damaged file is what every input is
    std::FILE *f = std::fopen(scratch().c_str(), "wb");
    check(f != nullptr);
    check(std::fwrite(data + 1, 1, size - 1, f) == size - 1);
    std::fclose(f);
    if (data[0] % 2 == 0) {
        ydplay::RecordReader reader;
        if (reader.open(scratch()) == ydplay::OpenError::None) {
            check(!reader.index().empty());
            exercise(reader, size - 1, true);
        }
    } else {
        ydplay::ContainerReader reader;
        if (reader.open(scratch()))
            exercise(reader, size - 1, false);
    }
    return 0;
}
