#include "hovercursor.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace hovercursor {
namespace {

bool g_shown = false;

// Takes the hand back when the mouse leaves a widget it was shown over.
class LeaveWatch : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::Leave:
        case QEvent::Hide:
        case QEvent::WindowDeactivate:
            hideHand();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, e);
    }
};

LeaveWatch &watch()
{
    static LeaveWatch *w = new LeaveWatch;
    return *w;
}

} // namespace

void showHand(const QWidget *over)
{
    if (over) {
        // Installing twice keeps one filter: Qt moves it to the front.
        const_cast<QWidget *>(over)->installEventFilter(&watch());
    }
    if (g_shown) {
        QGuiApplication::changeOverrideCursor(Qt::PointingHandCursor);
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
    g_shown = true;
}

void hideHand()
{
    if (!g_shown)
        return;
    g_shown = false;
    QGuiApplication::restoreOverrideCursor();
}

bool handShown() { return g_shown; }

} // namespace hovercursor
