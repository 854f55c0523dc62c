/*
 * Keeps two related values apart: the look now on screen (state) and whether the tab is the chosen
 * one (isSelected), since hovering changes the first but not the second. The home rectangle is
 * where the tab rests between drags; the owner may change it while a drag is under way. The page
 * data and key are only stored here for the owner to read back.
 */
#pragma once
// One tab of a window's title bar: the icon of one page, the live-view number
// and add button of numbered live views, an optional editable name and a close
// button. The title bar places its tabs itself; a tab only reports its press,
// drag and close gestures.

#include <QFont>
#include <QIcon>
#include <QRect>
#include <QVariant>
#include <QWidget>

class QLabel;
class QLineEdit;
class QMouseEvent;
class QPropertyAnimation;
class YdPushButton;

class YdTab : public QWidget {
    Q_OBJECT
public:
    // The title also decides whether the tab can close: one equal to the home page's text ignores
    // every close request, whatever closable says.
    YdTab(const QString &iconPath, const QString &activeIconPath, const QString &title, QWidget *parent,
          bool closable, bool movable);
    ~YdTab() override;

    void setState(int state);
    int state() const { return m_state; }
    // Sets the look along with the flag, so a hovered tab that is deselected turns idle at once.
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setLiveViewInfo(bool numbered, const QString &number, const QString &pageKey, const QString &name);
    void setClosable(bool closable);
    bool isClosable() const { return m_closable; }
    // Affects dragging only; a tab that is not movable still reports its press.
    void setMovable(bool movable) { m_movable = movable; }
    bool isMovable() const { return m_movable; }
    void setData(const QVariant &data) { m_data = data; }
    QVariant data() const { return m_data; }
    QIcon icon() const { return m_icon; }
    QString title() const { return m_title; }
    QString pageKey() const { return m_pageKey; }
    QString number() const { return m_number; }
    QString iconPath() const { return m_iconPath; }
    QString activeIconPath() const { return m_activeIconPath; }
    // Empty both when the name is blank and when this tab has no editor.
    QString customName() const;
    void animateHome();

    QRect homeRect() const { return m_homeRect; }
    // Does not move the tab; the next animateHome slides there. A slide already running keeps its
    // old target.
    void setHomeRect(const QRect &r) { m_homeRect = r; }
    bool isPressed() const { return m_pressed; }
    YdPushButton *closeButton() const { return m_closeButton; }
    YdPushButton *addButton() const { return m_addButton; }
    QLabel *numberLabel() const { return m_numberLabel; }
    QLineEdit *nameEditor() const { return m_nameEditor; }
    QPropertyAnimation *homeAnimation() const { return m_homeAnimation; }
    // The text of the last tooltip shown on enter (empty when none).
    QString lastToolTip() const { return m_lastToolTip; }

signals:
    // The event belongs to Qt and lives only as long as the handler that emits this, so receivers
    // must not keep the pointer or use a queued connection.
    void moveTab(YdTab *tab, QMouseEvent *event);
    void presseTab(YdTab *tab, QMouseEvent *event);
    // Emitted for a click on the close button and for a change of user alike.
    void removeTab(YdTab *tab);

public slots:
    void closeBtnClicked();
    void addPreviewWnd();
    void titleNameMax(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void showIcon(const QIcon &icon);

    QRect m_homeRect;
    QString m_iconPath;
    QString m_activeIconPath;
    QString m_number;
    // Starts as selected, matching the active icon the constructor shows.
    int m_state = 2;
    bool m_selected = false;
    bool m_closable = false;
    bool m_movable = false;
    bool m_pressed = false;
    bool m_numbered = false;
    // Null unless wide live-view tabs are on, so each use has to check it.
    QLineEdit *m_nameEditor = nullptr;
    QString m_pageKey;
    QLabel *m_numberLabel = nullptr;
    QLabel *m_iconLabel = nullptr;
    QIcon m_icon;
    QIcon m_activeIcon;
    QString m_title;
    QFont m_font;
    // In the tab's own coordinates, taken at the press.
    QPoint m_pressPos;
    QPropertyAnimation *m_homeAnimation = nullptr;
    QVariant m_data;
    YdPushButton *m_closeButton = nullptr;
    YdPushButton *m_addButton = nullptr;
    QString m_lastToolTip;
};
