#pragma once
// A switch dialog whose close would cut off work under way (an upload):
// its frame's close button and a close by the window system ask first. The
// page attaches the guard once it is shown inside its frame (the frame
// leaves Escape alone).
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

class FrameCloseGuard : public QObject {
public:
    // `mayClose` asks the operator when needed; true lets the frame close.
    FrameCloseGuard(QWidget *page, std::function<bool()> mayClose);
    // From the page's showEvent: takes over its frame's close, once.
    void attach();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QWidget *m_page;
    std::function<bool()> m_mayClose;
    bool m_attached = false;
    bool m_confirmed = false;
};
