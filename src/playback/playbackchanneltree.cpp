/*
 * Narrows a channel tree to the rows that match a search text, opens or closes a single row, and
 * paints the frame of the login channels. Filtering goes through the proxy while the name lookup
 * runs on the source tree, so indexes are mapped between the two before the view can use them.
 * Nothing is kept between calls.
 */
#include "playbackchanneltree.h"

#include "playbackenv.h"

#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydviews.h"

#include <QMap>
#include <QRegExp>
#include <QTreeView>
#include <QWidget>

namespace yd::playback {

void filterChannelTree(ydTreeModelProxy *proxy, QTreeView *view, ydTreeModel *tree, const QString &text)
{
    if (!proxy || !view)
        return;
    proxy->setSearchExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::FixedString));
    proxy->update();
    view->collapseAll();
    if (!tree || text.isEmpty())
        return;
    const QMap<QModelIndex, int> found = tree->findChannelsByName(text);
    for (auto it = found.constBegin(); it != found.constEnd(); ++it) {
        // Matches in a device's channels (1) or a group's (3) open their row.
        if (it.value() != 1 && it.value() != 3)
            continue;
        // The lookup gives source indexes and the view works on proxy ones; a row the filter has
        // hidden maps to an invalid index and is skipped.
        const QModelIndex p = proxy->mapFromSource(it.key());
        if (p.isValid())
            openTreeRows(view, p, 1);
    }
}

void toggleChannelTreeRow(ydTreeModelProxy *proxy, QTreeView *view, const QModelIndex &index)
{
    if (!index.isValid() || !proxy || !view)
        return;
    const int type = proxy->itemTypeOf(proxy->mapToSource(index));
    if (type == 4 || type == 9)
        return;
    view->setExpanded(index, !view->isExpanded(index));
}

void skinLoginChannelFrame(QWidget *frame)
{
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    // Grey is tested first, so it wins when both options are set.
    if (env->buildOption(PlaybackBuildOption::GreySkin))
        frame->setStyleSheet(QStringLiteral("background-color:#777777"));
    else if (env->buildOption(PlaybackBuildOption::DarkSkin))
        frame->setStyleSheet(QStringLiteral("background-color:#282828;"));
}

} // namespace yd::playback
