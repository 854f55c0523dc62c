/*
 * Measures how well one colour can be read on another and picks a replacement where it cannot.
 * Colours become luminances, two luminances become a ratio, and the choosers compare that ratio
 * with a minimum. makeItemTextReadable applies this to a view item, while paintedGround finds the
 * ground under a widget's own painting.
 */
#include "readable_text.h"

#include <QStyleOptionViewItem>
#include <QWidget>

#include <cmath>

namespace {
// Turns a channel of 0 to 255 into linear light of 0 to 1. Dark values take the straight part: 10
// / 255 is 0.0392 and gives 0.0030, while 11 already takes the power curve.
double channel(double v)
{
    v /= 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
} // namespace

double relativeLuminance(const QColor &c)
{
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.red()) + 0.7152 * channel(rgb.green()) + 0.0722 * channel(rgb.blue());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableTextColour(const QColor &wanted, const QColor &background, const QColor &fallback)
{
    if (contrastRatio(wanted, background) >= kMinTextContrast)
        return wanted;
    if (fallback.isValid() && contrastRatio(fallback, background) >= kMinTextContrast)
        return fallback;
    // The two ratios multiply to 21, so the better one is at least 4.58 and always reaches the
    // minimum.
    const QColor black(Qt::black), white(Qt::white);
    return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

// The 0.18 below is about where black and white contrast equally with the ground: 0.23 / 0.05 =
// 4.6 against 1.05 / 0.23 = 4.57.
QColor shadeForContrast(const QColor &wanted, const QColor &ground, double minimum)
{
    if (contrastRatio(wanted, ground) >= minimum)
        return wanted;
    // Away from the ground: darker on a light one, lighter on a dark one.
    const bool darken = relativeLuminance(ground) > 0.18;
    const QColor hsl = wanted.toHsl();
    int lightness = hsl.lightness();
    QColor c = wanted;
    while (contrastRatio(c, ground) < minimum && lightness > 0 && lightness < 255) {
        lightness += darken ? -1 : 1;
        c = QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lightness, wanted.alpha());
    }
    // The loop also ends at lightness 0 or 255 with the minimum unmet; black or white then steps
    // in if c misses 4.5 too.
    return contrastRatio(c, ground) >= minimum ? c : readableTextColour(c, ground, QColor());
}

void makeItemTextReadable(QStyleOptionViewItem *option)
{
    const bool selected = option->state & QStyle::State_Selected;
    const QPalette::ColorGroup group = !(option->state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option->state & QStyle::State_Active) ? QPalette::Active
                                                                                : QPalette::Inactive;
    const QPalette::ColorRole textRole = selected ? QPalette::HighlightedText : QPalette::Text;
    QColor background;
    if (selected)
        background = option->palette.color(group, QPalette::Highlight);
    else if (option->backgroundBrush.style() != Qt::NoBrush)
        background = option->backgroundBrush.color();
    else
        background = option->palette.color(group, (option->features & QStyleOptionViewItem::Alternate)
                                                       ? QPalette::AlternateBase
                                                       : QPalette::Base);
    // Translucent backgrounds are drawn over the view's base.
    if (background.alpha() < 255) {
        const QColor base = option->palette.color(group, QPalette::Base);
        const double a = background.alphaF();
        background = QColor::fromRgbF(background.redF() * a + base.redF() * (1 - a),
                                      background.greenF() * a + base.greenF() * (1 - a),
                                      background.blueF() * a + base.blueF() * (1 - a));
    }
    const QColor wanted = option->palette.color(group, textRole);
    // Without a widget this stays invalid, and readableTextColour then goes straight on to black
    // or white.
    const QColor viewText = option->widget ? option->widget->palette().color(group, textRole) : QColor();
    const QColor chosen = readableTextColour(wanted, background, viewText);
    if (chosen != wanted)
        option->palette.setColor(group, textRole, chosen);
}

QColor paintedGround(const QWidget *w)
{
    // A background counts only if it is both filled and opaque; a translucent one lets the search
    // go on to the parent.
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        const QColor c = p->palette().color(p->backgroundRole());
        const bool fills = p->autoFillBackground() || p->testAttribute(Qt::WA_StyledBackground) || p->isWindow();
        if (fills && c.alpha() == 255)
            return c;
    }
    return w ? w->palette().color(QPalette::Window) : QColor();
}
