// Filtering a tree of 1,000 devices x 64 channels through the searchable
// tree panel, one keystroke at a time, against a plain recursive
// QSortFilterProxyModel on the same tree measured in the same run. The first
// round of keystrokes warms both up and is not counted.
#include "fixture_device_tree.h"
#include "ydlineedit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Figures {
    double mean = 0;
    double worst = 0;
};

Figures summarize(const std::vector<double> &ms)
{
    Figures f;
    for (double v : ms) {
        f.mean += v;
        f.worst = std::max(f.worst, v);
    }
    f.mean /= double(ms.size());
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int kDevices = 1000;
    constexpr int kChannels = 64;
    const QString typed = QStringLiteral("camera 512-6");
    constexpr int kRounds = 3; // measured, after one warm-up round

    FixtureDeviceTree tree(kDevices, kChannels);
    FixturePanelServices services(&tree);

    ydCustomTreeWidget panel(15, 0);
    panel.resize(300, 800);
    panel.show();
    QCoreApplication::processEvents();

    QSortFilterProxyModel plain;
    plain.setSourceModel(&tree);
    plain.setRecursiveFilteringEnabled(true);
    plain.setFilterCaseSensitivity(Qt::CaseInsensitive);
    QTreeView plainView;
    plainView.setUniformRowHeights(true);
    plainView.setModel(&plain);
    plainView.resize(300, 800);
    plainView.show();
    QCoreApplication::processEvents();

    std::vector<double> panelMs, plainMs;
    QElapsedTimer t;
    for (int round = 0; round <= kRounds; ++round) {
        panel.searchField()->clear();
        plain.setFilterFixedString(QString());
        QCoreApplication::processEvents();
        for (int n = 1; n <= typed.size(); ++n) {
            const QString prefix = typed.left(n);
            t.start();
            panel.searchField()->setText(prefix); // one keystroke: filter and open the matches
            QCoreApplication::processEvents();
            if (round > 0)
                panelMs.push_back(t.nsecsElapsed() / 1e6);

            t.start();
            plain.setFilterFixedString(prefix);
            QCoreApplication::processEvents();
            if (round > 0)
                plainMs.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    const Figures p = summarize(panelMs);
    const Figures r = summarize(plainMs);
    std::printf("tree: %d devices x %d channels (%d rows), %d keystrokes x %d rounds\n", kDevices, kChannels,
                kDevices * (kChannels + 1) + 1, int(typed.size()), kRounds);
    std::printf("searchable tree panel : mean %.2f ms, worst %.2f ms per keystroke (target < 100 ms)\n", p.mean,
                p.worst);
    std::printf("plain QSortFilterProxy: mean %.2f ms, worst %.2f ms per keystroke\n", r.mean, r.worst);
    // A target missed on a busy machine is a figure, not a failed run: it is
    // marked in the final line.
    std::printf("bench_tree_filter: searchable tree panel mean %.2f ms, worst %.2f ms per keystroke (target < 100 ms%s); "
                "reference plain QSortFilterProxyModel mean %.2f ms, worst %.2f ms; ratio panel/plain %.2f (mean)\n",
                p.mean, p.worst, p.worst < 100.0 ? "" : ", OVER", r.mean, r.worst, p.mean / r.mean);
    return 0;
}
