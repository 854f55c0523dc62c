#pragma once
// The translucent pop-ups of the video pages: the volume (or light, or
// buzzer) pop-up with its vertical slider and on/off button, and the
// aspect-ratio switch with its four tool buttons.

#include <QFrame>
#include <QWidget>

class QLabel;
class QSlider;
class QToolButton;
class YdClientSvgPushBtn;

class YdVolumeWidget : public QWidget {
    Q_OBJECT
public:
    // What the pop-up controls; it picks the pictures of the button.
    enum Type { Sound = 0, Light = 1, Buzzer = 2 };

    explicit YdVolumeWidget(QWidget *parent = nullptr);

    void setWidgetType(int type);
    void setVolumeState(bool on, int value, int min, int max);
    void setSoundOn(bool on);

    bool isOn() const { return m_on; }
    int value() const { return m_value; }
    // Picture name shown on the button now ("preview/soundOff", ...).
    QString shownIcon() const { return m_shownIcon; }

    QLabel *valueLabel() const { return m_labValue; }
    QSlider *slider() const { return m_sldVolume; }
    YdClientSvgPushBtn *soundButton() const { return m_btnSound; }

public slots:
    void openOrCloseSound();
    void valueChangedResp(int v);

signals:
    void setVolumeReq(int value);
    void SoundControlReq(bool on);
    void volumepageclose();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void showIcon(const QString &name);

    QLabel *m_labValue = nullptr;
    QSlider *m_sldVolume = nullptr;
    YdClientSvgPushBtn *m_btnSound = nullptr;
    bool m_on = false;
    int m_value = 25;
    QString m_onIcon = QStringLiteral("preview/soundOn");
    QString m_offIcon = QStringLiteral("preview/soundOff");
    QString m_shownIcon;
};

class YdSwitchScale : public QFrame {
    Q_OBJECT
public:
    explicit YdSwitchScale(QWidget *parent = nullptr);

    // The customer build without the 4:3 and 16:9 choices.
    void hideAspectButtons();

    QToolButton *button(int index) const { return m_buttons[index]; }

public slots:
    void onStretchClicked() { emit switchScale(0); }
    void onOriginalClicked() { emit switchScale(1); }
    void onScale43Clicked() { emit switchScale(2); }
    void onScale169Clicked() { emit switchScale(3); }

signals:
    void switchScale(int index);

private:
    QToolButton *m_buttons[4] = {};
};
