// Language files come from the program folder, where anyone who can replace
// them can hand the loader any bytes: it must never crash or hang on them.
#include "language_text.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const QStringList texts = readLanguageTexts(buffer);
    volatile int total = 0;
    for (const QString &t : texts)
        total = total + t.size();
    return 0;
}
