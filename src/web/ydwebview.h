#pragma once
// The web channel between the embedded device UI and the device web window:
// the channel object the UI calls ("ydWebConext") and the page that relays
// the UI's messages to the window.

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QWebEnginePage>

class ydWebConext : public QObject {
    Q_OBJECT
public:
    explicit ydWebConext(QObject *parent = nullptr);

    // Compact text followed by a line feed, to sendToWebData.
    void sendData(const QJsonValue &value);
    // Indented text, to sendJsonToWeb.
    void sendJson(const QJsonObject &object);

    QString lastInbound() const { return m_in; }
    QString lastOutbound() const { return m_out; }

signals:
    void sendToWebDataEncode(const QString &msg);
    void sendToWebData(const QString &msg);
    void recvMsg(const QString &msg);
    void sendJsonToWeb(const QString &val);
    void recvMsgJson(const QJsonObject &val);

public slots:
    void recvFromWebEncode(const QString &msg);
    void recvMsgFromWeb(const QString &msg);
    void recvJsonData(const QString &val);

private:
    QString m_in;
    QString m_out;
    QJsonObject m_outJson;
};

class ydWebView : public QWebEnginePage {
    Q_OBJECT
public:
    explicit ydWebView(QObject *parent = nullptr);
    ydWebView(QWebEngineProfile *profile, QObject *parent);
    ydWebConext *context() const { return m_context; }
    void sendData(const QJsonValue &v)
    {
        if (m_context)
            m_context->sendData(v);
    }
    void sendJson(const QJsonObject &o)
    {
        if (m_context)
            m_context->sendJson(o);
    }
    void triggerAction(WebAction action, bool checked = false) override;

signals:
    void pageLoadStart();
    void pageLoadFinished(bool ok);
    void sendLoginRsp(bool web);
    void closeVideo();
    void remoteTestSig(QJsonObject message);
    void faceWebSig(QJsonObject message);
    void recvMsg(const QString &msg);
    void openNewUrl(QString url);
    void upgradeWebReq();
    // Every console line of the page (its JS log).
    void consoleLine(const QString &line);

public slots:
    void webLoadStarted();
    void webLoadFinished(bool ok);
    void getMsgFromWeb(const QJsonObject &message);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override;

private:
    void init();
    ydWebConext *m_context = nullptr;
    bool m_loadFinished = false;
    bool m_uiReady = false;
};
