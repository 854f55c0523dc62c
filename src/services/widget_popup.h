#pragma once
// The toast window: a small frameless window at the bottom right of the
// primary screen with a title bar, a result icon and the message, closing by
// itself after its timeout.
#include "dialog_base.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <functional>

class QVBoxLayout;

// Kinds of toast message (what the message text is).
enum ToastTitleType {
    ToastPlain = 0,
    ToastPictureSaved = 1,
    ToastVideoSaved = 2,
    ToastDocumentSaved = 3,
    ToastPictureAsDocument = 4,
};

class Widget_Popup : public QDialog {
    Q_OBJECT
public:
    Widget_Popup(int timeoutMs, int styleType);

    void setTimeout(int timeoutMs, int styleType);
    void setTitle(const QString &title);
    void setResultStyle(bool success);
    // Shows `text` as a message of `kind`; false (nothing shown) when the kind
    // is unknown or a file path does not have a suffix of that kind.
    bool setMessage(const QString &text, int kind);
    // Whether a message of `kind` takes `text`, as setMessage judges it.
    static bool accepts(const QString &text, int kind);
    // Applies the plain-text colour of the customer profile (kind 0).
    void applyPlainTextColour();

    int timeout() const { return m_timeout; }
    int kind() const { return m_kind; }
    QString messageText() const { return m_text; }
    QLabel *messageLabel() const { return m_label; }
    QLabel *iconLabel() const { return m_icon; }
    // The shared dialog title bar; rebuilt when a notice needs another style.
    Dialog_TitleBar *titleBar() const { return m_titleBar; }
    QTimer *closeTimer() { return &m_timer; }

    // How a file's folder is shown; the desktop's file manager by default.
    static void setFolderOpener(std::function<void(const QString &)> opener);
    // The link colour of the current customer profile for a kind (1 to 4).
    static QString linkColour(int kind);
    // The style of the toast's text where no customer look names one, and
    // that of a failure's text.
    static QString defaultTextStyle();
    static QString failureTextStyle();

private slots:
    void closeResponse();
    void openFolder(const QString &url);

protected:
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    int m_kind = 0;
    int m_timeout = 3000;
    QString m_text;
    QTimer m_timer;
    QLabel *m_label = nullptr;
    QLabel *m_icon = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QPointer<Dialog_TitleBar> m_titleBar;
    friend class ToastTest;
};
