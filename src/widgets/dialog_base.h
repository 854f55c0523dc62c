#pragma once
// The frameless dialog frame of every dialog: a 30-pixel title bar above one
// content widget. A content ends the frame by emitting doneRequest; the modal
// run returns its result (1 finished, 0 confirmed, -1 cancelled or closed).

#include <QDialog>
#include <QFrame>
#include <QPointer>

class QLabel;
class QToolButton;
class QVBoxLayout;
class YdClientSvgPushBtn;

// The integer result of a dialog content and of the frame's modal run.
using ResultType = int;

class Dialog_TitleBar : public QFrame {
    Q_OBJECT
public:
    explicit Dialog_TitleBar(int kind, QWidget *parent = nullptr);

    void setTitle(const QString &text);
    void setIcon(const QString &name);
    void hideIcon();
    void setMaxButtonVisible(bool visible);

    int kind() const { return m_kind; }
    bool isMaximized() const { return m_maximized; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *iconLabel() const { return m_icon; }
    YdClientSvgPushBtn *maxButton() const { return m_maxBtn; }
    QToolButton *closeButton() const { return m_closeBtn; }
    QSize minimumSizeHint() const override { return QSize(0, 30); }

signals:
    void closeRequest();
    void moveWindowRequest(QPoint delta);
    void maxOrRestoredRequest(bool maximize);

public slots:
    void setCloseStatus(bool enabled);
    void onBtnMaxMinClicked();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void centreTitle();

    int m_kind;
    bool m_maximized = false;
    bool m_dragging = false;
    QPoint m_lastPos;
    QLabel *m_title = nullptr;
    QLabel *m_icon = nullptr;
    YdClientSvgPushBtn *m_maxBtn = nullptr;
    QToolButton *m_closeBtn = nullptr;
};

class Dialog_Base : public QDialog {
    Q_OBJECT
public:
    Dialog_Base(QWidget *content, const QString &title, QWidget *parent = nullptr, int titleBarKind = 0);

    Dialog_TitleBar *titleBar() const { return m_titleBar; }
    QWidget *content() const { return m_content; }
    void setTitle(const QString &text);
    void setTitleIcon(const QString &name);
    void hideTitleIcon();
    void setMaximizable(bool on);
    void setStaysOnTop(bool on);
    void detachToToolWindow();
    // Places the frame centred over `over`'s window (over the screen without
    // one), whole on that window's screen. A frame shown without a position
    // of its own is placed so over its parent.
    void centreOver(QWidget *over);

    // Set when the content ended with 1; owned by the caller that reads it.
    QObject *resultObject = nullptr;
    // When set, maximise and restore leave the geometry to the content.
    bool contentHandlesMaximize = false;

signals:
    void sendCloseReq();
    void sendSizechangeSig(int w, int h);
    void sendmaxchangeSig();

public slots:
    void closeDialog();
    // QDialog ends a frame closed by the window system with 0, which callers
    // read as "confirmed"; such a close is a cancel like the close button.
    void reject() override;
    void maxOrRestoredRespone(bool maximize);

private slots:
    void closeDialog(int r);
    void MoveWindow(QPoint delta);
    void doneResponse(ResultType r, QObject *out);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    Dialog_TitleBar *m_titleBar = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_mainLayout = nullptr;
    QVBoxLayout *m_innerLayout = nullptr;
    QRect m_normalGeometry;
};
