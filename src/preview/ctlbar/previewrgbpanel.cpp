/*
 * Builds a pop-up of five slider rows and passes their values in and out as bytes. Moving a slider
 * or clicking the refresh button emits refreshRgbRequest, after which the owner can read
 * rgbValues(); the Default button emits resetRgbRequest and changes no value itself.
 * setRgbValues() fills the panel without setting off that exchange.
 */
#include "previewrgbpanel.h"

#include "language_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

struct RowText {
    const char *name;   // object name stem
    const char *icon;   // icon tool tip
    const char *adjust; // slider and box tool tip
};

// The row order is also the value order of rgbValues() and setRgbValues(), so index 1 is
// brightness in all three. The name goes into the box's object name as well: "Color" gives
// mColorSpinBox.
const RowText kRows[5] = {
    {"Color", "Color", "Adjust color"},
    {"Brightness", "Brightness", "Adjust brightness"},
    {"Contrast", "Contrast", "Adjust contrast"},
    {"Saturation", "Saturation", "Adjust saturation"},
    {"Sharpness", "Sharpness", "Adjust sharpness"},
};

} // namespace

PreviewRgbPanel::PreviewRgbPanel(QWidget *parent)
    : QFrame(parent, Qt::Popup)
{
    setWindowTitle(QStringLiteral("Form"));
    resize(220, 200);
    auto *column = new QVBoxLayout(this);
    for (int i = 0; i < 5; ++i) {
        auto *row = new QWidget(this);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(2);
        const QString stem = QString::fromLatin1(kRows[i].name);
        auto *icon = new QPushButton(row);
        icon->setFixedSize(20, 20);
        icon->setToolTip(QString::fromLatin1(kRows[i].icon));
        icon->setObjectName(QStringLiteral("rgbIconButton"));
        auto *slider = new QSlider(Qt::Horizontal, row);
        slider->setRange(0, 255);
        slider->setFixedHeight(20);
        slider->setToolTip(QString::fromLatin1(kRows[i].adjust));
        slider->setObjectName(QStringLiteral("rgbSlider"));
        // The five sliders share one object name; this property tells them apart.
        slider->setProperty("row", stem);
        auto *box = new QSpinBox(row);
        box->setRange(0, 255);
        box->setFixedSize(42, 20);
        box->setToolTip(QString::fromLatin1(kRows[i].adjust));
        box->setObjectName(QStringLiteral("m%1SpinBox").arg(stem));
        h->addWidget(icon);
        h->addWidget(slider);
        h->addWidget(box);
        column->addWidget(row);
        m_icons[size_t(i)] = icon;
        m_sliders[size_t(i)] = slider;
        m_boxes[size_t(i)] = box;
        m_rows[size_t(i)] = row;
        // Every value step asks for a refresh; the number boxes are display only.
        connect(slider, &QSlider::valueChanged, this, &PreviewRgbPanel::refreshRgbRequest);
    }
    mInfoLabel = new QLabel(languageText(789), this);
    mInfoLabel->setObjectName(QStringLiteral("rgbInfoLabel"));
    column->addWidget(mInfoLabel);
    auto *buttons = new QHBoxLayout;
    mRefreshRGB = new QPushButton(languageText(788), this);
    mRefreshRGB->setToolTip(QStringLiteral("Apply new configuration to remote device"));
    mRefreshRGB->setFixedHeight(22);
    mRefreshRGB->setObjectName(QStringLiteral("pushbutton"));
    mDefaultRGB = new QPushButton(languageText(53), this);
    mDefaultRGB->setToolTip(QStringLiteral("Reset to the default configuration"));
    mDefaultRGB->setFixedHeight(22);
    mDefaultRGB->setObjectName(QStringLiteral("pushbutton"));
    buttons->addStretch(1);
    buttons->addWidget(mRefreshRGB);
    buttons->addStretch(1);
    buttons->addWidget(mDefaultRGB);
    column->addLayout(buttons);
    connect(mRefreshRGB, &QPushButton::clicked, this, &PreviewRgbPanel::refreshRgbRequest);
    connect(mDefaultRGB, &QPushButton::clicked, this, &PreviewRgbPanel::resetRgbRequest);
    // Sharpness is hidden, not left out: its slider still takes and returns index 4, so a value
    // set by the owner comes back unchanged.
    m_rows[4]->hide();
    mRefreshRGB->hide();
}

std::array<uchar, 5> PreviewRgbPanel::rgbValues() const
{
    std::array<uchar, 5> out{};
    for (size_t i = 0; i < 5; ++i)
        out[i] = uchar(m_sliders[i]->value());
    return out;
}

void PreviewRgbPanel::setRgbValues(uchar colour, uchar brightness, uchar contrast, uchar saturation,
                                   uchar sharpness)
{
    const uchar v[5] = {colour, brightness, contrast, saturation, sharpness};
    for (size_t i = 0; i < 5; ++i) {
        // Unblocked, each slider that changes would ask for a refresh while the panel is half
        // filled, with the new colour beside the old brightness. The previous block state is put
        // back, not plain false, so a block set by a caller survives.
        const bool was = m_sliders[i]->blockSignals(true);
        m_sliders[i]->setValue(v[i]);
        m_boxes[i]->setValue(v[i]);
        m_sliders[i]->blockSignals(was);
    }
}
