#pragma once
// What the log search benchmarks share: the log page's side of a search,
// which takes the delivered QlogEvent and pages it with the page's model.

#include "ydlogbaseclass.h"
#include "ydlocallogsmodel.h"

#include <QEvent>
#include <QObject>

namespace benchlog {

// Receives one search's rows as the log page does and shows its first page.
class PageReceiver : public QObject {
public:
    YdLocalLogsModel model;
    bool got = false;
    int rows = 0;

protected:
    void customEvent(QEvent *e) override
    {
        if (e->type() != QlogEvent::kType)
            return;
        const auto logs = static_cast<QlogEvent *>(e)->logs;
        rows = logs.size();
        model.setLogs(logs);
        model.showPage(1, QString(), true);
        got = true;
    }
};

} // namespace benchlog
