#pragma once
// The tab-like button of the switch settings dialog: a frame holding one
// label. Its look comes from the style sheet, which tests the dynamic
// properties "hover", "selected" and "pressed", and from the label colours
// the button sets for the selected and unselected states (and, in the
// label-hover mode the dialog uses, for hovering). A completed left click is
// reported as btnClicked(), wherever the button is released.

#include <QFrame>

class QLabel;

class ydSwitchBtn : public QFrame {
    Q_OBJECT
public:
    explicit ydSwitchBtn(QWidget *parent = nullptr);

    void setName(const QString &name);
    QString name() const { return m_name; }
    void setSelected(bool selected, bool force = false);
    bool isSelected() const { return m_selected; }
    // Non-zero: hovering colours the label of an unselected button instead
    // of setting "hover".
    void setHoverColourMode(int on);
    bool hoverColourMode() const { return m_labelHover; }
    QLabel *label() const { return m_label; }

    // Label colours of the four states (style sheets of the label).
    static const char *selectedLabelStyle();
    static const char *unselectedLabelStyle();
    static const char *hoverLabelStyle();
    static const char *leaveLabelStyle();

public slots:
    // Shows the name followed by the total in brackets, unless hidden.
    void updateBtnName(int total);

signals:
    void btnClicked();
    void closeTabReq();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void repolish();

    QLabel *m_label = nullptr;
    bool m_pressedInside = false;
    bool m_selected = false;
    bool m_labelHover = false;
    QString m_name;
};
