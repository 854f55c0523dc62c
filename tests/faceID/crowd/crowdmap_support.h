#pragma once
// What the group map tests share: the program's hooks as a test sets them
// (the right, the one picture file chosen, the folder the chooser started
// in), pictures made in memory, and mouse events sent through a window as
// the platform would, so that presses, grabs and moves reach the widgets
// the way the operator's do.

#include "crowdsetuphooks.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace crowdmaptest {

struct MapHooks {
    bool allowed = true;
    QString file;
    QString startFolder;
    QString filter;
    int choices = 0;
    void install()
    {
        crowdsetup::Hooks &h = crowdsetup::Hooks::get();
        h.canConfigureAI = [this] { return allowed; };
        h.choosePicture = [this](QWidget *, const QString &folder, const QString &f) {
            ++choices;
            startFolder = folder;
            filter = f;
            return file;
        };
    }
    ~MapHooks() { crowdsetup::Hooks::get() = crowdsetup::Hooks(); }
};

// A picture file's bytes: a floor of one colour with a dark block in its
// top-left quarter, so that zoom and pan show in screenshots.
inline QByteArray pictureBytes(int width, int height, QColor colour, const char *format = "PNG")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.fillRect(QRect(width / 16, height / 16, width / 4, height / 4), QColor(20, 20, 20));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Mouse events through the widget's window, in the widget's coordinates.
inline QPoint inWindow(QWidget *w, QPoint p) { return w->mapTo(w->window(), p); }
inline void press(QWidget *w, QPoint p)
{
    QTest::mousePress(w->window()->windowHandle(), Qt::LeftButton, {}, inWindow(w, p));
}
inline void moveTo(QWidget *w, QPoint p) { QTest::mouseMove(w->window()->windowHandle(), inWindow(w, p)); }
inline void release(QWidget *w, QPoint p)
{
    QTest::mouseRelease(w->window()->windowHandle(), Qt::LeftButton, {}, inWindow(w, p));
}
inline void doubleClick(QWidget *w, QPoint p)
{
    QTest::mouseDClick(w->window()->windowHandle(), Qt::LeftButton, {}, inWindow(w, p));
}
// A press at `from`, moves in `steps` steps and a release at `to`.
inline void drag(QWidget *w, QPoint from, QPoint to, int steps = 5)
{
    press(w, from);
    for (int i = 1; i <= steps; ++i)
        moveTo(w, from + (to - from) * i / steps);
    release(w, to);
}

} // namespace crowdmaptest
