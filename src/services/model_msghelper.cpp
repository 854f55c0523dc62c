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

void Model_MsgHelper::place()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (screen) {
        // Counted from the desktop's origin, not from the corner of the
        // available area.
        const QRect avail = screen->availableGeometry();
        m_popup->move(avail.width() - m_popup->width() - 1, avail.height() - m_popup->height());
    }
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
