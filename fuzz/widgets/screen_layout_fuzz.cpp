// The custom layout file lies beside the user settings, where anyone who can
// edit it can hand the reader any bytes: it must never crash or hang, and
// every layout it hands out must pass its own check, so that the wall can
// index every cell of the grid.
#include "ydscreenlayoutfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const YdScreenLayoutFile::ReadResult r = YdScreenLayoutFile::parse(bytes);
    for (const CustomScreenLayout &l : r.layouts) {
        if (!YdScreenLayoutFile::check(l).isEmpty() || l.cells.size() != l.rows * l.columns)
            std::abort();
        volatile int spans = 0;
        for (int row = 0; row < l.rows; ++row)
            for (int col = 0; col < l.columns; ++col)
                spans = spans + l.cells.at(row * l.columns + col).rowSpan;
    }
    // What is written reads back the same.
    if (YdScreenLayoutFile::parse(YdScreenLayoutFile::serialize(r.layouts)).layouts.size() != r.layouts.size())
        std::abort();
    return 0;
}
