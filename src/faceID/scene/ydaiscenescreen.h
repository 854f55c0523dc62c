#pragma once
// The paged grid of live tiles of the AI scene boards: one tile per channel,
// the tiles of one page laid out in the cells of a video-wall layout, only
// the tiles of the shown page streaming. It pages forward and back (both
// wrap), keeps one selected tile and routes per-channel crowd counts to the
// tiles' counter overlays. All streaming is done by the tiles.

#include "ydchanneldata.h"
#include "yddocksidebar.h"

#include <QList>
#include <QPointer>
#include <QVector>
#include <QWidget>

class QGridLayout;
class YdVideoScreenLayout;
class ydScenePreview;

class ydAISceneScreen : public QWidget {
    Q_OBJECT
public:
    explicit ydAISceneScreen(QWidget *parent = nullptr);
    ~ydAISceneScreen() override;

    void setChannelList(const QList<ydChannelData *> &channels);
    void setScreenLayout(YdVideoScreenLayout *layout);
    void setViewOptions(bool setupHidden, bool selectionBorder);
    void setAiMarkVisible(bool visible);
    // Tiles made afterwards show their counters in the compact form.
    void setCompactCounters(bool on) { m_compactCounters = on; }
    void setNumbersHidden(bool hidden);
    void updateAllPoints();
    // Each record goes to the tiles whose channel number is its channel id.
    void updateNumbers(QList<displayNumbar> numbers);
    void selectByChannel(const displayNumbar &number);
    void selectPreview(ydScenePreview *tile);
    void stopAllVideo();
    void clearScreens();
    ydScenePreview *selectedPreview() const { return m_selected; }
    // Shows the selected tile's page and tells the page number again.
    void refreshPageInfo() { updatePageInfo(); }

    const QVector<ydScenePreview *> &tiles() const { return m_tiles; }
    // The channels shown that still exist.
    QList<ydChannelData *> channelList() const;
    YdVideoScreenLayout *screenLayout() const { return m_layout; }
    int pageStart() const { return m_pageStart; }
    int windowsPerPage() const;
    // Highest index of a tile with a channel; 0 when none has one.
    int lastUsedIndex() const;
    bool aiMarkVisible() const { return m_aiMarkVisible; }

signals:
    void sendnumberSig(displayNumbar number);
    void updatePageInfoRequest(int page, int pageCount);
    void toSetupWidgetSig();
    void curSelVideoChange();

public slots:
    void lastScreenPage();
    void nextScreenPage();
    // 1-based; a page past the last one goes to the first.
    void jumpScreenPage(int page);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    ydScenePreview *makeTile(bool spare);
    void dropTiles();
    int relayout(int start);
    void updatePageInfo();
    void moveToPage(int start);

    int m_pageStart = 0;
    bool m_aiMarkVisible = true;
    bool m_compactCounters = false;
    bool m_setupHidden = false;
    bool m_selectionBorder = true;
    // Not owned: the tree deletes a removed device's channels, and a list
    // that lost one is a changed list.
    QList<QPointer<ydChannelData>> m_channels;
    YdVideoScreenLayout *m_layout = nullptr;
    QVector<ydScenePreview *> m_tiles;
    ydScenePreview *m_selected = nullptr;
    QGridLayout *m_grid = nullptr;
};
