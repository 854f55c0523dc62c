/*
 * Loads the speaker's address over plain HTTP in a fixed-size view and runs a stack-built modal
 * frame around it, so the call blocks in exec() until that frame closes.
 */
#include "speakerwebpage.h"

#include "dialog_base.h"
#include "language_text.h"

#include <QString>
#include <QUrl>
#include <QWebEngineView>

void runSpeakerWebPage(const QString &address, QWidget *parent)
{
    constexpr int kSpeakerPageTitle = 2797;
    auto *view = new QWebEngineView;
    view->setObjectName(QStringLiteral("speakerWebView"));
    view->setFixedSize(870, 630);
    view->load(QUrl(QStringLiteral("http://%1").arg(address)));
    Dialog_Base frame(view, languageText(kSpeakerPageTitle), parent);
    frame.setWindowModality(Qt::ApplicationModal);
    frame.show();
    frame.activateWindow();
    frame.raise();
    frame.exec();
}
