#pragma once
// Context-menu items drawn as small widget rows: an optional icon, a wrapped
// text, a hover property for the style sheet and an arrow for submenus.

#include <QFrame>
#include <QWidgetAction>

class QHBoxLayout;
class QLabel;
class QPushButton;

class YdWidgetActionWidget : public QFrame {
    Q_OBJECT
public:
    explicit YdWidgetActionWidget(QWidget *parent = nullptr);

    void setText(const QString &text);
    void setIcon(const QIcon &icon);
    void hideIcon();
    void setItemSize(const QSize &size);

    bool hasSubmenu = false;
    QPushButton *iconButton() const { return m_icon; }
    QLabel *textLabel() const { return m_text; }
    int polishCount() const { return m_polishes; }

signals:
    void triggered();

protected:
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void setHover(bool on);

    QPushButton *m_icon = nullptr;
    QLabel *m_text = nullptr;
    QHBoxLayout *m_layout = nullptr;
    int m_polishes = 0;
};

class YdWidgetAction : public QWidgetAction {
    Q_OBJECT
public:
    explicit YdWidgetAction(QObject *parent = nullptr);

    void setText(const QString &text);
    void setIcon(const QIcon &icon);
    void hideIcon();
    void setItemSize(const QSize &size);
    void setHasSubmenu(bool on);
    YdWidgetActionWidget *row() const { return m_row; }

private slots:
    void menuAboutToHide();

private:
    YdWidgetActionWidget *m_row = nullptr;
    QMetaObject::Connection m_submenuConnection;
};
