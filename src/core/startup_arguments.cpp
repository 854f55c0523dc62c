#include "startup_arguments.h"

#include <QList>
#include <QString>

std::optional<QByteArray> scaleFactorArgument(int argc, const char *const *argv)
{
    if (argc != 2 || !argv || !argv[1])
        return std::nullopt;
    const QList<QByteArray> parts = QByteArray(argv[1]).split(':');
    if (parts.size() < 2)
        return std::nullopt;
    const float f = QString::fromLatin1(parts.at(1)).toFloat();   // not a number: 0
    const double d = double(f);
    if (d > 1.1 || (d >= 0.1 && d <= 0.8))
        return parts.at(1);
    return std::nullopt;
}
