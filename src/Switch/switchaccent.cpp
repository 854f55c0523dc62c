#include "switchaccent.h"

#include <QFrame>

namespace yd::sw {

SwitchStyleFlags &switchStyleFlags()
{
    static SwitchStyleFlags flags;
    return flags;
}

QString accentColour()
{
    const SwitchStyleFlags &f = switchStyleFlags();
    if (f.graphite)
        return QStringLiteral("#16272f");
    if (f.tan)
        return QStringLiteral("#c99580");
    if (f.dark)
        return QStringLiteral("#dddddd");
    if (f.lilac)
        return QStringLiteral("#8f32d2");
    if (f.teal)
        return QStringLiteral("#23a4a4");
    return QStringLiteral("#336ed3");
}

QFrame *sectionLine(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(4);
    const QString c = accentColour();
    line->setStyleSheet(QStringLiteral("border-top: 4px solid %1; background-color: %1;").arg(c));
    return line;
}

} // namespace yd::sw
