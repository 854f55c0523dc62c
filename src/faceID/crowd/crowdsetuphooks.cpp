#include "crowdsetuphooks.h"

#include "language_text.h"
#include "model_msghelper.h"

namespace crowdsetup {

namespace {
constexpr int kNoRightText = 1752;
}

Hooks &Hooks::get()
{
    static Hooks hooks;
    return hooks;
}

bool aiConfigAllowed()
{
    const Hooks &h = Hooks::get();
    return h.canConfigureAI && h.canConfigureAI();
}

bool requireAiConfig()
{
    if (aiConfigAllowed())
        return true;
    toast(kNoRightText, false);
    return false;
}

bool confirmed(QWidget *parent, const QString &question)
{
    const Hooks &h = Hooks::get();
    return h.confirm && h.confirm(parent, question);
}

void showBusy(QWidget *anchor, int seconds)
{
    if (Hooks::get().showBusy)
        Hooks::get().showBusy(anchor, seconds);
}

void hideBusy()
{
    if (Hooks::get().hideBusy)
        Hooks::get().hideBusy();
}

QString chooseOnePicture(QWidget *parent, const QString &folder, const QString &filter)
{
    const Hooks &h = Hooks::get();
    return h.choosePicture ? h.choosePicture(parent, folder, filter) : QString();
}

void toastText(const QString &text, bool success)
{
    if (Model_MsgHelper *h = Model_MsgHelper::instance())
        h->showMessage(text, success, 0, false, 3000, true);
}

void toast(int textNumber, bool success) { toastText(languageText(textNumber), success); }

} // namespace crowdsetup

namespace crowdsetup {
QJsonObject loggable(QJsonObject reply)
{
    reply.remove(QStringLiteral("x-download-token"));
    return reply;
}

bool isEmptyReply(const QJsonObject &reply)
{
    for (auto it = reply.begin(); it != reply.end(); ++it)
        if (it.key() != QLatin1String("currentIndex") && it.key() != QLatin1String("htt_status") &&
            it.key() != QLatin1String("x-download-token"))
            return false;
    return true;
}
} // namespace crowdsetup
