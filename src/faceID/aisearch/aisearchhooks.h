#pragma once
// What the AI search pages need of the program: toasts, the busy indicator,
// the shared tree, the application's AI hub, the tabs that other pages bring,
// and the customer switches that change the pages. Start-up fills them; an
// unset hook does nothing (or falls back to the object the library can find
// by itself).

#include <QString>

#include <functional>

class FaceOperateObj;
class QWidget;
class ydTreeModel;

struct AiSearchHooks {
    // A plain toast of 3000 ms.
    std::function<void(const QString &text)> toast;
    // The application's busy indicator over `anchor` for at most `seconds`.
    std::function<void(QWidget *anchor, int seconds)> showBusy;
    std::function<void()> hideBusy;
    // The shared device and channel tree; unset: the program's tree.
    std::function<ydTreeModel *()> treeModel;
    // The application-wide AI hub (face-group lists); unset: the device
    // layer's global hub.
    std::function<FaceOperateObj *()> appHub;
    // The repeat-visitor and licence-plate tabs of the AI search page.
    std::function<QWidget *(QWidget *parent)> makeRepeatVisitorsTab;
    std::function<QWidget *(QWidget *parent)> makePlateTab;

    static AiSearchHooks &get();

    // The calls with their fallbacks.
    static void showToast(const QString &text);
    static void busy(QWidget *anchor, int seconds);
    static void idle();
    static ydTreeModel *tree();
    static FaceOperateObj *applicationHub();
};

// The customer switches of the AI search pages (false in the standard build;
// a customer build sets its own at start-up).
struct AiSearchSwitches {
    // One edition: no repeat-visitor and plate tabs, no attribute filter, no
    // no-vehicle target and three search types fewer.
    bool customerReducedAi = false;
    // One edition: the face tab searches a day, a week or a month ending at
    // the chosen end date.
    bool customerPeriodSearch = false;
    // One brand: pop-ups on a grey background.
    bool greyPopupStyle = false;
    // Two editions: the picture export of plate records also offers the
    // sheet and CSV lists.
    bool exportListOptions[2] = {};
    // The eight colour themes of the page, tried in order.
    bool colourThemes[8] = {};

    static AiSearchSwitches &get();
};

// The UI language value of Persian.
constexpr int kPersianLanguage = 0x200000;
// Whether the UI language setting selects Persian.
bool aiSearchPersian();
