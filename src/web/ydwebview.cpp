#include "ydwebview.h"

#include "webreports.h"
#include "ydwebpage.h"

#include <QDebug>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QUrl>


ydWebConext::ydWebConext(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<QJsonObject>("QJsonObject");
}

void ydWebConext::recvMsgFromWeb(const QString &msg)
{
    m_in = msg;
    emit recvMsg(msg);
}

void ydWebConext::recvFromWebEncode(const QString &msg)
{
    m_in = webui::decodeWebText(msg);
    emit recvMsg(m_in);
}

void ydWebConext::recvJsonData(const QString &val)
{
    emit recvMsgJson(webui::webJsonMessage(val));
}

void ydWebConext::sendData(const QJsonValue &value)
{
    QByteArray text;
    if (value.isObject())
        text = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        text = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    if (text.isEmpty())
        return;
    m_out = QString::fromUtf8(text) + '\n';
    emit sendToWebData(m_out);
}

void ydWebConext::sendJson(const QJsonObject &object)
{
    m_outJson = object;
    m_out = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
    emit sendJsonToWeb(m_out);
}

ydWebView::ydWebView(QObject *parent) : QWebEnginePage(parent) { init(); }

ydWebView::ydWebView(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent) { init(); }

void ydWebView::init()
{
    m_context = new ydWebConext(this);
    connect(m_context, &ydWebConext::recvMsgJson, this, &ydWebView::getMsgFromWeb);
    connect(m_context, &ydWebConext::recvMsg, this, &ydWebView::recvMsg);
    connect(this, &QWebEnginePage::loadStarted, this, &ydWebView::webLoadStarted);
    connect(this, &QWebEnginePage::loadFinished, this, &ydWebView::webLoadFinished);
}

void ydWebView::webLoadStarted()
{
    // A new load has a UI of its own, which says again when it is ready.
    m_loadFinished = false;
    m_uiReady = false;
    emit pageLoadStart();
}

void ydWebView::webLoadFinished(bool ok)
{
    m_loadFinished = ok;
    // The UI's channel and the end of the load reach the program each on
    // its own way: the start-up goes when the second of the two arrives.
    if (ok && m_uiReady)
        emit pageLoadFinished(true);
}

void ydWebView::getMsgFromWeb(const QJsonObject &message)
{
    const int id = message.value("msgID").toInt(-1);
    switch (id) {
    case 0:
        m_uiReady = true;
        if (m_loadFinished)
            emit pageLoadFinished(true);
        break;
    case 1: emit sendLoginRsp(true); break;
    case 2: emit closeVideo(); break;
    case 3:
        if (message.contains("Url"))
            emit openNewUrl(message.value("Url").toString());
        break;
    case 36: case 41: case 54: case 109: case 125: case 138: case 139: emit remoteTestSig(message); break;
    case 105: emit upgradeWebReq(); break;
    case 136: emit faceWebSig(message); break;
    default: break;
    }
}

void ydWebView::triggerAction(WebAction action, bool checked)
{
    if (action == QWebEnginePage::Reload)
        emit closeVideo();
    QWebEnginePage::triggerAction(action, checked);
}

bool ydWebView::acceptNavigationRequest(const QUrl &url, NavigationType, bool)
{
    if (url.scheme() == QLatin1String("qrc"))
        return true;
    // Everything else leaves the embedded UI for the browser, and only the web's own schemes do.
    if (webui::browsableUrl(url.toString())) {
        if (ydWebPage::hooks().openBrowser)
            ydWebPage::hooks().openBrowser(url);
        else
            QDesktopServices::openUrl(url);
    }
    return false;
}

void ydWebView::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int line,
                                         const QString &source)
{
    qDebug().noquote() << "web js:" << message << source << line;
    emit consoleLine(message);
}
