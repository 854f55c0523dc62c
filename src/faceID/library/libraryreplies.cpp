#include "libraryreplies.h"

#include <QJsonArray>
#include <QJsonValue>

namespace libraryreplies {

QList<int> resultsOf(const QJsonObject &data)
{
    QList<int> out;
    const QJsonValue r = data.value(QLatin1String("Result"));
    if (r.isArray()) {
        for (const QJsonValue &v : r.toArray())
            out << (v.isDouble() ? v.toInt() : -1);
    } else if (r.isDouble()) {
        out << r.toInt();
    }
    return out;
}

} // namespace libraryreplies
