#pragma once
// Type checks of the switch's replies before a page takes them: a member
// may be missing (it reads as empty or 0), but one that is there must have
// the type the page reads, or the whole reply is refused.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <initializer_list>
#include <utility>

namespace yd::sw {

using MemberTypes = std::initializer_list<std::pair<const char *, QJsonValue::Type>>;

// The first member of `obj` that is present with another type than
// `types` says, empty when none.
inline QString wrongMember(const QJsonObject &obj, MemberTypes types)
{
    for (const auto &t : types) {
        const auto it = obj.constFind(QLatin1String(t.first));
        if (it != obj.constEnd() && it.value().type() != t.second)
            return QLatin1String(t.first);
    }
    return QString();
}

// The same for an array whose elements must all be objects.
inline bool objectsOnly(const QJsonArray &a)
{
    for (const QJsonValue &v : a)
        if (!v.isObject())
            return false;
    return true;
}

} // namespace yd::sw
