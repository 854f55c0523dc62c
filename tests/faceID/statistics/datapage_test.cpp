// The statistics page: its tab buttons switch the stacked tabs with their
// icons and "selected" marks, the face and human/vehicle buttons clear the
// tree's statistics marks, the partner build hides the attendance button,
// the colour scheme picks the background, and the attendance seam reaches
// the tab the program installed.
#include "statistics_support.h"

#include "deviceiteminfo.h"
#include "model_settings.h"
#include "skin_paths.h"
#include "yddataanalysis.h"
#include "yddataanalysiscross.h"
#include "yddataanalysishumanvehicle.h"
#include "ydtreemodel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

using namespace statisticstest;

namespace {

// Both sides of a picture comparison go through this function, so they share the requested size
// and the pixel format, and QImage's equality then speaks of the pixels alone.
QImage iconImage(const QIcon &icon) { return icon.pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32); }
QImage skinImage(const char *name) { return iconImage(QIcon(imagePath(QLatin1String(name)))); }

// SetUp builds the tree but no page: a page reads its settings and the installed makers while it
// is constructed, so a test prepares those first and then calls make().
class DataPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadTexts();
        tree = std::make_unique<ydTreeModel>();
    }
    void TearDown() override
    {
        // The page goes before the tree, whose raw pointer it was given. The member order gives
        // the same sequence on destruction, as the page is declared after the tree.
        page.reset();
        // Both hooks are static and outlive the test. The attendance test installs lambdas that
        // capture its locals by reference, so a hook left in place would point into a finished
        // stack frame.
        ydDataAnalysis::installTabMaker(ydDataAnalysis::AttendanceTab, nullptr);
        ydDataAnalysis::installAttendanceOpener(nullptr);
    }
    void make()
    {
        page = std::make_unique<ydDataAnalysis>(nullptr, tree.get());
        page->resize(1200, 820);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    // The order here is what ButtonCase::button indexes, and it is not the order of the tabs:
    // cross counting is button 2 but tab 3, the heat map button 3 but tab 2.
    QList<QPushButton *> buttons() const
    {
        const ydDataAnalysis::Form &f = page->form();
        return {f.m_pBtnFaceInfoPage, f.m_pBtnCarInfoPage, f.m_pBtnCrossPage, f.m_pBtnHeatMapPage,
                f.m_pBtnAttendancePage};
    }
    std::unique_ptr<ydTreeModel> tree;
    std::unique_ptr<ydDataAnalysis> page;
};

// One button's expectations: its index in buttons(), the index of its tab in the stacked widget,
// its skin pictures when selected and not, and the languageText id of its tool tip.
struct ButtonCase {
    int button;
    int tab;
    const char *on;
    const char *off;
    int toolTip;
};
const ButtonCase kButtons[] = {
    {0, 0, "faceID/faceRec_on", "faceID/faceRec_off", 1048},
    {1, 1, "faceID/humanVehicle_on", "faceID/humanVehicle_off", 1378},
    {2, 3, "faceID/Cross_on", "faceID/Cross_off", 1377},
    {3, 2, "faceID/heatmap_on", "faceID/heatMap_off", 1379},
    {4, 4, "faceID/attendanceRec_on", "faceID/attendanceRec_off", 1159},
};

TEST_F(DataPage, AFreshPageShowsTheFaceTabAndTheTabsInTheirOrder)
{
    make();
    const ydDataAnalysis::Form &f = page->form();
    EXPECT_EQ(page->objectName(), "ydDataAnalysis");
    ASSERT_EQ(f.stackedWidget->count(), 5);
    EXPECT_EQ(f.stackedWidget->currentIndex(), 0);
    const char *names[] = {"m_pWidgetFace", "m_pWidgetHumanVehicle", "m_pWidgetHeatMap", "m_pWidgetCross",
                           "m_pWidgetAttendance"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(f.stackedWidget->widget(i)->objectName(), names[i]);
    EXPECT_TRUE(qobject_cast<ydDataAnalysisHumanVehicle *>(f.stackedWidget->widget(1)));
    EXPECT_TRUE(qobject_cast<ydDataAnalysisCross *>(f.stackedWidget->widget(3)));
    for (const ButtonCase &c : kButtons) {
        SCOPED_TRACE(c.on);
        QPushButton *b = buttons()[c.button];
        EXPECT_EQ(b->objectName(), "tabbutton");
        EXPECT_EQ(b->iconSize(), QSize(48, 48));
        EXPECT_EQ(b->size(), QSize(48, 48));
        // Checked apart from the comparison below, which would also hold if the text table had no
        // entry and both sides were empty.
        EXPECT_FALSE(b->toolTip().isEmpty());
        EXPECT_EQ(b->toolTip(), languageText(c.toolTip));
        EXPECT_EQ(b->property("selected").toBool(), c.button == 0);
        EXPECT_EQ(iconImage(b->icon()), skinImage(c.button == 0 ? c.on : c.off));
    }
    // The on and off pictures are told apart, or the checks above say nothing.
    for (const ButtonCase &c : kButtons)
        EXPECT_NE(skinImage(c.on), skinImage(c.off)) << c.on;
}

TEST_F(DataPage, EachButtonShowsItsTabAndMarksOnlyItself)
{
    make();
    // The second round starts with a click on the face button while the attendance tab is shown,
    // so the way back from the last tab to the first is covered, and each button is selected again
    // after having been deselected.
    for (int round = 0; round < 2; ++round)
        for (const ButtonCase &c : kButtons) {
            SCOPED_TRACE(std::string(c.on) + " round " + std::to_string(round));
            QTest::mouseClick(buttons()[c.button], Qt::LeftButton);
            EXPECT_EQ(page->form().stackedWidget->currentIndex(), c.tab);
            // All five buttons are looked at after each click: a click has to take the mark and
            // the "on" picture from the previous button as well as give them to the new one.
            for (const ButtonCase &o : kButtons) {
                QPushButton *b = buttons()[o.button];
                EXPECT_EQ(b->property("selected").toBool(), o.button == c.button) << o.on;
                EXPECT_EQ(iconImage(b->icon()), skinImage(o.button == c.button ? o.on : o.off)) << o.on;
            }
            if (round == 0) {
                QTest::qWait(30);
                saveShot(page->grab(), QStringLiteral("statistics_page_tab%1.png").arg(c.tab));
            }
        }
}

TEST_F(DataPage, SetBtnSelectedRestylesTheButtonAtOnce)
{
    QWidget host;
    // Qt does not look at a property selector again just because the property changed; the widget
    // has to be polished anew. The colours therefore show whether setBtnSelected does more than
    // set the property.
    host.setStyleSheet("QPushButton[selected=\"true\"]{background-color:rgb(255,0,0);border:none;}"
                       "QPushButton[selected=\"false\"]{background-color:rgb(0,0,255);border:none;}");
    auto *b = new QPushButton(&host);
    b->resize(60, 40);
    host.resize(80, 60);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    ydDataAnalysis::setBtnSelected(b, true);
    // A button of 60 by 40 has 2400 pixels at a device ratio of 1, so 500 is passed easily by a
    // filled background but not by a stray edge.
    EXPECT_GT(countColour(b->grab().toImage(), QColor(255, 0, 0), 4), 500);
    ydDataAnalysis::setBtnSelected(b, false);
    EXPECT_EQ(countColour(b->grab().toImage(), QColor(255, 0, 0), 4), 0);
    EXPECT_GT(countColour(b->grab().toImage(), QColor(0, 0, 255), 4), 500);
}

TEST_F(DataPage, ColourSchemesPickTheBackgroundInTheirOrder)
{
    Model_Settings *s = Model_Settings::instance();
    ASSERT_TRUE(s);
    struct Case {
        // A pointer to a member lets the loop switch one flag per row; nullptr is the row in which
        // no flag is set and the default colour is expected.
        bool Model_Settings::*flag;
        QColor colour;
    };
    const Case cases[] = {
        {nullptr, QColor(214, 226, 236)},
        {&Model_Settings::greyScheme, QColor(119, 119, 119)},
        {&Model_Settings::lightGreyScheme, QColor(185, 185, 185)},
        {&Model_Settings::darkGreyScheme, QColor(73, 73, 73)},
        {&Model_Settings::darkScheme, QColor(83, 83, 83)},
        {&Model_Settings::paleGreyScheme, QColor(234, 234, 234)},
        {&Model_Settings::mintScheme, QColor(211, 229, 218)},
        {&Model_Settings::lavenderScheme, QColor(221, 208, 231)},
        {&Model_Settings::sandScheme, QColor(242, 225, 207)},
    };
    for (const Case &c : cases) {
        // The flag lives in the shared settings object, so it is set before the page is
        // constructed and cleared at the end of the round. Left set, it would join the next row's
        // flag and two schemes would be on at once.
        if (c.flag)
            s->*c.flag = true;
        ydDataAnalysis p(nullptr, tree.get());
        EXPECT_EQ(p.palette().color(QPalette::Active, QPalette::Window), c.colour);
        // The inactive group is checked too, as Qt paints from it once the window loses the focus.
        EXPECT_EQ(p.palette().color(QPalette::Inactive, QPalette::Window), c.colour);
        EXPECT_TRUE(p.autoFillBackground());
        // Grey wins over every later flag.
        if (c.flag && c.flag != &Model_Settings::greyScheme) {
            // With mintScheme and greyScheme both set, for example, a new page has to show 119,
            // 119, 119 and not mint's 211, 229, 218. The row without a flag and grey's own row
            // have no such pair to try.
            s->greyScheme = true;
            ydDataAnalysis g(nullptr, tree.get());
            EXPECT_EQ(g.palette().color(QPalette::Active, QPalette::Window), QColor(119, 119, 119));
            s->greyScheme = false;
        }
        if (c.flag)
            s->*c.flag = false;
    }
}

TEST_F(DataPage, AttendanceSeamReachesTheInstalledTabEvenWhenItsButtonIsHidden)
{
    QWidget *made = nullptr;
    DeviceIteminfo *opened = nullptr;
    QWidget *openedTab = nullptr;
    // Installed before make(), because the page asks for its tabs while it is constructed. The
    // stacked widget takes ownership of the widget returned, so the test does not delete it.
    ydDataAnalysis::installTabMaker(ydDataAnalysis::AttendanceTab, [&](ydTreeModel *) {
        made = new QWidget;
        return made;
    });
    ydDataAnalysis::installAttendanceOpener([&](QWidget *tab, DeviceIteminfo *device) {
        openedTab = tab;
        opened = device;
    });
    Model_Settings *s = Model_Settings::instance();
    ASSERT_TRUE(s);
    s->partnerVariant = true;
    make();
    // Set back at once, as the settings are shared with later tests. The button stays hidden
    // afterwards: the page took the flag in while it was built.
    s->partnerVariant = false;
    EXPECT_TRUE(page->form().m_pBtnAttendancePage->isHidden());
    ASSERT_TRUE(made);
    EXPECT_EQ(page->form().stackedWidget->widget(4), made);
    // The lambda returned a widget without a name, so the name found here was given by the page.
    EXPECT_EQ(made->objectName(), "m_pWidgetAttendance");

    // As the main window's quick open calls them, by name.
    DeviceIteminfo device;
    // invokeMethod returns false when the meta-object knows no such method, so renaming either one
    // or taking it out of the slots fails here, though the code would still compile. The direct
    // connection runs it before the next line.
    ASSERT_TRUE(QMetaObject::invokeMethod(page.get(), "onAttendanceBtnClicked", Qt::DirectConnection));
    ASSERT_TRUE(QMetaObject::invokeMethod(page.get(), "openAttendanceForDevice", Qt::DirectConnection,
                                          Q_ARG(DeviceIteminfo *, &device)));
    EXPECT_EQ(page->form().stackedWidget->currentIndex(), 4);
    EXPECT_EQ(opened, &device);
    EXPECT_EQ(openedTab, made);
    // Handing a device does not switch tabs by itself.
    QTest::mouseClick(page->form().m_pBtnCrossPage, Qt::LeftButton);
    // Called with the cross tab, index 3, in front; a switch made by this call would show as index
    // 4.
    page->openAttendanceForDevice(&device);
    EXPECT_EQ(page->form().stackedWidget->currentIndex(), 3);
}

} // namespace
