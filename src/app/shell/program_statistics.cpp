#include "program_statistics.h"

#include "model_servicelocator.h"
#include "page_table.h"
#include "statisticsexchange.h"
#include "ydattendancedataanalysis.h"
#include "yddataanalysis.h"
#include "ydwaitingdialog.h"

namespace yd::shell {

namespace {
// "Data_Analysis" of the page table.
constexpr int kStatisticsPage = 19;

class ProgramStatisticsBusy : public statistics::BusyIndicator {
public:
    void showWaiting(QWidget *anchor, int seconds) override
    {
        if (ydWaitingDialog *w = Model_ServiceLocator::waitingDialog())
            w->showWaiting(anchor, seconds);
    }
    void hideWaiting() override
    {
        if (ydWaitingDialog *w = Model_ServiceLocator::waitingDialog())
            w->hideWaiting();
    }
};
} // namespace

void installProgramStatistics()
{
    static ProgramStatisticsBusy busy;
    statistics::installBusyIndicator(&busy);
    registerPageMaker(kStatisticsPage, [](QWidget *parent) -> QWidget * { return new ydDataAnalysis(parent); });
    // The attendance tab lives above the statistics library.
    ydDataAnalysis::installTabMaker(ydDataAnalysis::AttendanceTab,
                                    [](ydTreeModel *) -> QWidget * { return new ydAttendanceDataAnalysis; });
    ydDataAnalysis::installAttendanceOpener([](QWidget *tab, DeviceIteminfo *device) {
        if (auto *page = qobject_cast<ydAttendanceDataAnalysis *>(tab))
            page->openRecordForDevice(device);
    });
}

} // namespace yd::shell
