// Feeds arbitrary switch log search replies through the log page: refused
// whole or shown, never more rows than the reply held.
#include "ydremoteswitchsettinglog.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_switch_log";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;
    static ydRemoteSwitchSettingLog *page = new ydRemoteSwitchSettingLog;
    const QJsonObject reply =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), int(size))).object();
    page->AnalysisSwitchLog(reply);
    const int rows = reply.value("data").toObject().value("log").toArray().size();
    if (page->viewList().size() > rows || page->model()->rowCount() > ydRemoteSwitchSettingLog::kRowsPerPage)
        std::abort();
    for (int r = 0; r < page->model()->rowCount(); ++r)
        for (int c = 0; c < page->model()->columnCount(); ++c)
            page->model()->index(r, c).data();
    return 0;
}
