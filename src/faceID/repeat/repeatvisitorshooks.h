#pragma once
// What the repeat-visitor pages need of the program: toasts, the busy
// indicator, the shared device tree and the shared snapshot table. Start-up
// fills them; an unset hook does nothing (the table falls back to the
// library's own instance).

#include <functional>

class QString;
class QWidget;
class ydTreeModel;
class YdRepeatVisitorsTableModel;

struct RepeatVisitorsHooks {
    std::function<void(const QString &text)> toast;
    std::function<void(QWidget *anchor, int seconds)> showBusy;
    std::function<void()> hideBusy;
    std::function<ydTreeModel *()> treeModel;
    std::function<YdRepeatVisitorsTableModel *()> tableModel;

    static RepeatVisitorsHooks &get();
    static void showToast(const QString &text);
    static void busy(QWidget *anchor, int seconds);
    static void idle();
    static ydTreeModel *tree();
    static YdRepeatVisitorsTableModel *table();
};

// The repeat-visitor page as a tab of another page (the AI search page's
// third tab): a new page owned by `parent`.
QWidget *makeRepeatVisitorsPage(QWidget *parent);
