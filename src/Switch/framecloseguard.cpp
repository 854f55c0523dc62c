#include "framecloseguard.h"

#include "dialog_base.h"

#include <QEvent>
#include <QWidget>

FrameCloseGuard::FrameCloseGuard(QWidget *page, std::function<bool()> mayClose)
    : QObject(page), m_page(page), m_mayClose(std::move(mayClose))
{
}

void FrameCloseGuard::attach()
{
    auto *frame = qobject_cast<Dialog_Base *>(m_page->window());
    if (m_attached || !frame || !frame->titleBar())
        return;
    m_attached = true;
    disconnect(frame->titleBar(), &Dialog_TitleBar::closeRequest, frame, nullptr);
    const QPointer<Dialog_Base> f(frame);
    connect(frame->titleBar(), &Dialog_TitleBar::closeRequest, this, [this, f] {
        if (!f || !m_mayClose())
            return;
        m_confirmed = true;
        f->closeDialog();
    });
    frame->installEventFilter(this);
}

bool FrameCloseGuard::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::Close && watched == m_page->window() && !m_confirmed) {
        if (!m_mayClose()) {
            e->ignore();
            return true;
        }
        m_confirmed = true;
    }
    return QObject::eventFilter(watched, e);
}
