// A stand-in program for the window-system drag test: two windows on a real
// X display, a tab pulled out of the first and released over the second
// window's title bar through the platform's own drag and drop, then out of
// that window onto empty desktop. Prints the windows' pages, in tab order,
// after each drop.
#include "titlebar.h"
#include "ydtab.h"
#include "ydwindbase.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <memory>
#include <cstdio>

namespace {

QStringList pageNames(YdWindBase *w)
{
    QStringList names;
    for (int i = 0; i < w->titleBar()->count(); ++i)
        names << static_cast<QWidget *>(w->titleBar()->tabData(i).value<void *>())->objectName();
    return names;
}

QWidget *page(const QString &name)
{
    auto *w = new QWidget;
    w->setObjectName(name);
    return w;
}

void send(QWidget *to, QEvent::Type type, QPoint global, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, to->mapFromGlobal(global), global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    QApplication::sendEvent(to, &e);
}

// Presses tab `index` of `from`, pulls it out of the bar and, while the
// drag runs (a nested loop), moves to `over` in small steps, as a hand
// would, and releases there.
void dragTab(YdWindBase *from, int index, QPoint over)
{
    YdTab *tab = from->titleBar()->tab(index);
    const QPoint start = tab->mapToGlobal(QPoint(10, 10));
    QCursor::setPos(start);
    send(tab, QEvent::MouseButtonPress, start, Qt::LeftButton);
    auto steps = std::make_shared<int>(0);
    auto *driver = new QTimer(qApp);
    QObject::connect(driver, &QTimer::timeout, [=] {
        ++*steps;
        const QPoint at = over + QPoint(*steps % 2, 0);
        QCursor::setPos(at);
        send(from, QEvent::MouseMove, at, Qt::LeftButton);
        if (*steps == 6) {
            send(from, QEvent::MouseButtonRelease, over, Qt::NoButton);
            driver->stop();
            driver->deleteLater();
        }
    });
    driver->start(20);
    send(tab, QEvent::MouseMove, tab->mapToGlobal(QPoint(12, from->titleBar()->height() + 40)), Qt::LeftButton);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    auto *main = new YdWindBase(nullptr, 0);
    firstMainWindow = main;
    main->setMinimumSize(0, 0);
    main->setGeometry(0, 0, 700, 500);
    main->addPage(page("home"), QString(), QString(), "home");
    main->addPage(page("Local_Log"), QString(), QString(), "log");
    auto *second = new YdWindBase(nullptr, 1);
    second->setupSecondaryWindow();
    second->setMinimumSize(0, 0);
    second->setGeometry(800, 0, 700, 500);
    main->secondaryWindows().append(second);
    second->addPage(page("Emap_Config"), QString(), QString(), "map");
    main->show();
    second->show();

    QTimer::singleShot(30000, &app, [] {
        std::printf("timed out\n");
        QCoreApplication::exit(3);
    });
    // Once both windows are on the display: pull the log tab out of the
    // first bar and release it over the second bar; then, once that drag
    // has ended, pull it out of the second window and release it over empty
    // desktop, where it gets a window of its own.
    auto *steps = new QTimer(&app);
    auto phase = std::make_shared<int>(0);
    QObject::connect(steps, &QTimer::timeout, [=] {
        const bool shown = main->windowHandle() && main->windowHandle()->isExposed() && second->windowHandle() &&
                           second->windowHandle()->isExposed();
        const bool dragging = main->findChild<QDrag *>() || second->findChild<QDrag *>();
        if (!shown || dragging)
            return;
        if (*phase == 0) {
            *phase = 1;
            const QPoint over =
                second->titleBar()->mapToGlobal(QPoint(second->titleBar()->tab(0)->homeRect().right() + 30, 12));
            dragTab(main, 1, over);
        } else if (*phase == 1 && second->titleBar()->count() == 2) {
            *phase = 2;
            std::printf("second %s\n", qPrintable(pageNames(second).join(",")));
            std::printf("main %s\n", qPrintable(pageNames(main).join(",")));
            dragTab(second, pageNames(second).indexOf("Local_Log"), QPoint(1500, 850));
        } else if (*phase == 2 && main->secondaryWindows().size() == 2) {
            YdWindBase *third = main->secondaryWindows().last();
            std::printf("third %s at %d,%d\n", qPrintable(pageNames(third).join(",")), third->x(), third->y());
            std::printf("second %s\n", qPrintable(pageNames(second).join(",")));
            std::fflush(stdout);
            QCoreApplication::exit(0);
        }
    });
    steps->start(20);
    return app.exec();
}
