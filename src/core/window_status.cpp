#include "window_status.h"

#include "device_login_mode.h"
#include "model_settings.h"

#include <QDebug>
#include <QSettings>

#include <new>

namespace {

std::unique_ptr<QSettings> openStatusFile()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       Model_Settings::organizationName(),
                                       Model_Settings::statusSettingsPath());
}

// Opens the array `name` for reading and gives the number of its entries to
// read, never more than an arrangement can hold.
int readArray(QSettings &s, const QString &name)
{
    return qBound(0, s.beginReadArray(name), kMaxWindowStatusEntries);
}

void writeList(QSettings &s, const WindowStatusList &windows)
{
    s.beginWriteArray("window_status", int(windows.size()));
    for (size_t w = 0; w < windows.size(); ++w) {
        const WindowStatus &win = *windows[w];
        s.setArrayIndex(int(w));
        s.setValue("windowGeometry", win.windowGeometry);
        s.setValue("isFullScreen", win.isFullScreen);
        s.setValue("isCurWindow", win.isCurWindow);
        s.setValue("isMainWindow", win.isMainWindow);
        s.setValue("maxTabIndex", win.maxTabIndex);
        s.beginWriteArray("view_status", int(win.views.size()));
        for (size_t v = 0; v < win.views.size(); ++v) {
            const ViewStatus &view = *win.views[v];
            s.setArrayIndex(int(v));
            s.setValue("viewType", view.viewType);
            s.setValue("isCurView", view.isCurView);
            s.setValue("order", view.order);
            s.setValue("mainViewName", view.mainViewName);
            s.beginWriteArray("mainview_status", int(view.mainViews.size()));
            for (size_t m = 0; m < view.mainViews.size(); ++m) {
                const MainViewStatus &wall = *view.mainViews[m];
                s.setArrayIndex(int(m));
                s.setValue("isFullScreen", wall.isFullScreen);
                s.setValue("screenIndex", wall.screenIndex);
                s.setValue("screenBeginIndex", wall.screenBeginIndex);
                s.setValue("isScreenEnlarge", wall.isScreenEnlarge);
                s.setValue("autoSwitchInterval", wall.autoSwitchInterval);
                s.setValue("autoSwitchIndependent", wall.autoSwitchIndependent);
                s.setValue("autoSwitchIsOn", wall.autoSwitchIsOn);
                s.beginWriteArray("stream_status", int(wall.streams.size()));
                for (size_t c = 0; c < wall.streams.size(); ++c) {
                    const StreamStatus &cell = *wall.streams[c];
                    s.setArrayIndex(int(c));
                    s.setValue("groupChannelID", qlonglong(cell.groupChannelID));
                    s.setValue("videoIndex", cell.videoIndex);
                    s.setValue("isCurSelected", cell.isCurSelected);
                    s.setValue("isSoundOn", cell.isSoundOn);
                }
                s.endArray();
            }
            s.endArray();
            s.beginWriteArray("Emap_status", view.emapIds.size());
            for (int e = 0; e < view.emapIds.size(); ++e) {
                s.setArrayIndex(e);
                s.setValue("emapIDIndex", view.emapIds.at(e));
            }
            s.endArray();
        }
        s.endArray();
    }
    s.endArray();
}

WindowStatusList readList(QSettings &s)
{
    WindowStatusList windows;
    const int windowCount = readArray(s, QStringLiteral("window_status"));
    for (int w = 0; w < windowCount; ++w) {
        s.setArrayIndex(w);
        auto win = std::make_unique<WindowStatus>();
        win->windowGeometry = s.value("windowGeometry").toRect();
        win->isFullScreen = s.value("isFullScreen").toBool();
        win->isCurWindow = s.value("isCurWindow").toBool();
        win->isMainWindow = s.value("isMainWindow").toBool();
        win->maxTabIndex = s.value("maxTabIndex").toInt();
        const int viewCount = readArray(s, QStringLiteral("view_status"));
        for (int v = 0; v < viewCount; ++v) {
            s.setArrayIndex(v);
            auto view = std::make_unique<ViewStatus>();
            view->viewType = s.value("viewType").toInt();
            view->isCurView = s.value("isCurView").toBool();
            view->order = s.value("order").toInt();
            view->mainViewName = s.value("mainViewName").toString();
            const int wallCount = readArray(s, QStringLiteral("mainview_status"));
            for (int m = 0; m < wallCount; ++m) {
                s.setArrayIndex(m);
                auto wall = std::make_unique<MainViewStatus>();
                wall->isFullScreen = s.value("isFullScreen").toBool();
                wall->screenIndex = s.value("screenIndex").toInt();
                wall->screenBeginIndex = s.value("screenBeginIndex").toInt();
                wall->isScreenEnlarge = s.value("isScreenEnlarge").toInt();
                wall->autoSwitchInterval = s.value("autoSwitchInterval").toInt();
                wall->autoSwitchIndependent = s.value("autoSwitchIndependent").toInt();
                wall->autoSwitchIsOn = s.value("autoSwitchIsOn").toInt();
                const int cellCount = readArray(s, QStringLiteral("stream_status"));
                for (int c = 0; c < cellCount; ++c) {
                    s.setArrayIndex(c);
                    auto cell = std::make_unique<StreamStatus>();
                    cell->groupChannelID = s.value("groupChannelID").toLongLong();
                    cell->videoIndex = s.value("videoIndex").toInt();
                    cell->isCurSelected = s.value("isCurSelected").toInt();
                    cell->isSoundOn = s.value("isSoundOn").toInt();
                    wall->streams.push_back(std::move(cell));
                }
                s.endArray();
                view->mainViews.push_back(std::move(wall));
            }
            s.endArray();
            const int emapCount = readArray(s, QStringLiteral("Emap_status"));
            for (int e = 0; e < emapCount; ++e) {
                s.setArrayIndex(e);
                view->emapIds.append(s.value("emapIDIndex").toInt());
            }
            s.endArray();
            win->views.push_back(std::move(view));
        }
        s.endArray();
        windows.push_back(std::move(win));
    }
    s.endArray();
    return windows;
}

} // namespace

// Qt turns "@Variant(...)" values back into objects while they are read, and
// a list in one may claim more entries than memory holds: Qt then throws.
// Such a file restores nothing.
WindowStatusList readListOrNothing(QSettings &s)
{
    try {
        return readList(s);
    } catch (const std::bad_alloc &) {
        qWarning() << "window status file holds a value that cannot be read:" << s.fileName();
        return {};
    }
}

WindowStatusList loadWindowStatus()
{
    return readListOrNothing(*openStatusFile());
}

WindowStatusList readWindowStatusFile(const QString &path)
{
    QSettings s(path, QSettings::IniFormat);
    return readListOrNothing(s);
}

void saveWindowStatus(WindowStatusList &windows)
{
    if (DeviceLoginMode == 1) {
        // Keep the arrangement of the last normal run; only the main window's
        // own placement follows this device-login run.
        WindowStatusList stored = loadWindowStatus();
        for (const auto &given : windows) {
            if (!given->isMainWindow)
                continue;
            for (auto &kept : stored) {
                if (!kept->isMainWindow)
                    continue;
                kept->windowGeometry = given->windowGeometry;
                kept->isFullScreen = given->isFullScreen;
                kept->isCurWindow = given->isCurWindow;
                kept->isMainWindow = given->isMainWindow;
                kept->maxTabIndex = given->maxTabIndex;
            }
        }
        windows = std::move(stored);
    }
    auto file = openStatusFile();
    file->clear();
    file->sync();   // nothing of an earlier, longer arrangement may remain
    writeList(*file, windows);
    file->sync();
}
