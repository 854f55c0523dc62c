#include "previewdevlist.h"
#include "ydpreviewmodeldelege.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "previewdrag.h"
#include "previewenv.h"
#include "previewmenurow.h"
#include "ydpopupdialog.h"
#include "skin_paths.h"
#include "ydchanneldata.h"
#include "yddevparamwrap.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDebug>
#include <QDrag>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>

namespace {
PreviewDevList::DragRunner &listDragRunner()
{
    static PreviewDevList::DragRunner runner;
    return runner;
}
} // namespace

void PreviewDevList::setDragRunner(DragRunner runner) { listDragRunner() = std::move(runner); }

PreviewDevList::PreviewDevList(QWidget *parent, DeviceIteminfo *loginDevice, const QList<ydChannelData *> &loginChannels)
    : QListWidget(parent), m_device(loginDevice), m_channels(loginChannels)
{
    setObjectName(QStringLiteral("PreviewDevList"));
    setStyleSheet(QStringLiteral(
        "QListWidget:indicator{image: url(:/png/res/darkgreen/png/playback/Checkbox_unselected.png);}"
        "QListWidget:indicator:checked{image: url(:/png/res/darkgreen/png/playback/Checkbox_selected.png);}"
        "QListWidget:indicator:indeterminate{image: "
        "url(:/png/res/darkgreen/png/playback/Checkbox_partialselected.png);}"));
    if (m_device) {
        setIconSize(QSize(24, 24));
        for (ydChannelData *ch : m_channels) {
            connect(ch, &ydChannelData::updateListItemIcon, this, &PreviewDevList::updateItemIcon, Qt::UniqueConnection);
            makeRow(ch, ydpreview::channelName(ch), false, QListWidgetItem::Type);
        }
        ydpreviewdrag::registerTreeDragSource(this);
    }
    m_menu = new ydPopMenuWidget(this);
    auto *group = new QActionGroup(m_menu);
    YdDevParamWrap *w = m_device ? m_device->paramWrap() : nullptr;
    const bool limited = w && w->isLimitedModel();
    // The stream rows: 240 x 35, text only.
    const QSize rowSize(240, 35);
    m_main = ydpreview::makeMenuRow(group, limited ? QStringLiteral("HD") : languageText(235), rowSize);
    m_sub = ydpreview::makeMenuRow(group, limited ? QStringLiteral("SD") : languageText(240), rowSize);
    m_mobile = ydpreview::makeMenuRow(group, languageText(237), rowSize);
    for (QAction *a : {m_main, m_sub, m_mobile})
        m_menu->addAction(a);
    m_mobile->setVisible(false);
}

QListWidgetItem *PreviewDevList::makeRow(ydChannelData *ch, const QString &text, bool checkable, int type)
{
    auto *item = new QListWidgetItem(text, this, type);
    // The device-login list shows each channel's preview state (open on the
    // wall, recording, ...); the checkable lists only online or offline.
    if (ch)
        item->setIcon(ch->icon(checkable ? int(Qt::DecorationRole) : int(YdPreviewModelDelege::StateIconRole)));
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (checkable) {
        flags |= Qt::ItemIsUserCheckable;
        item->setCheckState(Qt::Unchecked);
    }
    item->setFlags(flags);
    item->setSizeHint(QSize(0, 30));
    return item;
}

ydChannelData *PreviewDevList::channelOfRow(int row) const
{
    return row >= 0 && row < m_channels.size() ? m_channels.at(row) : nullptr;
}

void PreviewDevList::updateItemIcon(int chNo)
{
    QListWidgetItem *it = item(chNo);
    ydChannelData *ch = channelOfRow(chNo);
    if (!it || !ch)
        return;
    qDebug() << "PreviewDevList::updateItemIcon" << "name:" << it->text() << "chNo:" << chNo
             << "status:" << ydpreview::previewStatus(ch);
    it->setIcon(ch->icon(YdPreviewModelDelege::StateIconRole));
}

void PreviewDevList::addDeviceChannels(DeviceIteminfo *device, bool numberedNames)
{
    if (!device)
        return;
    setIconSize(QSize(24, 24));
    YdDevParamWrap *w = device->paramWrap();
    for (ydChannelData *ch : YdPreviewEnv::instance()->channelsOfDevice(device)) {
        const int no = ch->channelIndex();
        if (w && w->isZeroChannel(no))
            continue;
        connect(ch, &ydChannelData::updateListItemIcon, this, &PreviewDevList::updateItemIcon, Qt::UniqueConnection);
        makeRow(ch, numberedNames ? QStringLiteral("CH%1").arg(no + 1) : ydpreview::channelName(ch), true, no + 1);
    }
}

void PreviewDevList::checkedRows(QList<int> &rows) const
{
    for (int i = 0; i < count(); ++i)
        if (item(i)->checkState() == Qt::Checked)
            rows.append(i);
}

void PreviewDevList::setCheckedRows(const QList<int> &rows)
{
    for (int i = 0; i < count(); ++i)
        item(i)->setCheckState(rows.contains(i) ? Qt::Checked : Qt::Unchecked);
}

void PreviewDevList::setItems(const QList<ydChannelData *> &channels)
{
    const int n = channels.size();
    for (int i = 0; i < std::min(n, count()); ++i)
        item(i)->setText(ydpreview::channelName(channels.at(i)));
    for (int i = count(); i < n; ++i) {
        ydChannelData *ch = channels.at(i);
        connect(ch, &ydChannelData::updateListItemIcon, this, &PreviewDevList::updateItemIcon, Qt::UniqueConnection);
        makeRow(ch, ydpreview::channelName(ch), true, QListWidgetItem::Type);
    }
    while (count() > n)
        delete takeItem(count() - 1);
}

bool PreviewDevList::prepareMenu(int row)
{
    if (!m_device)
        return false;
    ydChannelData *ch = channelOfRow(row);
    if (!ch)
        return false;
    DeviceIteminfo *d = YdPreviewEnv::instance()->deviceOfChannel(ch);
    YdDevParamWrap *w = d ? d->paramWrap() : nullptr;
    YdPreviewEnv *env = YdPreviewEnv::instance();
    const int no = ch->channelIndex();
    const bool mainOnly = d && w && d->sdkType() == 0 && !w->supportSubStream(no);
    if (env->buildOption(PreviewBuildOption::ChannelListMobileStream) && d) {
        const bool ipChannel =
            (d->m_devType == 3 || d->m_devType == 4 || int(d->m_channelNum) != d->m_analogNum) && no >= d->m_analogNum;
        m_mobile->setVisible(ipChannel && d->sdkType() == 0 && w && w->supportMobileStream(no) && !mainOnly);
    }
    if (mainOnly) {
        m_sub->setVisible(false);
        ydpreview::setStreamType(ch, 0);
    } else {
        m_sub->setVisible(true);
    }
    if (env->buildOption(PreviewBuildOption::ModelStreamRules) && d) {
        m_main->setVisible(d->m_relayMode != 1 && !(w && w->extraAbilityFlag));
        if (w && env->singleStreamModelCodes().contains(w->modelName)) {
            for (QAction *a : {m_main, m_sub, m_mobile})
                a->setVisible(false);
        }
    }
    const int choice = ydpreview::streamType(ch);
    m_main->setEnabled(choice != 0);
    m_sub->setEnabled(choice != 1);
    m_mobile->setEnabled(choice < 2);
    return true;
}

void PreviewDevList::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid() && prepareMenu(index.row()))
        m_menu->popup(event->globalPos());
}

void PreviewDevList::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressPos = event->pos();
    QListWidget::mousePressEvent(event);
}

void PreviewDevList::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_device)
        return; // the checkable list has no drags
    if (!(event->buttons() & Qt::LeftButton) ||
        (event->pos() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    const QModelIndex index = indexAt(m_pressPos);
    ydChannelData *ch = index.isValid() ? channelOfRow(index.row()) : nullptr;
    if (!ch)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(ydpreviewdrag::makeTreePayload(4, ydpreview::channelId(ch), index.row()));
    // Under the pointer: the channel picture of the device tree's drags.
    const QPixmap picture = QPixmap(imagePath(QStringLiteral("model/ch_online"))).scaledToWidth(20);
    if (!picture.isNull())
        drag->setPixmap(picture);
    if (listDragRunner())
        listDragRunner()(drag);
    else
        drag->exec(Qt::MoveAction);
    drag->deleteLater();
    setState(NoState);
}
