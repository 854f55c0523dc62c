#pragma once
// A small tab with a name and a close button: pages that work on several
// devices or sub-pages show a row of them. Its look follows the dynamic
// properties "hover", "selected" and "pressed", which the program's style
// sheet matches.

#include <QColor>
#include <QFrame>

class QLabel;
class QHBoxLayout;
class YdClientSvgPushBtn;

class YdFaceDevBtn : public QFrame {
    Q_OBJECT
    // The selected label's colour; a skin whose tabs sit on another ground
    // sets it from its style sheet (qproperty-selectedNameColor).
    Q_PROPERTY(QColor selectedNameColor READ selectedNameColor WRITE setSelectedNameColor)
public:
    explicit YdFaceDevBtn(QWidget *parent = nullptr);

    void setName(const QString &name);
    QString name() const { return m_name; }
    void setSelected(bool selected, bool force = false);
    bool isSelected() const { return m_selected; }
    void setLightStyle(bool light);
    void setTextHoverMode(bool on) { m_textHover = on; }
    void hideCloseBtn();
    void setNameAlignment(Qt::Alignment alignment);
    void setNameWordWrap(bool on);

    QLabel *nameLabel() const { return m_pLabName; }
    YdClientSvgPushBtn *closeButton() const { return m_pBtnClose; }

    QColor selectedNameColor() const;
    void setSelectedNameColor(const QColor &colour);

    // Label colours of the default scheme; the selected one is the blue of
    // the selected tab's bottom line.
    static constexpr const char *kSelectedColour = "color: #336ed3;";
    static constexpr const char *kUnselectedColour = "color: #9fc3dc;";
    static constexpr const char *kHoverColour = "color: #5c9ae0;";

signals:
    void btnClicked();
    void closeTabReq();

public slots:
    void updateBtnName(int total);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void repolish();

    QString m_name;
    QString m_selectedStyle = QLatin1String(kSelectedColour);
    bool m_selected = false;
    bool m_textHover = false;
    bool m_clicked = false;
    QHBoxLayout *horizontalLayout = nullptr;
    QLabel *m_pLabName = nullptr;
    YdClientSvgPushBtn *m_pBtnClose = nullptr;
};
