#pragma once
// The picture grid of the picture tab: one page of snapshots as tiles in a
// flow layout inside a scroll area. A tile shows the picture, its time, its
// channel, a check box and a download button; a double click opens the
// picture full size. Each tile stands for one record of the tab
// ({"chk_state", "data"}), whose check state the grid writes back, so that
// checks survive paging; the grid tells the tab whether none, some or all
// tiles are checked.

#include "widget_dialogbase.h"

#include <QByteArray>
#include <QDateTime>
#include <QFrame>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class YdClientSvgPushBtn;
class YdFacePicWidget;
class YdFlowlayout;
class YdWidgetAction;
class ydPopMenuWidget;

struct PlaybackControlFlags;

// The 2 px border of a tile that is not the current one, in the build's
// accent colour (the first customer flag set decides).
QString picTileAccentColour(const PlaybackControlFlags &flags);

class YdPlayBackImageWidget : public QFrame {
    Q_OBJECT
public:
    // Device pictures (SDK road): Base64 decoded bytes, channel number, "Time" array.
    YdPlayBackImageWidget(const QByteArray &picture, int channel, const QJsonArray &time, QWidget *parent = nullptr);
    // Web API pictures: bytes, channel name, time text as delivered.
    YdPlayBackImageWidget(const QByteArray &picture, const QString &channelName, const QString &timeText,
                          QWidget *parent = nullptr);
    // Local picture files.
    explicit YdPlayBackImageWidget(const QString &path, QWidget *parent = nullptr);
    ~YdPlayBackImageWidget() override;

    bool isChecked() const;
    void setChecked(bool on);
    QString timeText() const { return m_timeText; }
    QString channelText() const { return m_channelText; }
    QString path() const { return m_path; }
    bool isDevicePicture() const { return m_isDevicePicture; }
    QByteArray picture() const { return m_picture; }
    bool isCurrent() const;
    QCheckBox *checkBox() const { return m_CheSelbox; }
    YdClientSvgPushBtn *downloadButton() const { return m_pBtnDownload; }
    QLabel *timeLabel() const { return m_pLabTime; }
    QLabel *channelLabel() const { return m_pLabChannel; }
    ydPopMenuWidget *menu() const { return m_menu; }

    // The folder "Download Capture" goes under (the picture folder setting).
    static std::function<QString()> &pictureFolder();
    // Shows a file selected in its folder (tests replace it).
    static std::function<void(const QString &)> &fileShower();
    // Names a channel id of the tree (local pictures); empty when unknown.
    static std::function<QString(quint64)> &channelNamer();
    // The tile the operator picked last.
    static YdPlayBackImageWidget *currentTile();
    // Asked before a download; a refusal is toasted (no right).
    void setDownloadCheck(std::function<bool()> check) { m_mayDownload = std::move(check); }

public slots:
    void DownLoadPic();
    void showInFolder();

signals:
    void sendImageChkStatus();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void buildForm();
    void makeCurrent();
    void setChannelName(const QString &name);
    static void paintBorder(YdPlayBackImageWidget *tile, bool current);

    QByteArray m_picture;
    QString m_path;
    QString m_channelText;
    QDateTime m_time;
    QString m_timeText;
    bool m_isDevicePicture = true;
    ydPopMenuWidget *m_menu = nullptr;
    YdWidgetAction *m_menuAction = nullptr;
    std::function<bool()> m_mayDownload;

    QLabel *m_pLabTime = nullptr;
    QCheckBox *m_CheSelbox = nullptr;
    YdFacePicWidget *m_pPlayBackPic = nullptr;
    QLabel *m_pLabChannel = nullptr;
    YdClientSvgPushBtn *m_pBtnDownload = nullptr;
};

class YdPicPlayBackWidget : public QWidget {
    Q_OBJECT
public:
    explicit YdPicPlayBackWidget(QWidget *parent = nullptr);
    ~YdPicPlayBackWidget() override;

    // One page (at most 30 records) from each source.
    void fillFromDevicePage(const QList<QJsonObject *> &records);
    void fillFromHttpRecords(const QList<QJsonObject *> &records);
    void fillFromLocalFiles(const QList<QJsonObject *> &records);
    // The tab's names of the same fills.
    void setSdkPictures(const QList<QJsonObject *> &records) { fillFromDevicePage(records); }
    void setDevicePictures(const QList<QJsonObject *> &records) { fillFromHttpRecords(records); }
    void setLocalPictures(const QList<QJsonObject *> &records) { fillFromLocalFiles(records); }
    void clearPictures();
    void setAllChecked(bool on);

    // The tiles in layout order (sorted by time).
    QList<YdPlayBackImageWidget *> tiles() const;
    QJsonObject *recordOf(YdPlayBackImageWidget *tile) const { return m_tiles.value(tile); }
    bool hasTiles() const { return m_hasTiles; }
    YdFlowlayout *flowLayout() const { return m_layout; }
    QSize tileSize() const;
    // Whether the tiles' download buttons may save (the owner's right check).
    void setDownloadCheck(std::function<bool()> check) { m_mayDownload = std::move(check); }

signals:
    void addPicPlayBackFinish();
    void picSelImageReq(Qt::CheckState state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void checkAllState();

private:
    enum class Source { Device, Http, Local };
    void fill(const QList<QJsonObject *> &records, Source source);
    QSize computeTileSize() const;
    void resizeTiles();

    YdFlowlayout *m_layout = nullptr;
    QMap<YdPlayBackImageWidget *, QJsonObject *> m_tiles;
    QList<YdPlayBackImageWidget *> m_order;
    bool m_hasTiles = false;
    QPointer<QWidget> m_sizeSource;
    std::function<bool()> m_mayDownload;
};

// The full-size viewer a double click opens.
class ydOpenPlayBackPic : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit ydOpenPlayBackPic(QWidget *parent = nullptr);
    void showPic(const QByteArray &bytes);
    void showPicFile(const QString &path);
    QLabel *imageLabel() const { return m_labImage; }

private:
    QLabel *m_labImage = nullptr;
};
