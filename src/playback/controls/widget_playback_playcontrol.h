#pragma once
// The pop-up panel of nine speed buttons, 1/16 to 16 times normal speed. A
// click reports the speed code (1..9, 5 normal) through updatePlaySpeed; the
// owning page applies it to its windows and sets the checked button back
// with setSpeed when a window changes speed by itself.

#include <QFrame>
#include <QString>

class QButtonGroup;
class YdClientSvgPushBtn;

class Widget_Playback_PlayControl : public QFrame {
    Q_OBJECT
public:
    static constexpr int kNormalSpeed = 5;
    // What the window sends to its device session for a speed code, and the
    // overlay text it shows; empty outside 1..9.
    static QString speedOperation(int code);
    static QString speedOverlay(int code);

    explicit Widget_Playback_PlayControl(QWidget *parent = nullptr);

    void setSpeed(int code);
    void setCurrentButton(YdClientSvgPushBtn *button);
    YdClientSvgPushBtn *currentButton() const { return m_current; }
    // The button of a speed code 1..9, null otherwise.
    YdClientSvgPushBtn *button(int code) const;
    int currentSpeed() const;

signals:
    void updatePlaySpeed(int code);

public slots:
    void onBtnClicked();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    YdClientSvgPushBtn *m_buttons[9] = {};
    QButtonGroup *m_group;
    YdClientSvgPushBtn *m_current = nullptr;
};
