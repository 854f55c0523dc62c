#pragma once
// The small on/off switch of settings rows and table cells: a rounded track
// with a white knob that slides right when the switch is turned on.

#include <QFrame>

class QLabel;
class QPropertyAnimation;

class YdAlarmConfigBtn : public QFrame {
    Q_OBJECT
public:
    explicit YdAlarmConfigBtn(QWidget *parent = nullptr);

    bool getStatus() const { return m_status; }
    void setStatus(bool on);
    void setBtnEnabled(bool enabled);

    QLabel *knob() const { return m_knob; }
    QPropertyAnimation *animation() const { return m_anim; }

    // Style sheets of the track and the knob, by state.
    static QString trackStyle(bool on, bool enabled);
    static QString knobStyle(bool enabled);
    static QRect knobRect(bool on) { return on ? QRect(29, 2, 16, 16) : QRect(2, 2, 16, 16); }

    // Plain values that the table delegates keep with their switches.
    int row = 0;
    QString groupKey;
    bool firstChangePending = true;
    int groupId = 0;

public slots:
    void changeStatus();

signals:
    void statusChange(bool newstatus);

protected:
    void mousePressEvent(QMouseEvent *e) override;

private:
    bool m_status = false;
    bool m_enabledLook = true;
    QLabel *m_knob = nullptr;
    QPropertyAnimation *m_anim = nullptr;
};
