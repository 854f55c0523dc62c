// A stand-in program for the window-system drag test: two windows on a real
// X display, a tab pulled out of the first and released over the second
// window's title bar through the platform's own drag and drop. Prints the
// second window's pages, in tab order, after the drop.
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
    // Report as soon as the second window took the page.
    QObject::connect(second->titleBar(), &TitleBar::dragIn, &app, [=] {
        QTimer::singleShot(0, [=] {
            std::printf("second %s\n", qPrintable(pageNames(second).join(",")));
            std::printf("main %s\n", qPrintable(pageNames(main).join(",")));
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    });

    // Once both windows are on the display, pull the tab out of the first
    // bar; while the drag runs (a nested loop), move over the second bar in
    // small steps, as a hand would, and release there.
    auto *start = new QTimer(&app);
    QObject::connect(start, &QTimer::timeout, [=] {
        if (!main->windowHandle() || !main->windowHandle()->isExposed() || !second->windowHandle() ||
            !second->windowHandle()->isExposed())
            return;
        start->stop();
        YdTab *tab = main->titleBar()->tab(1);
        const QPoint from = tab->mapToGlobal(QPoint(10, 10));
        QCursor::setPos(from);
        send(tab, QEvent::MouseButtonPress, from, Qt::LeftButton);
        const QPoint over =
            second->titleBar()->mapToGlobal(QPoint(second->titleBar()->tab(0)->homeRect().right() + 30, 12));
        auto steps = std::make_shared<int>(0);
        auto *driver = new QTimer(qApp);
        QObject::connect(driver, &QTimer::timeout, [=] {
            ++*steps;
            const QPoint at = over + QPoint(*steps % 2, 0);
            QCursor::setPos(at);
            send(second, QEvent::MouseMove, at, Qt::LeftButton);
            if (*steps == 6) {
                send(second, QEvent::MouseButtonRelease, over, Qt::NoButton);
                driver->stop();
            }
        });
        driver->start(20);
        send(tab, QEvent::MouseMove, tab->mapToGlobal(QPoint(12, main->titleBar()->height() + 40)), Qt::LeftButton);
    });
    start->start(20);
    return app.exec();
}
