// The colour pop-up holds five values: only its sliders feed them, filling
// it is silent, and its buttons only ask.
#include "previewrgbpanel.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

// Each test builds its own panel, loads it with setRgbValues and then acts on one kind of control,
// comparing the signal counts with what rgbValues() returns. Rows run from 0 to 4 and pair a
// slider with a spin box, which agree after filling but may drift apart once either is used.
TEST(ColourPanel, FillingIsSilentAndShowsEachValueTwice)
{
    PreviewRgbPanel panel;
    // Both spies are attached before the fill, so a signal sent during it would be counted.
    QSignalSpy refresh(&panel, &PreviewRgbPanel::refreshRgbRequest);
    QSignalSpy reset(&panel, &PreviewRgbPanel::resetRgbRequest);
    panel.setRgbValues(10, 20, 30, 40, 250);
    EXPECT_EQ(refresh.count(), 0);
    EXPECT_EQ(reset.count(), 0);
    const std::array<uchar, 5> expected{{10, 20, 30, 40, 250}};
    EXPECT_EQ(panel.rgbValues(), expected) << "sharpness is carried although its row is hidden";
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(panel.spinBox(row)->value(), panel.slider(row)->value());
    // The panel is never shown here, so isVisible() would be false for every row; isHidden() and
    // isVisibleTo() still tell a hidden row apart.
    EXPECT_TRUE(panel.slider(4)->isHidden() || !panel.slider(4)->parentWidget()->isVisibleTo(&panel));
    EXPECT_FALSE(panel.slider(0)->signalsBlocked()) << "the sliders speak again after filling";
}

TEST(ColourPanel, SliderStepsAskForARefreshEachAndLeaveTheBoxAlone)
{
    PreviewRgbPanel panel;
    panel.setRgbValues(10, 10, 10, 10, 10);
    panel.show();
    QSignalSpy refresh(&panel, &PreviewRgbPanel::refreshRgbRequest);
    QSlider *brightness = panel.slider(1);
    brightness->setFocus();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(brightness, Qt::Key_Right);
    EXPECT_EQ(brightness->value(), 13);
    EXPECT_EQ(refresh.count(), 3);
    // Slider and box now differ, 13 against 10, and rgbValues() sides with the slider.
    EXPECT_EQ(panel.spinBox(1)->value(), 10);
    EXPECT_EQ(panel.rgbValues()[1], 13);
}

TEST(ColourPanel, TypingIntoABoxChangesNothing)
{
    PreviewRgbPanel panel;
    panel.setRgbValues(1, 2, 3, 4, 5);
    panel.show();
    const auto before = panel.rgbValues();
    QSignalSpy refresh(&panel, &PreviewRgbPanel::refreshRgbRequest);
    QSpinBox *box = panel.spinBox(2);
    box->setFocus();
    // Selecting the old "3" lets the typed digits replace it instead of joining it.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("200"));
    // Tab moves the focus away, so the end of editing is covered as well as the keystrokes.
    QTest::keyClick(box, Qt::Key_Tab);
    // Proves the typing arrived; otherwise the zero count below would mean nothing.
    EXPECT_EQ(box->value(), 200);
    EXPECT_EQ(refresh.count(), 0);
    EXPECT_EQ(panel.rgbValues(), before);
}

TEST(ColourPanel, DefaultOnlyAsks)
{
    PreviewRgbPanel panel;
    panel.setRgbValues(7, 7, 7, 7, 7);
    panel.show();
    QSignalSpy refresh(&panel, &PreviewRgbPanel::refreshRgbRequest);
    QSignalSpy reset(&panel, &PreviewRgbPanel::resetRgbRequest);
    QTest::mouseClick(panel.defaultButton(), Qt::LeftButton);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(refresh.count(), 0);
    // Nothing but the spy listens to the reset request, so the 7 stays.
    EXPECT_EQ(panel.rgbValues()[0], 7);
    EXPECT_TRUE(panel.refreshButton()->isHidden());
}
