#pragma once
// The frame pictures of the AI scene cards in their vector form, drawn at the
// size of the widget they frame.

#include <QImage>
#include <QSize>
#include <QString>

class QPainter;
class QRectF;

namespace aisceneframes {

// Draws the vector form of skin picture `name` stretched into `target`;
// nothing when the picture is missing.
void draw(QPainter &painter, const QString &name, const QRectF &target);
// The picture at `size` (aspect ratio ignored); a null image when missing.
QImage render(const QString &name, const QSize &size);

} // namespace aisceneframes
