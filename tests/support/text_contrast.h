#pragma once
// Text contrast measured from grabbed pixels: the commonest colour of an area
// is its background, the pixel that stands out most from it is the text.
// Header only; the test links the widgets library (contrastRatio) and the
// application core (the skin's style sheet).

#include "readable_text.h"
#include "skin_paths.h"

#include <QApplication>
#include <QFile>

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QString>

#include <string>

namespace yd::test {

struct MeasuredText {
    QColor background, text;
    double ratio = 1;
    std::string describe(const QString &what) const
    {
        return QStringLiteral("%1: text %2 on %3, contrast %4:1")
            .arg(what, text.name(), background.name())
            .arg(ratio, 0, 'f', 2)
            .toStdString();
    }
};

inline MeasuredText measureText(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    MeasuredText m;
    int best = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > best)
            best = it.value(), m.background = QColor(it.key());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double ratio = contrastRatio(QColor(it.key()), m.background);
        if (ratio > m.ratio)
            m.ratio = ratio, m.text = QColor(it.key());
    }
    return m;
}

// The program's style sheet for the life of the object, as at start-up.
class SkinStyleSheetScope {
public:
    SkinStyleSheetScope()
    {
        QFile qss(skinResourcePath(QStringLiteral("Trelmark_gray1"), SkinQss, true));
        if (qss.open(QIODevice::ReadOnly))
            qApp->setStyleSheet(QString::fromUtf8(qss.readAll()));
    }
    ~SkinStyleSheetScope() { qApp->setStyleSheet(QString()); }
    bool loaded() const { return !qApp->styleSheet().isEmpty(); }
};

} // namespace yd::test
