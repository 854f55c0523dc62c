// Device replies and reports, cloud answers and files reach the parser as
// any bytes. Whatever they are, the parse that leaves out replaced members
// gives Qt's own error, offset included, and Qt's own document where Qt
// reads the text rightly; the members it leaves out lie apart inside the
// text.
#include "json_document.h"
#include "outside_leak_check.h"

#include <QByteArray>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), int(size));
    int end = 0;
    bool qtMixesUp = false;
    for (const auto &r : yd::json::repeatedMembers(text, &qtMixesUp)) {
        check(r.first >= end && r.second - r.first >= 4 && r.second <= text.size() && text[r.first] == '"' &&
              text[r.second - 1] == ',');
        end = r.second;
    }
    QJsonParseError qtError{}, ourError{};
    QJsonDocument qt;
    {
        // Qt's own parse, the reference, loses what it loses; only the
        // program's is checked for leaks.
        [[maybe_unused]] const yd::test::OutsideLeakCheck reference;
        qt = QJsonDocument::fromJson(text, &qtError);
    }
    const QJsonDocument ours = yd::json::parse(text, &ourError);
    check(qtError.error == ourError.error && qtError.offset == ourError.offset);
    if (!qtMixesUp)
        check(qt.toJson(QJsonDocument::Compact) == ours.toJson(QJsonDocument::Compact));
    return 0;
}
