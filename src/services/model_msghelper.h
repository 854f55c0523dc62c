#pragma once
// The toast service: one reusable toast window that reports the outcome of
// an action; a new notice replaces the one on screen.
#include <QObject>
#include <QPointer>

class Widget_Popup;

class Model_MsgHelper : public QObject {
    Q_OBJECT
public:
    Model_MsgHelper();
    ~Model_MsgHelper() override;

    // The application-wide service (installed by the service locator).
    static Model_MsgHelper *instance();
    static void setInstance(Model_MsgHelper *helper);

    void showMessage(const QString &text, bool success, int kind, bool flag = false, int timeoutMs = 3000,
                     bool flag2 = true);
    void showLongMessage(const QString &text, int kind);
    // A saved file's notice (`kind` 1 to 4): its path shortened to the
    // toast's width and linked to its folder (the whole path as a plain
    // notice runs over the toast's edge). A path of another suffix than the
    // kind takes is told as a plain notice rather than not at all.
    void showSavedFile(const QString &path, bool success, int kind, int timeoutMs = 3000);
    void showTitledMessage(const QString &title, const QString &text, int look, bool flag = false);

    Widget_Popup *popup() const { return m_popup; }
    // Where a toast of `size` goes in a screen's `available` area.
    static QPoint toastPosition(const QRect &available, const QSize &size);

signals:
    void showFaceAlarm();

public slots:
    void supportFaceAlarmResp();

private:
    Widget_Popup *ensurePopup();
    void place();
    Widget_Popup *m_popup = nullptr;
};
