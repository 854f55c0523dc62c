#pragma once
// What the tests of the AI scene window share: a busy indicator that only
// counts, and the texts of the program's toasts.

#include "aiscene_cards_support.h"
#include "model_msghelper.h"
#include "widget_popup.h"
#include "ydaiscene.h"

#include <QJsonDocument>

namespace scenepagetest {

// A reply or body written as JSON text.
inline QJsonObject json(const char *text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// Counts the shows and hides; never blocks.
class CountingBusy : public ydAIScene::BusyIndicator {
public:
    void showWaiting(QWidget *anchor, int seconds) override
    {
        ++shown;
        lastAnchor = anchor;
        lastSeconds = seconds;
    }
    void hideWaiting() override { ++hidden; }
    int shown = 0;
    int hidden = 0;
    QWidget *lastAnchor = nullptr;
    int lastSeconds = 0;
};

inline QString toastOf(const Model_MsgHelper &toasts)
{
    return toasts.popup() && toasts.popup()->isVisible() ? toasts.popup()->messageText() : QString();
}

inline void hideToast(Model_MsgHelper &toasts)
{
    if (toasts.popup())
        toasts.popup()->hide();
}

} // namespace scenepagetest
