#include "ydwindowarrangement.h"

#include "language_text.h"
#include "skin_paths.h"
#include "titlebar.h"
#include "window_common.h"
#include "ydwindbase.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStackedWidget>

WindowStatusList captureWindowArrangement(YdWindBase *main,
                                          const std::function<void(QWidget *, MainViewStatus *)> &fillLiveView)
{
    WindowStatusList list;
    if (!main)
        return list;
    QList<YdWindBase *> windows{main};
    for (YdWindBase *w : main->secondaryWindows())
        if (!windows.contains(w))
            windows.append(w);
    for (YdWindBase *w : windows) {
        auto s = std::make_unique<WindowStatus>();
        s->windowGeometry = w->geometry();
        s->isFullScreen = w->isMaximized();
        s->isCurWindow = w->isActiveWindow();
        s->isMainWindow = w == main;
        s->maxTabIndex = w->titleBar()->count() - 1;
        list.push_back(std::move(s));
    }
    if (ydwin::deviceLoginMode())
        return list;
    for (int order = 0; order < pageList.size(); ++order) {
        QWidget *page = pageList[order];
        if (page->objectName() != ydwin::liveViewName())
            continue;
        const int windowIndex = windows.indexOf(qobject_cast<YdWindBase *>(page->window()));
        if (windowIndex < 0)
            continue;
        YdWindBase *w = windows[windowIndex];
        auto view = std::make_unique<ViewStatus>();
        view->viewType = 1;
        view->order = order;
        for (int i = 0; i < w->titleBar()->count(); ++i) {
            if (w->titleBar()->tabData(i).value<void *>() == page) {
                view->isCurView = i == w->titleBar()->currentIndex();
                view->mainViewName = w->titleBar()->tabTitle(i);
            }
        }
        auto cells = std::make_unique<MainViewStatus>();
        if (fillLiveView)
            fillLiveView(page, cells.get());
        view->mainViews.push_back(std::move(cells));
        list[size_t(windowIndex)]->views.push_back(std::move(view));
    }
    return list;
}

void applySavedGeometry(YdWindBase *window, const WindowStatus &saved)
{
    const QRect r = saved.windowGeometry;
    QScreen *screen = QGuiApplication::screenAt(r.topLeft());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect s = screen ? screen->geometry() : QRect(0, 0, 1280, 800);
    bool maximise = saved.isFullScreen;
    if (r.intersects(s)) {
        window->setGeometry(r);
        const QRect visible = r.intersected(s);
        if (visible.width() * 5 < s.width() || visible.height() * 5 < s.height())
            maximise = true;
    } else {
        // Off every screen: same size, centred (global coordinates, as saved).
        window->setGeometry(qMax(0, (s.width() - r.width()) / 2), qMax(0, (s.height() - r.height()) / 2), r.width(),
                            r.height());
    }
    // Restore returns to where the window was put, not to the full screen.
    window->setNormalGeometry(window->geometry());
    if (maximise) {
        window->titleBar()->setMaximizedLook();
        window->showMaxResponse();
    }
}

namespace {

// The live views of one saved window record, opened as tabs of `w`.
bool openSavedViews(YdWindBase *w, const WindowStatus &record,
                    const std::function<QWidget *(YdWindBase *, const ViewStatus &)> &makeLiveView)
{
    bool madeLiveView = false;
    QWidget *current = nullptr;
    for (const auto &view : record.views) {
        if (view->viewType != 1 || !makeLiveView)
            continue;
        QWidget *page = makeLiveView(w, *view);
        if (!page)
            continue;
        page->setObjectName(ydwin::liveViewName());
        const QString title = view->mainViewName.isEmpty() ? languageText(131) : view->mainViewName;
        if (!w->addPage(page, imagePath(QStringLiteral("home/Header/MainViewTab")),
                        imagePath(QStringLiteral("home/Header/MainViewTab_on")), title)) {
            // More live views saved than may be open: this one is dropped.
            delete page;
            continue;
        }
        pageList.append(page);
        madeLiveView = true;
        if (view->isCurView)
            current = page;
    }
    int tab = 0;
    for (int i = 0; current && i < w->titleBar()->count(); ++i)
        if (w->titleBar()->tabData(i).value<void *>() == current)
            tab = i;
    w->titleBar()->setCurrentIndex(tab);
    return madeLiveView;
}

bool restoreViews(YdWindBase *main, const WindowStatusList &saved, bool placeMain,
                  const std::function<QWidget *(YdWindBase *, const ViewStatus &)> &makeLiveView)
{
    bool madeLiveView = false;
    for (const auto &record : saved) {
        if (ydwin::deviceLoginMode()) {
            if (record->isMainWindow && placeMain)
                applySavedGeometry(main, *record);
            continue;
        }
        YdWindBase *w = main;
        if (!record->isMainWindow) {
            w = new YdWindBase(nullptr, 1);
            w->setupSecondaryWindow();
            main->secondaryWindows().append(w);
        }
        if (w != main || placeMain)
            applySavedGeometry(w, *record);
        madeLiveView = openSavedViews(w, *record, makeLiveView) || madeLiveView;
        if (w != main && w->titleBar()->count() == 0) {
            // None of its views could come back: no empty window.
            main->secondaryWindows().removeAll(w);
            delete w;
        }
    }
    return madeLiveView;
}

} // namespace

bool restoreWindowArrangement(YdWindBase *main, const WindowStatusList &saved,
                              const std::function<QWidget *(YdWindBase *, const ViewStatus &)> &makeLiveView)
{
    if (!main)
        return false;
    if (saved.empty()) {
        main->maxWindowRespone();
        return false;
    }
    return restoreViews(main, saved, true, makeLiveView);
}

bool restoreLiveViews(YdWindBase *main, const WindowStatusList &saved,
                      const std::function<QWidget *(YdWindBase *, const ViewStatus &)> &makeLiveView)
{
    return main && restoreViews(main, saved, false, makeLiveView);
}

void closeLiveViews(YdWindBase *main)
{
    if (!main)
        return;
    QList<YdWindBase *> windows{main};
    windows += main->secondaryWindows();
    for (YdWindBase *w : windows) {
        for (int i = w->titleBar()->count() - 1; i >= 0; --i) {
            auto *page = static_cast<QWidget *>(w->titleBar()->tabData(i).value<void *>());
            if (page && page->objectName() == ydwin::liveViewName())
                w->removeTab(i);
        }
    }
}
