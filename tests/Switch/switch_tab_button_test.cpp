// The tab button of the switch settings dialog, driven by real mouse events:
// its three style properties, the label colours of its states, and the click
// it reports.
#include "ydswitchbtn.h"

#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

struct Props {
    bool hover, selected, pressed;
};

Props props(const ydSwitchBtn &b)
{
    return {b.property("hover").toBool(), b.property("selected").toBool(), b.property("pressed").toBool()};
}

void enter(ydSwitchBtn &b)
{
    QEvent e(QEvent::Enter);
    QApplication::sendEvent(&b, &e);
}

void leave(ydSwitchBtn &b)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(&b, &e);
}

class SwitchTabButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.resize(400, 200);
        auto *layout = new QVBoxLayout(&host);
        btn = new ydSwitchBtn(&host);
        other = new ydSwitchBtn(&host);
        layout->addWidget(btn);
        layout->addWidget(other);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    QWidget host;
    ydSwitchBtn *btn = nullptr;
    ydSwitchBtn *other = nullptr;
};

TEST_F(SwitchTabButtonTest, StartsUnselectedWithItsNames)
{
    EXPECT_EQ(btn->objectName(), "ydSwitchBtn");
    ASSERT_NE(btn->findChild<QLabel *>("m_pLabName"), nullptr);
    EXPECT_TRUE(btn->label()->text().isEmpty());
    const Props p = props(*btn);
    EXPECT_FALSE(p.hover || p.selected || p.pressed);
    EXPECT_FALSE(btn->isSelected());
    // Nothing was selected, so the constructor's deselect applied no colour.
    EXPECT_TRUE(btn->label()->styleSheet().isEmpty());
    ydSwitchBtn fresh;
    EXPECT_EQ(fresh.size(), QSize(155, 35));
}

TEST_F(SwitchTabButtonTest, LeftClickIsReportedOnceWhereverReleased)
{
    QSignalSpy clicked(btn, &ydSwitchBtn::btnClicked);
    QTest::mousePress(btn, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(props(*btn).pressed);
    EXPECT_EQ(clicked.count(), 0);
    // Released outside the button: still one click.
    QTest::mouseRelease(btn, Qt::LeftButton, {}, QPoint(-50, 300));
    EXPECT_FALSE(props(*btn).pressed);
    EXPECT_EQ(clicked.count(), 1);
    // A second release without a press reports nothing.
    QTest::mouseRelease(btn, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicked.count(), 1);
    QTest::mouseClick(btn, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 2);
}

TEST_F(SwitchTabButtonTest, OtherButtonsChangeNothing)
{
    QSignalSpy clicked(btn, &ydSwitchBtn::btnClicked);
    for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mousePress(btn, b, {}, QPoint(10, 10));
        const Props p = props(*btn);
        EXPECT_FALSE(p.pressed || p.hover || p.selected);
        QTest::mouseRelease(btn, b, {}, QPoint(10, 10));
    }
    EXPECT_EQ(clicked.count(), 0);
}

TEST_F(SwitchTabButtonTest, SelectionColoursAndForce)
{
    btn->setSelected(true);
    EXPECT_TRUE(props(*btn).selected);
    EXPECT_EQ(btn->label()->styleSheet(), ydSwitchBtn::selectedLabelStyle());
    // Already selected: nothing changes unless forced.
    btn->label()->setStyleSheet("color: red;");
    btn->setSelected(true, false);
    EXPECT_EQ(btn->label()->styleSheet(), "color: red;");
    btn->setSelected(true, true);
    EXPECT_EQ(btn->label()->styleSheet(), ydSwitchBtn::selectedLabelStyle());
    btn->setSelected(false);
    EXPECT_FALSE(props(*btn).selected);
    EXPECT_EQ(btn->label()->styleSheet(), ydSwitchBtn::unselectedLabelStyle());
}

TEST_F(SwitchTabButtonTest, HoverStatesByMode)
{
    struct Case {
        bool labelHover, selected;
        bool hoverAfterEnter;
        QString labelAfterEnter, labelAfterLeave; // empty: the selection colour stays
    };
    const Case cases[] = {
        {false, false, true, "", ""},
        {false, true, true, "", ""},
        {true, false, false, ydSwitchBtn::hoverLabelStyle(), ydSwitchBtn::leaveLabelStyle()},
        {true, true, false, "", ""},
    };
    for (const Case &c : cases) {
        ydSwitchBtn b(&host);
        b.setHoverColourMode(c.labelHover ? 1 : 0);
        b.setSelected(c.selected, true);
        const QString selectionColour = b.label()->styleSheet();
        enter(b);
        EXPECT_EQ(props(b).hover, c.hoverAfterEnter) << c.labelHover << c.selected;
        EXPECT_EQ(b.label()->styleSheet(), c.labelAfterEnter.isEmpty() ? selectionColour : c.labelAfterEnter)
            << c.labelHover << c.selected;
        leave(b);
        EXPECT_FALSE(props(b).hover) << c.labelHover << c.selected;
        EXPECT_EQ(b.label()->styleSheet(), c.labelAfterLeave.isEmpty() ? selectionColour : c.labelAfterLeave)
            << c.labelHover << c.selected;
        EXPECT_EQ(props(b).selected, c.selected);
    }
}

TEST_F(SwitchTabButtonTest, HoverOverTheSelectedButtonInLabelModeClearsOnlyHover)
{
    // The hover property set before the mode was turned on is cleared on
    // leaving, and the selected colour stays.
    enter(*btn);
    ASSERT_TRUE(props(*btn).hover);
    btn->setHoverColourMode(1);
    btn->setSelected(true);
    enter(*btn);
    EXPECT_EQ(btn->label()->styleSheet(), ydSwitchBtn::selectedLabelStyle());
    leave(*btn);
    EXPECT_FALSE(props(*btn).hover);
    EXPECT_EQ(btn->label()->styleSheet(), ydSwitchBtn::selectedLabelStyle());
}

TEST_F(SwitchTabButtonTest, CountInTheName)
{
    btn->setName("Port");
    EXPECT_EQ(btn->label()->text(), "Port");
    btn->updateBtnName(5);
    EXPECT_EQ(btn->label()->text(), "Port[5]");
    btn->updateBtnName(12);
    EXPECT_EQ(btn->label()->text(), "Port[12]");
    other->setName("VLAN");
    other->hide();
    other->updateBtnName(3);
    EXPECT_EQ(other->label()->text(), "VLAN");
}

TEST_F(SwitchTabButtonTest, StyleSheetSeesTheProperties)
{
    // The dialog's style sheet tests the properties; repolishing applies them.
    host.setStyleSheet("ydSwitchBtn[selected=true]{background-color: rgb(10, 200, 30);}"
                       "ydSwitchBtn[pressed=true]{background-color: rgb(200, 10, 30);}");
    btn->setName("Information");
    other->setName("Port");
    btn->setSelected(true);
    QApplication::processEvents();
    const QImage selected = btn->grab().toImage();
    EXPECT_EQ(QColor(selected.pixel(2, 2)), QColor(10, 200, 30));
    QTest::mousePress(other, Qt::LeftButton, {}, QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_EQ(QColor(other->grab().toImage().pixel(2, 2)), QColor(200, 10, 30));
    QDir().mkpath(yd::test::binDir() + "/../screenshots");
    host.grab().save(yd::test::binDir() + "/../screenshots/switch_tab_buttons.png");
    QTest::mouseRelease(other, Qt::LeftButton, {}, QPoint(5, 5));
}

} // namespace
