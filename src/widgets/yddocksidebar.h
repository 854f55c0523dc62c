#pragma once
// The translucent occupancy strip over a crowd-control video cell, and the
// side bar that wraps a page's left-hand panel with a toggle button and hides
// the panel by itself once the cursor has left it.

#include <QMetaType>
#include <QWidget>

class QHBoxLayout;
class QGridLayout;
class QLabel;
class QTimer;
class QToolButton;

// The live counts of one channel group.
struct displayNumbar {
    int AvailableCnt = 0;
    int EnterCnt = 0;
    int ExitCnt = 0;
    int StayCnt = 0;
    int ObjType = 0;
    qint64 GroupId = 0;
};
Q_DECLARE_METATYPE(displayNumbar)

class ydDisplayNumbar : public QWidget {
    Q_OBJECT
public:
    explicit ydDisplayNumbar(QWidget *parent = nullptr);

    void setNumber(const displayNumbar &number);
    displayNumbar number() const { return m_number; }
    void setCompact(int mode);
    // Number and caption labels: available, enter, exit, stay.
    QLabel *numberLabel(int pair) const { return m_labels.at(2 * pair); }
    QLabel *captionLabel(int pair) const { return m_labels.at(2 * pair + 1); }
    QGridLayout *grid() const { return m_grid; }

signals:
    void sendTonumber(displayNumbar number);

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    displayNumbar m_number;
    QGridLayout *m_grid = nullptr;
    QList<QLabel *> m_labels;
};

class YdDockSideBar : public QWidget {
    Q_OBJECT
public:
    explicit YdDockSideBar(QWidget *parent = nullptr);

    void setContentWidget(QWidget *content);
    QWidget *contentWidget() const { return m_content; }
    bool contentShown() const { return m_shown; }
    QToolButton *toggleButton() const { return m_toggle; }
    QTimer *hideTimer() const { return m_hideTimer; }
    QString toggleIcon() const { return m_icon; }
    // The toggle's colour by the customer look.
    static QString toggleStyle();

public slots:
    void contentVisiBle(bool bShow);
    void hideTimeout();

protected:
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void setToggleIcon(const QString &name);
    void armOrHide();

    QHBoxLayout *m_layout = nullptr;
    QWidget *m_content = nullptr;
    QToolButton *m_toggle = nullptr;
    QTimer *m_hideTimer = nullptr;
    bool m_shown = true;
    QString m_icon;
};
