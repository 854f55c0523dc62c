#pragma once
// The base of every dialog content, and the confirmation box.

#include "dialog_base.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

class Widget_DialogBase : public QWidget {
    Q_OBJECT
public:
    Widget_DialogBase(void *context, QWidget *parent);
    explicit Widget_DialogBase(QWidget *parent = nullptr);

    void *context() const { return m_context; }

signals:
    void doneRequest(ResultType r, QObject *result);
    void doneClose(bool flag);
    void moveMainWindowRequest(QPoint point);
    void setCloseBtnEnable(bool b);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    void *m_context = nullptr;
};

class Widget_ConfirmBox : public Widget_DialogBase {
    Q_OBJECT
public:
    // autoCloseTenths: -1 none; 0 OK only, no timer; otherwise OK only and the
    // box ends itself with -1 after that many tenths of a second.
    explicit Widget_ConfirmBox(const QString &message, QWidget *parent = nullptr, float autoCloseTenths = -1);

    void showOkPrompt();

    QLabel *messageLabel() const { return m_msg; }
    QPushButton *yesButton() const { return m_yes; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QTimer *autoCloseTimer() const { return m_timer; }

protected:
    void keyPressEvent(QKeyEvent *e) override;

private slots:
    void yesRequest();
    void okRequest();
    void cancelRequest();

private:
    QLabel *m_msg = nullptr;
    QPushButton *m_yes = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QTimer *m_timer = nullptr;
};

// Asks a yes/no question in a dialog frame titled `title` over `parent` and
// waits for the answer: true only for "yes" (a cancel or a closed frame is no).
bool askConfirm(const QString &message, const QString &title, QWidget *parent = nullptr,
                Qt::WindowModality modality = Qt::NonModal);
