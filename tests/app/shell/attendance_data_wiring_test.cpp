// The program's statistics page holds the attendance data page as its
// attendance tab, and the main window's quick open reaches its record tab.

#include "program_statistics.h"
#include "shell_fixture.h"
#include "ydattendancedataanalysis.h"
#include "ydattendancerecordorcalculation.h"
#include "yddataanalysis.h"

#include <QStackedWidget>
#include <gtest/gtest.h>

namespace {

TEST(AttendanceDataWiring, TheStatisticsPageHostsTheDataPage)
{
    yd::shell::installProgramStatistics();
    {
        ydDataAnalysis page;
        auto *tab = qobject_cast<ydAttendanceDataAnalysis *>(page.form().m_pWidgetAttendance);
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(page.form().stackedWidget->indexOf(tab), int(ydDataAnalysis::AttendanceTab));
        EXPECT_TRUE(tab->recordPage()->mode());
        EXPECT_FALSE(tab->calculationPage()->mode());

        // The quick open, as the main window runs it: the attendance tab,
        // then its record tab.
        tab->OnAttendanceDataCalculationClick();
        ASSERT_TRUE(QMetaObject::invokeMethod(&page, "onAttendanceBtnClicked"));
        ASSERT_TRUE(QMetaObject::invokeMethod(&page, "openAttendanceForDevice",
                                              Q_ARG(DeviceIteminfo *, nullptr)));
        EXPECT_EQ(page.form().stackedWidget->currentWidget(), tab);
        EXPECT_EQ(tab->stack()->currentIndex(), 0);
    }
    ydDataAnalysis::installTabMaker(ydDataAnalysis::AttendanceTab, nullptr);
    ydDataAnalysis::installAttendanceOpener(nullptr);
}

} // namespace
