#pragma once
// The tab-like button of the AI scene page's cross-counting tabs: a name
// label and a close button, drawn selected, hovered or plain through the
// dynamic properties the program's style sheet matches. The face pages'
// device tab button offers the same calls; the scene page reaches its tabs
// only through this one type, so that either serves it.

#include <QFrame>

class QLabel;
class QToolButton;

class SceneTabButton : public QFrame {
    Q_OBJECT
public:
    explicit SceneTabButton(QWidget *parent = nullptr);

    void setName(const QString &name);
    QString name() const { return m_name; }
    // The scene page's tabs take the second colour table when selected.
    void setAltSelectedColour(bool on) { m_altSelectedColour = on; }
    bool altSelectedColour() const { return m_altSelectedColour; }
    // No change when the state is already the same, unless forced.
    void setSelected(bool selected, bool force = false);
    bool isSelected() const { return m_selected; }
    void hideCloseBtn();
    QLabel *label() const { return m_label; }

signals:
    void btnClicked();
    void closeClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setFlag(const char *property, bool on);

    QString m_name;
    bool m_selected = false;
    bool m_altSelectedColour = false;
    bool m_pressed = false;
    QLabel *m_label = nullptr;
    QToolButton *m_close = nullptr;
};
