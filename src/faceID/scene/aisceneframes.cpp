/*
 * Turns a named skin SVG into pixels, either straight onto a caller's painter or into a new image,
 * after making sure that the compiled-in drawings are registered.
 */
#include "aisceneframes.h"

#include "skin_paths.h"

#include <QPainter>
#include <QSvgRenderer>

// The frame drawings are compiled into this library; register them before
// the first is looked up.
static void registerFrames()
{
    static const bool done = [] {
        // Q_INIT_RESOURCE cannot be expanded inside a namespace, so this helper stands above
        // aisceneframes. The static initialiser runs it once per process.
        Q_INIT_RESOURCE(faceidscene);
        return true;
    }();
    (void)done;
}

namespace aisceneframes {

void draw(QPainter &painter, const QString &name, const QRectF &target)
{
    registerFrames();
    QSvgRenderer svg(svgImagePath(name));
    if (!svg.isValid())
        return;
    svg.setAspectRatioMode(Qt::IgnoreAspectRatio);
    svg.render(&painter, target);
}

QImage render(const QString &name, const QSize &size)
{
    registerFrames();
    QSvgRenderer svg(svgImagePath(name));
    if (!svg.isValid() || size.isEmpty())
        return QImage();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; areas the drawing leaves open must be transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    svg.setAspectRatioMode(Qt::IgnoreAspectRatio);
    svg.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

} // namespace aisceneframes
