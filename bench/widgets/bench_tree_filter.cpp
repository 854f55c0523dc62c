// Filtering the shared device tree of 1,000 devices x 64 channels through the
// searchable tree panel, one keystroke at a time, against a plain recursive
// QSortFilterProxyModel on the same tree measured in the same run. The panel
// opens the rows it keeps, so the headline reference does the same work: it
// filters and then expands every kept row of its view; the plain filter alone
// (the reference before) is printed beside it. The first round of keystrokes
// warms them up and is not counted.
//
// The panel is built as every page of the program builds it: over the
// program's tree model (ydTreeModel) through the program's filter proxy
// (ydTreeModelProxy, which every panel service creates), in the live page's
// filter mode. So a keystroke's figure is the program's filter update, its
// channel search and the panel's collapse and re-opening of the matches;
// a stand-in filter would time the stand-in, not the program. The tree is
// built in memory from rows as the database load hands them over (the top
// group, the empty custom-group root, one group per device with its
// channels), without the database, whose load is not what is timed here.
// Both trees are shown in a plain view with uniform row heights, so the
// two figures differ by the filtering and expansion alone.
#include "dbrecords.h"
#include "ydcustomtreewidget.h"
#include "ydlineedit.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"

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

// The rows a filtered model holds, all levels.
int rowsBelow(const QAbstractItemModel &m, const QModelIndex &parent = QModelIndex())
{
    int n = 0;
    for (int r = 0, rows = m.rowCount(parent); r < rows; ++r)
        n += 1 + rowsBelow(m, m.index(r, 0, parent));
    return n;
}

// The rows a view shows open (rows with rows of their own), below `parent`.
int openBelow(const QTreeView &v, const QModelIndex &parent = QModelIndex())
{
    const QAbstractItemModel &m = *v.model();
    int n = 0;
    for (int r = 0, rows = m.rowCount(parent); r < rows; ++r) {
        const QModelIndex i = m.index(r, 0, parent);
        if (m.rowCount(i) > 0 && v.isExpanded(i))
            n += 1 + openBelow(v, i);
    }
    return n;
}

// The tree as the database load hands it over: the top group (id 1), the
// custom-group root (id 2) and one group per device below the top group,
// each with its channels.
void fillTree(ydTreeModel &tree, int devices, int channels)
{
    auto addGroup = [&](quint64 id, const QString &name, quint64 parent, int type) {
        auto *g = new YdGroupRecord;
        g->ID = id;
        g->Name = name;
        g->parentID = parent;
        g->GroupType = type;
        tree.loadedGroups()->insert(id, g);
    };
    addGroup(1, QStringLiteral("All devices"), 0, 1);
    addGroup(2, QStringLiteral("Custom groups"), 0, 10);
    quint64 channelId = 0;
    for (int d = 0; d < devices; ++d) {
        const quint64 group = 3 + quint64(d);
        addGroup(group, QStringLiteral("NVR %1").arg(d), 1, 1);
        for (int c = 0; c < channels; ++c) {
            auto *ch = new YdChannelRecord;
            ch->ID = ++channelId;
            ch->Name = QStringLiteral("Camera %1-%2").arg(d).arg(c + 1);
            ch->GroupID = group;
            ch->DeviceID = quint64(d) + 1;
            ch->NO = quint64(c);
            ch->StreamType = 1;
            tree.loadedChannels()->insert(ch->ID, ch);
        }
    }
    tree.adoptLoadedGroups();
    tree.adoptLoadedChannels();
    tree.buildTree();
}

// The panel's services as the live page installs them: the program's filter
// proxy over the shared tree; the view is the reference's.
class ProgramPanelServices : public YdTreePanelServices {
public:
    explicit ProgramPanelServices(ydTreeModel *tree) : m_tree(tree) { install(this); }
    ~ProgramPanelServices() override { install(nullptr); }
    YdDeviceTreeFilter *createDeviceTreeFilter(QObject *parent) override
    {
        auto *proxy = new ydTreeModelProxy(true, parent);
        proxy->setSourceModel(m_tree);
        return proxy;
    }
    QTreeView *createView(int, QWidget *parent, QSortFilterProxyModel *model) override
    {
        auto *v = new QTreeView(parent);
        v->setModel(model);
        v->setUniformRowHeights(true);
        return v;
    }
    QAbstractItemModel *emapTreeModel() override { return nullptr; }
    QObject *deviceOf(const QModelIndex &, int) override { return nullptr; }

private:
    ydTreeModel *m_tree;
};

// The live page's device tree filter mode.
constexpr int kLivePageFilterMode = 15;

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

    ydTreeModel tree;
    fillTree(tree, kDevices, kChannels);
    const int rows = tree.channelMap().size() + tree.groupItems().size();
    ProgramPanelServices services(&tree);

    ydCustomTreeWidget panel(kLivePageFilterMode, 0);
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
    QSortFilterProxyModel opened;
    opened.setSourceModel(&tree);
    opened.setRecursiveFilteringEnabled(true);
    opened.setFilterCaseSensitivity(Qt::CaseInsensitive);
    QTreeView openedView;
    openedView.setUniformRowHeights(true);
    openedView.setModel(&opened);
    openedView.resize(300, 800);
    openedView.show();
    QCoreApplication::processEvents();

    std::vector<double> panelMs, plainMs, openedMs;
    bool openSame = true;
    QElapsedTimer t;
    for (int round = 0; round <= kRounds; ++round) {
        panel.searchField()->clear();
        plain.setFilterFixedString(QString());
        openedView.collapseAll();
        opened.setFilterFixedString(QString());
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

            t.start();
            openedView.collapseAll();
            opened.setFilterFixedString(prefix);
            openedView.expandAll();
            QCoreApplication::processEvents();
            if (round > 0)
                openedMs.push_back(t.nsecsElapsed() / 1e6);
            // The reference must open what the panel opens, keystroke by
            // keystroke (checked in the unmeasured round).
            if (round == 0 && openBelow(*panel.treeView()) != openBelow(openedView)) {
                std::printf("after \"%s\": rows open differ: panel %d, filter + expand %d\n", qPrintable(prefix),
                            openBelow(*panel.treeView()), openBelow(openedView));
                openSame = false;
            }
        }
    }
    // The two figures compare only while both filters kept the same rows.
    const int panelRows = rowsBelow(*panel.treeView()->model());
    const int plainRows = rowsBelow(plain);
    const int openedRows = rowsBelow(opened);
    const Figures p = summarize(panelMs);
    const Figures r = summarize(plainMs);
    const Figures o = summarize(openedMs);
    std::printf("tree: %d devices x %d channels (%d rows), %d keystrokes x %d rounds\n", kDevices, kChannels, rows,
                int(typed.size()), kRounds);
    std::printf("rows kept after \"%s\": panel %d, plain %d, filter + expand %d%s\n", qPrintable(typed), panelRows,
                plainRows, openedRows,
                panelRows == plainRows && panelRows == openedRows ? "" : " (DIFFER: the figures do not compare)");
    std::printf("rows open after each keystroke: %s\n",
                openSame ? "the same in the panel and the filter + expand reference"
                         : "DIFFER (the figures do not compare)");
    std::printf("searchable tree panel : mean %.2f ms, worst %.2f ms per keystroke (target < 100 ms)\n", p.mean,
                p.worst);
    std::printf("plain QSortFilterProxy: mean %.2f ms, worst %.2f ms per keystroke\n", r.mean, r.worst);
    std::printf("filter + expand       : mean %.2f ms, worst %.2f ms per keystroke\n", o.mean, o.worst);
    // A target missed on a busy machine is a figure, not a failed run: it is
    // marked in the final line.
    std::printf("bench_tree_filter: searchable tree panel mean %.2f ms, worst %.2f ms per keystroke (target < 100 ms%s); "
                "reference QSortFilterProxyModel filtering and expanding the kept rows mean %.2f ms, worst %.2f ms; "
                "ratio panel/reference %.2f (mean; against the plain filter alone, %.2f ms, %.2f)\n",
                p.mean, p.worst, p.worst < 100.0 ? "" : ", OVER", o.mean, o.worst, p.mean / o.mean, r.mean,
                p.mean / r.mean);
    return 0;
}
