#pragma once
// The colour pop-up of a live cell: colour, brightness, contrast and
// saturation (and a hidden sharpness row), each a slider and a number box
// over 0-255, an information line and a Default button. It only holds the
// five values: its owner fills it, reads it when it asks for a refresh and
// answers its reset request.

#include <QFrame>
#include <array>

class PreviewVideoFrame;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

class PreviewRgbPanel : public QFrame {
    Q_OBJECT
public:
    explicit PreviewRgbPanel(QWidget *parent = nullptr);

    // Colour, brightness, contrast, saturation, sharpness, from the sliders.
    std::array<uchar, 5> rgbValues() const;
    // Fills sliders and number boxes without emitting refreshRgbRequest.
    void setRgbValues(uchar colour, uchar brightness, uchar contrast, uchar saturation, uchar sharpness);

    // The cell the panel acts on; written by the owner before it shows it.
    PreviewVideoFrame *targetFrame() const { return m_target; }
    void setTargetFrame(PreviewVideoFrame *frame) { m_target = frame; }

    QSlider *slider(int row) const { return m_sliders[size_t(row)]; }
    QSpinBox *spinBox(int row) const { return m_boxes[size_t(row)]; }
    QPushButton *defaultButton() const { return mDefaultRGB; }
    QPushButton *refreshButton() const { return mRefreshRGB; }
    QLabel *infoLabel() const { return mInfoLabel; }

signals:
    void refreshRgbRequest();
    void resetRgbRequest();

private:
    std::array<QPushButton *, 5> m_icons{};
    std::array<QSlider *, 5> m_sliders{};
    std::array<QSpinBox *, 5> m_boxes{};
    std::array<QWidget *, 5> m_rows{};
    QLabel *mInfoLabel = nullptr;
    QPushButton *mRefreshRGB = nullptr;
    QPushButton *mDefaultRGB = nullptr;
    PreviewVideoFrame *m_target = nullptr;
};
