#include "model_msghelper.h"

#include "language_text.h"
#include "widget_popup.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
Model_MsgHelper *&current()
{
    static Model_MsgHelper *h = nullptr;
    return h;
}
constexpr int kStylePlain = 0;
constexpr int kStyleSuccess = 2;
constexpr int kStyleFailure = 3;

QString titleOf(int kind)
{
    switch (kind) {
    case ToastPictureSaved: return languageText(30);
    case ToastVideoSaved: return languageText(303);
    case ToastDocumentSaved:
    case ToastPictureAsDocument: return languageText(81);
    default: return QString();
    }
}
} // namespace

Model_MsgHelper::Model_MsgHelper() = default;

Model_MsgHelper::~Model_MsgHelper()
{
    delete m_popup;
    if (current() == this)
        current() = nullptr;
}

Model_MsgHelper *Model_MsgHelper::instance() { return current(); }
void Model_MsgHelper::setInstance(Model_MsgHelper *helper) { current() = helper; }

Widget_Popup *Model_MsgHelper::ensurePopup()
{
    if (!m_popup)
        m_popup = new Widget_Popup(3000, kStylePlain);
    return m_popup;
}

QPoint Model_MsgHelper::toastPosition(const QRect &available, const QSize &size)
{
    // The bottom right corner of the primary screen's free area, wherever
    // that screen lies on the desktop (it need not start at 0,0).
    return QPoint(available.x() + available.width() - size.width() - 1,
                  available.y() + available.height() - size.height());
}

void Model_MsgHelper::place()
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        m_popup->move(toastPosition(screen->availableGeometry(), m_popup->size()));
    m_popup->show();
}

void Model_MsgHelper::showMessage(const QString &text, bool success, int kind, bool, int timeoutMs, bool)
{
    if (text.isEmpty())
        return;
    const QString title = titleOf(kind);
    Widget_Popup *p = ensurePopup();
    p->setTimeout(timeoutMs, success ? kStyleSuccess : kStyleFailure);
    p->setTitle(title);
    p->setResultStyle(success);
    if (success && kind == ToastPlain)
        p->applyPlainTextColour();
    if (!p->setMessage(text, kind)) {
        delete m_popup;
        m_popup = nullptr;
        return;
    }
    place();
}

void Model_MsgHelper::showSavedFile(const QString &path, bool success, int kind, int timeoutMs)
{
    showMessage(path, success, Widget_Popup::accepts(path, kind) ? kind : ToastPlain, false, timeoutMs, true);
}

void Model_MsgHelper::showLongMessage(const QString &text, int kind)
{
    if (text.isEmpty())
        return;
    Widget_Popup *p = ensurePopup();
    p->setTimeout(6000, kStylePlain);
    p->setTitle(QString());
    if (!p->setMessage(text, kind)) {
        delete m_popup;
        m_popup = nullptr;
        return;
    }
    p->setResultStyle(true);
    place();
}

void Model_MsgHelper::showTitledMessage(const QString &title, const QString &text, int look, bool)
{
    Widget_Popup *p = ensurePopup();
    p->setTimeout(0, kStylePlain);
    p->setTitle(title);
    p->setResultStyle(look == 2);
    if (!p->setMessage(text, ToastPlain)) {
        delete m_popup;
        m_popup = nullptr;
        return;
    }
    p->setFixedSize(400, 200);
    p->raise();
    p->show();
}

void Model_MsgHelper::supportFaceAlarmResp() { emit showFaceAlarm(); }
