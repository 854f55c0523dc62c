#pragma once
// The position slider of the simple playback bar: a click anywhere on it
// reports where, as a percentage of its width.

#include <QSlider>

class ydSlider : public QSlider {
    Q_OBJECT
public:
    explicit ydSlider(QWidget *parent = nullptr);

    void setWheelDisabled(bool disabled) { m_wheelDisabled = disabled; }
    bool wheelDisabled() const { return m_wheelDisabled; }

    // Percentage of `width` at position x, rounded half up; positions beyond
    // the right edge give more than 100 (the release clamps).
    static int clickPercent(int x, int width);

signals:
    void sliderClickSig(int value);

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

private:
    bool m_wheelDisabled = false;
};
