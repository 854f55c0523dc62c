#pragma once
// How the operator left the screen: every top-level window, the live-view
// pages in each, their video walls and the channel in each open cell. Saved
// when the main window closes and read when it is built again, in the file
// "statusConfig" beside the user ini.

#include <QList>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

struct StreamStatus {
    qint64 groupChannelID = 0;
    int videoIndex = 0;
    int isCurSelected = 0;
    int isSoundOn = 0;
};

struct MainViewStatus {
    bool isFullScreen = false;
    int screenIndex = 0;
    int screenBeginIndex = 0;
    int isScreenEnlarge = 0;
    int autoSwitchInterval = 0;
    int autoSwitchIndependent = 0;
    int autoSwitchIsOn = 0;
    std::vector<std::unique_ptr<StreamStatus>> streams;
};

struct ViewStatus {
    int viewType = 0;   // 1: live view (the restore ignores other kinds)
    bool isCurView = false;
    int order = 0;
    QString mainViewName;
    std::vector<std::unique_ptr<MainViewStatus>> mainViews;
    QList<int> emapIds;
};

struct WindowStatus {
    QRect windowGeometry;
    bool isFullScreen = false;
    bool isCurWindow = false;
    bool isMainWindow = false;
    int maxTabIndex = 0;
    std::vector<std::unique_ptr<ViewStatus>> views;
};

using WindowStatusList = std::vector<std::unique_ptr<WindowStatus>>;

// The most entries read from any one array of the file: no arrangement holds
// more windows, views, walls, cells or maps than a wall has cells, so a larger
// stated size is damage and is not followed.
constexpr int kMaxWindowStatusEntries = 256;

// The saved arrangement; empty when nothing (or nothing readable) was saved.
WindowStatusList loadWindowStatus();
// The arrangement held in the window-state file at `path` (what
// loadWindowStatus reads from the program's own file); the file is outside
// input, so damaged or edited content loads as whatever of it is readable;
// a file holding a value in Qt's serialised form ("@Variant(...)", never
// written by this program) loads nothing, with a warning.
WindowStatusList readWindowStatusFile(const QString &path);
// Replaces the saved arrangement with `windows`. In device-login mode only the
// main windows' own fields follow this run: the stored arrangement is kept,
// and `windows` afterwards holds what was written.
void saveWindowStatus(WindowStatusList &windows);

// Each account's own arrangement, kept beside the window-state file in a
// file of the same form per account id: what that account left when another
// account took over or when the program closed, so that the next account
// does not inherit it and the account finds it again at its next login.
WindowStatusList loadUserWindowStatus(qint64 userId);
void saveUserWindowStatus(qint64 userId, const WindowStatusList &windows);
// Whether the arrangement of `userId` was kept; with a negative id, whether
// any account's was (a profile from before accounts kept their own has none).
bool userWindowStatusKept(qint64 userId);
// A deleted account's arrangement goes with it: a later account given the
// same id must not inherit it.
void forgetUserWindowStatus(qint64 userId);
