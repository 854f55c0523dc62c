#pragma once
// A frame that dims a page and slides a panel in from its right edge, the
// panel's content base, and the program's context menu.

#include <QMenu>
#include <QWidget>

class QHBoxLayout;
class QPropertyAnimation;
class QToolButton;

class ydpopupwidget : public QWidget {
    Q_OBJECT
public:
    explicit ydpopupwidget(QWidget *parent = nullptr);
    void setPopupWidth(int width);
    int popupWidth = 0;
};

class ydpopupdialog : public QWidget {
    Q_OBJECT
public:
    ydpopupdialog(QWidget *content, QWidget *parent = nullptr);

    void showPanel();
    void hidePanel();

    QWidget *panel() const { return m_panel; }
    QToolButton *closeButton() const { return m_close; }
    QPropertyAnimation *animation() const { return m_anim; }
    bool isDocked() const;

signals:
    void hideSig();

private:
    void dock();
    void resetLayout(bool withPanel);

    QWidget *m_content = nullptr;
    QToolButton *m_close = nullptr;
    QPropertyAnimation *m_anim = nullptr;
    QWidget *m_panel = nullptr;
    QWidget *m_titleBar = nullptr;
    QWidget *m_spacer = nullptr;
};

class ydPopMenuWidget : public QMenu {
    Q_OBJECT
public:
    explicit ydPopMenuWidget(QWidget *parent = nullptr);
};
