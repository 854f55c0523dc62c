#include "ydaiscenescreen.h"

#include "ydchanneldata.h"
#include "ydscenepreview.h"
#include "ydvideoscreenlayout.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QSet>

#include <algorithm>

namespace {

// The layout every channel-list rebuild starts from: the 2 x 2 grid.
constexpr int kFourWindowLayout = 1;

const char kSelectedBorder[] = ".QWidget{border:2px solid #ffd237;} ";
const char kUnselectedBorder[] = ".QWidget{border: 2px solid rgb(0,0,0); }";
const char kClearedBorder[] = ".QWidget{border: 2px solid rgb(0,0,0);}";

} // namespace

ydAISceneScreen::ydAISceneScreen(QWidget *parent) : QWidget(parent) {}

ydAISceneScreen::~ydAISceneScreen()
{
    // The owner is being torn down around the grid: a selection-change
    // signal now would reach a receiver that is half gone.
    blockSignals(true);
    clearScreens();
}

QList<ydChannelData *> ydAISceneScreen::channelList() const
{
    QList<ydChannelData *> out;
    for (const QPointer<ydChannelData> &ch : m_channels)
        if (ch)
            out << ch.data();
    return out;
}

int ydAISceneScreen::windowsPerPage() const { return m_layout ? m_layout->windowCount() : 0; }

int ydAISceneScreen::lastUsedIndex() const
{
    for (int i = m_tiles.size() - 1; i >= 0; --i)
        if (m_tiles.at(i)->channel())
            return i;
    return 0;
}

ydScenePreview *ydAISceneScreen::makeTile(bool spare)
{
    auto *tile = new ydScenePreview(this);
    connect(tile, &ydScenePreview::sendnumber, this, [this, tile](displayNumbar number) {
        if (!m_tiles.contains(tile))
            return;
        selectPreview(tile);
        emit sendnumberSig(number);
    });
    tile->setAiMark(m_aiMarkVisible);
    tile->installEventFilter(this);
    if (m_compactCounters)
        tile->setCompactCounters(true);
    tile->setSetupHidden(m_setupHidden);
    // Only spare tiles lead to the setup page: a channel tile's button is
    // there for a failed open, not to choose a channel.
    if (spare && !m_setupHidden)
        connect(tile, &ydScenePreview::toSetupWidget, this, &ydAISceneScreen::toSetupWidgetSig);
    m_tiles.append(tile);
    return tile;
}

void ydAISceneScreen::dropTiles()
{
    for (ydScenePreview *tile : qAsConst(m_tiles)) {
        // A detached tile is no longer shown: its stream ends now rather
        // than when the deferred delete comes round, and, no longer active,
        // it opens none when its channel comes back in the meantime.
        tile->setVideoActive(false);
        tile->removeEventFilter(this);
        tile->countersOverlay()->hide();
        tile->setParent(nullptr);
        tile->deleteLater();
    }
    m_tiles.clear();
    m_selected = nullptr;
}

void ydAISceneScreen::setChannelList(const QList<ydChannelData *> &channels)
{
    const bool allKept = std::all_of(m_channels.cbegin(), m_channels.cend(),
                                     [](const QPointer<ydChannelData> &ch) { return !ch.isNull(); });
    if (channels.size() == m_channels.size() && allKept) {
        bool same = channels.isEmpty();
        if (!same && channels.first() &&
            device_of_channel(channels.first()) == device_of_channel(m_channels.first())) {
            QSet<int> numbers;
            for (const QPointer<ydChannelData> &ch : qAsConst(m_channels))
                numbers.insert(ch->channelIndex());
            same = true;
            for (ydChannelData *ch : channels)
                if (!ch || !numbers.contains(ch->channelIndex()))
                    same = false;
        }
        if (same)
            return;
    }
    m_channels.clear();
    for (ydChannelData *ch : channels)
        m_channels << QPointer<ydChannelData>(ch);
    dropTiles();
    emit curSelVideoChange();
    for (ydChannelData *ch : channels)
        if (ch)
            makeTile(false)->setChannel(ch);
    m_layout = YdVideoScreenLayoutManager::instance()->layoutAt(kFourWindowLayout);
    m_pageStart = 0;
    relayout(0);
}

void ydAISceneScreen::setScreenLayout(YdVideoScreenLayout *layout)
{
    m_layout = layout;
    m_pageStart = 0;
    relayout(0);
}

void ydAISceneScreen::setViewOptions(bool setupHidden, bool selectionBorder)
{
    m_setupHidden = setupHidden;
    m_selectionBorder = selectionBorder;
    for (ydScenePreview *tile : qAsConst(m_tiles))
        tile->setSetupHidden(setupHidden);
}

void ydAISceneScreen::setAiMarkVisible(bool visible)
{
    m_aiMarkVisible = visible;
    for (ydScenePreview *tile : qAsConst(m_tiles)) {
        tile->setAiMark(visible);
        if (visible) {
            tile->setpoint();
        } else {
            tile->countersOverlay()->hide();
            tile->channelLabel()->hide();
        }
    }
}

void ydAISceneScreen::setNumbersHidden(bool hidden)
{
    for (ydScenePreview *tile : qAsConst(m_tiles))
        tile->setNumbersHidden(hidden);
}

void ydAISceneScreen::updateAllPoints()
{
    for (ydScenePreview *tile : qAsConst(m_tiles))
        tile->setpoint();
}

void ydAISceneScreen::updateNumbers(QList<displayNumbar> numbers)
{
    for (ydScenePreview *tile : qAsConst(m_tiles)) {
        if (!tile->channel())
            continue;
        for (const displayNumbar &n : qAsConst(numbers))
            if (n.GroupId == tile->channelNumber())
                tile->countersOverlay()->setNumber(n);
    }
}

void ydAISceneScreen::selectByChannel(const displayNumbar &number)
{
    for (ydScenePreview *tile : qAsConst(m_tiles)) {
        if (tile->channel() && tile->channelNumber() == number.GroupId) {
            selectPreview(tile);
            return;
        }
    }
}

void ydAISceneScreen::selectPreview(ydScenePreview *tile)
{
    if (tile && !m_tiles.contains(tile))
        return;
    if (!tile) {
        if (m_selected && m_selectionBorder)
            m_selected->setStyleSheet(QString::fromLatin1(kClearedBorder));
        m_selected = nullptr;
        emit curSelVideoChange();
        updatePageInfo();
        return;
    }
    if (tile == m_selected)
        return;
    if (m_selectionBorder && m_selected)
        m_selected->setStyleSheet(QString::fromLatin1(kUnselectedBorder));
    m_selected = tile;
    emit curSelVideoChange();
    updatePageInfo();
    if (m_selectionBorder)
        tile->setStyleSheet(QString::fromLatin1(kSelectedBorder));
    const int perPage = windowsPerPage();
    // A tile of another page brings its page up.
    if (perPage > 0 && !tile->isVisibleTo(this)) {
        m_pageStart = (m_tiles.indexOf(tile) / perPage) * perPage;
        relayout(m_pageStart);
    }
}

void ydAISceneScreen::stopAllVideo()
{
    for (ydScenePreview *tile : qAsConst(m_tiles))
        tile->stopVideo();
    m_channels.clear();
}

void ydAISceneScreen::clearScreens()
{
    m_channels.clear();
    dropTiles();
    emit curSelVideoChange();
}

int ydAISceneScreen::relayout(int start)
{
    // Every stream of the grid is closed at every page change; the tiles of
    // the new page open theirs again.
    for (ydScenePreview *tile : qAsConst(m_tiles)) {
        tile->countersOverlay()->hide();
        tile->channelLabel()->hide();
        tile->hide();
        tile->setVideoActive(false);
    }
    delete layout();
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(0);
    m_grid->setVerticalSpacing(0);
    m_grid->setContentsMargins(0, 0, 0, 0);

    int rows = 1, columns = 1;
    bool custom = false;
    if (m_layout) {
        m_layout->getSize(rows, columns);
        custom = m_layout->isCustom();
    }
    if (rows <= 0 || columns <= 0)
        rows = columns = 1;
    int i = start;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            int v = 1;
            if (m_layout)
                v = custom ? (m_layout->customCellValue(r, c) & 0xff) : m_layout->spanAt(r, c);
            if (v == 0)
                continue;
            while (i >= m_tiles.size())
                makeTile(true);
            ydScenePreview *tile = m_tiles.at(i);
            m_grid->addWidget(tile, r, c, v, v);
            tile->show();
            // A grid that is not on screen streams nothing; its page opens
            // when it is shown.
            if (tile->channel() && isVisible()) {
                tile->setVideoActive(true);
                tile->setpoint();
            }
            ++i;
        }
    }
    setLayout(m_grid);
    updatePageInfo();
    update();
    return i;
}

void ydAISceneScreen::updatePageInfo()
{
    const int perPage = windowsPerPage();
    if (perPage <= 0)
        return;
    const int last = lastUsedIndex();
    if (last < m_pageStart) {
        // The page lies past the last channel: show the last channel's page.
        m_pageStart = (last / perPage) * perPage;
        relayout(m_pageStart);
        if (last < m_tiles.size())
            selectPreview(m_tiles.at(last));
    }
    emit updatePageInfoRequest(m_pageStart / perPage, last / perPage + 1);
}

void ydAISceneScreen::moveToPage(int start)
{
    if (start == m_pageStart)
        return;
    m_pageStart = start;
    relayout(start);
}

void ydAISceneScreen::nextScreenPage()
{
    const int perPage = windowsPerPage();
    if (perPage <= 0)
        return;
    int start = m_pageStart + perPage;
    if (lastUsedIndex() < start)
        start = 0;
    moveToPage(start);
}

void ydAISceneScreen::lastScreenPage()
{
    const int perPage = windowsPerPage();
    if (perPage <= 0)
        return;
    int start = m_pageStart - perPage;
    if (start < 0)
        start = (lastUsedIndex() / perPage) * perPage;
    moveToPage(start);
}

void ydAISceneScreen::jumpScreenPage(int page)
{
    const int perPage = windowsPerPage();
    if (perPage <= 0)
        return;
    // Pages count from 1; a page before the first is the first, so that the
    // page start never goes below 0.
    int start = perPage * (page - 1);
    if (start < 0 || lastUsedIndex() < start)
        start = 0;
    moveToPage(start);
}

bool ydAISceneScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto *tile = qobject_cast<ydScenePreview *>(watched);
        if (tile && m_tiles.contains(tile))
            selectPreview(tile);
    }
    return false;
}

void ydAISceneScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    for (ydScenePreview *tile : qAsConst(m_tiles)) {
        if (tile->channel() && !tile->videoActive() && tile->isVisibleTo(this)) {
            tile->setVideoActive(true);
            tile->setpoint();
        }
    }
}

void ydAISceneScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The board went off screen (another scene, another page): its tiles
    // close their streams and reopen them when it comes back.
    for (ydScenePreview *tile : qAsConst(m_tiles)) {
        tile->countersOverlay()->hide();
        tile->channelLabel()->hide();
        tile->setVideoActive(false);
    }
}

void ydAISceneScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    update();
    for (ydScenePreview *tile : qAsConst(m_tiles))
        tile->setpoint();
}
