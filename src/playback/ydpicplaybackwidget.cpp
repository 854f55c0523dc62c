/*
 * Turns one page of picture records into time-sorted tiles, sizes them to the scroll area around
 * them, and saves or enlarges single pictures. The three public fills meet in one routine that
 * drops the old tiles, builds new ones from the JSON, sorts them and then reports the check state.
 * A click on a check box travels by signal to the grid, which updates the record behind the tile.
 * The grid owns its tiles but only borrows the records, so the caller must keep those alive until
 * the next fill or clear. One current tile is shared by the grids of the whole program.
 */
#include "ydpicplaybackwidget.h"

#include "ydfacepicwidget.h"
#include "bounded_picture.h"
#include "date_text.h"
#include "dialog_base.h"
#include "language_text.h"
#include "localfilenames.h"
#include "model_settings.h"
#include "outside_text.h"
#include "picplaybackparse.h"
#include "playbackcontrolsenv.h"
#include "playbackenv.h"
#include "settingreaders.h"
#include "skin_paths.h"
#include "ydclientsvgpushbtn.h"
#include "ydflowlayout.h"
#include "ydpopupdialog.h"
#include "ydwidgetaction.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kTextShowInFolder = 1055, kTextSaveFailed = 1113, kTextNoRight = 180;
const char kTileFormat[] = "yyyy/MM/dd hh:mm:ss";
// The selector names the tile class because a style sheet also reaches child widgets: without it
// the labels and the check box would get the border too.
const char kCurrentBorder[] = "YdPlayBackImageWidget {border:2px solid #ffd237;}";

QString picgrid_accentBorder()
{
    return QStringLiteral("YdPlayBackImageWidget {border:2px solid %1;}").arg(picTileAccentColour(playbackControlFlags()));
}

// Guarded pointer to the current tile: it turns null when that tile is deleted, so no caller has
// to reset it. Being a function-local static, it spans grids, and picking a tile in one grid takes
// the mark from a tile in another.
QPointer<YdPlayBackImageWidget> &picgrid_current()
{
    static QPointer<YdPlayBackImageWidget> tile;
    return tile;
}

QString picgrid_timeOf(const QDateTime &t)
{
    return formatDateTime(t, QString::fromLatin1(kTileFormat));
}

// A value that is missing or no string reads as an empty string here and gives empty bytes, so
// such a record still gets a tile, only without picture data.
QByteArray picgrid_decode(const QJsonValue &v) { return QByteArray::fromBase64(v.toString().toLatin1()); }

} // namespace

// ---- tile -----------------------------------------------------------------

QString picTileAccentColour(const PlaybackControlFlags &f)
{
    // The order of the rows is the priority, as the first flag set wins. With pngCheckBoxImages
    // and themeTan both set the result is #00b450, because themeTan is reached later. With none
    // set the loop falls through to #336ed3.
    const std::pair<bool, const char *> order[] = {
        {f.themeGraphite, "#1b2026"}, {f.pngCheckBoxImages, "#00b450"}, {f.themeGreen, "#00b450"},
        {f.themeTan, "#c99580"},      {f.lightTableText, "#424242"},    {f.themeLilac, "#9233d7"},
        {f.themeBeige, "#f36c21"},    {f.privateFormatHidden, "#23a3a4"}};
    for (const auto &o : order)
        if (o.first)
            return QString::fromLatin1(o.second);
    return QStringLiteral("#336ed3");
}

// Hands out a reference to the stored function, so assigning to it replaces the lookup for all
// tiles at once. DownLoadPic calls it anew for each save, so a changed setting counts from the
// next download. Without a settings object the result is an empty string.
std::function<QString()> &YdPlayBackImageWidget::pictureFolder()
{
    static std::function<QString()> f = [] {
        Model_Settings *s = Model_Settings::instance();
        return s ? s->picturePath() : QString();
    };
    return f;
}

std::function<void(const QString &)> &YdPlayBackImageWidget::fileShower()
{
    // Without the Windows explorer: the file's folder in the desktop's file browser.
    static std::function<void(const QString &)> f = [](const QString &path) {
        // absolutePath() leaves out the file name, so this opens the folder itself.
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    };
    return f;
}

// The default knows no names. Local tiles ask while they are being built, so a namer set later
// changes only tiles made after it.
std::function<QString(quint64)> &YdPlayBackImageWidget::channelNamer()
{
    static std::function<QString(quint64)> f = [](quint64) { return QString(); };
    return f;
}

YdPlayBackImageWidget *YdPlayBackImageWidget::currentTile() { return picgrid_current().data(); }

YdPlayBackImageWidget::YdPlayBackImageWidget(const QByteArray &picture, int channel, const QJsonArray &time,
                                             QWidget *parent)
    : QFrame(parent), m_picture(picture)
{
    // Has to come before anything else in the body: it creates the labels and the picture widget
    // filled below.
    buildForm();
    m_time = picplayback::devicePictureTime(time);
    m_timeText = picgrid_timeOf(m_time);
    m_pLabTime->setText(localizedDateText(m_timeText, QString::fromLatin1(kTileFormat)));
    // Channel numbers of this source count from 0 and are shown from 1: channel 0 reads "[CH1]".
    m_channelText = QStringLiteral("[CH%1]").arg(channel + 1);
    setPlainLabelText(m_pLabChannel, m_channelText);
    m_pPlayBackPic->setPicData(m_picture);
}

// The time text is kept as delivered and only the label gets the localized form, since sorting and
// the saved file's name work from the raw text. m_time stays invalid for these tiles.
YdPlayBackImageWidget::YdPlayBackImageWidget(const QByteArray &picture, const QString &channelName,
                                             const QString &timeText, QWidget *parent)
    : QFrame(parent), m_picture(picture), m_timeText(timeText)
{
    buildForm();
    m_pLabTime->setText(localizedDateText(m_timeText, QString::fromLatin1(kTileFormat)));
    setChannelName(channelName);
    m_pPlayBackPic->setPicData(m_picture);
}

// The one constructor that makes the context menu and clears m_isDevicePicture; for the other
// tiles m_menu stays null.
YdPlayBackImageWidget::YdPlayBackImageWidget(const QString &path, QWidget *parent)
    : QFrame(parent), m_path(path), m_isDevicePicture(false)
{
    buildForm();
    m_pPlayBackPic->setPicPath(path);
    const picplayback::LocalPictureName name = picplayback::readLocalPictureName(path);
    if (name.ok) {
        m_timeText = name.timeText;
        if (name.hasChannel) {
            // A namer that does not know the id returns an empty string, and the channel label
            // then stays blank.
            const QString channelName = channelNamer()(name.channelId);
            if (!channelName.isEmpty())
                setChannelName(channelName);
        }
    } else {
        // The file name did not tell the time, so the file itself must. Not every file system
        // records a creation time; where it is invalid the last change stands in.
        m_timeText = picgrid_timeOf(QFileInfo(path).birthTime().isValid() ? QFileInfo(path).birthTime()
                                                                           : QFileInfo(path).lastModified());
    }
    m_pLabTime->setText(m_timeText);
    m_menu = new ydPopMenuWidget(this);
    m_menu->setMinimumSize(30, 40);
    m_menu->setFixedHeight(40);
    m_menuAction = new YdWidgetAction(m_menu);
    m_menuAction->setText(languageText(kTextShowInFolder));
    m_menuAction->setItemSize(QSize(240, 40));
    m_menu->addAction(m_menuAction);
    connect(m_menuAction, &QAction::triggered, this, &YdPlayBackImageWidget::showInFolder);
}

YdPlayBackImageWidget::~YdPlayBackImageWidget() = default;

// Common to the three constructors. The size set here only holds until the grid gives the tile a
// fixed size.
void YdPlayBackImageWidget::buildForm()
{
    setObjectName(QStringLiteral("YdPlayBackImageWidget"));
    resize(144, 199);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    m_pLabTime = new QLabel(this);
    m_pLabTime->setObjectName(QStringLiteral("m_pLabTime"));
    m_pLabTime->setMinimumWidth(70);
    m_CheSelbox = new QCheckBox(this);
    m_CheSelbox->setObjectName(QStringLiteral("m_CheSelbox"));
    top->addWidget(m_pLabTime, 1);
    top->addWidget(m_CheSelbox);
    column->addLayout(top);
    m_pPlayBackPic = new YdFacePicWidget(this);
    m_pPlayBackPic->setObjectName(QStringLiteral("m_pPlayBackPic"));
    column->addWidget(m_pPlayBackPic, 1);
    auto *bottom = new QHBoxLayout;
    m_pLabChannel = new QLabel(this);
    m_pLabChannel->setObjectName(QStringLiteral("m_pLabChannel"));
    m_pBtnDownload = new YdClientSvgPushBtn(this);
    m_pBtnDownload->setObjectName(QStringLiteral("m_pBtnDownload"));
    m_pBtnDownload->setMaximumSize(24, 24);
    m_pBtnDownload->setImage(imagePath(QStringLiteral("playback/Download")), QString(), 4, 2);
    m_pBtnDownload->setFixedSize(24, 24);
    bottom->addWidget(m_pLabChannel, 1);
    bottom->addWidget(m_pBtnDownload);
    column->addLayout(bottom);
    paintBorder(this, false);
    connect(m_pBtnDownload, &QPushButton::clicked, this, &YdPlayBackImageWidget::DownLoadPic);
    // clicked comes from the operator's action and not from setChecked(), so a state set by code
    // does not come back to the grid as if the operator had changed it.
    connect(m_CheSelbox, &QCheckBox::clicked, this, &YdPlayBackImageWidget::sendImageChkStatus);
}

// The label gets the shortened name in brackets, the tool tip the whole one.
void YdPlayBackImageWidget::setChannelName(const QString &name)
{
    m_channelText = QStringLiteral("[%1]").arg(picplayback::shortChannelName(name));
    setPlainLabelText(m_pLabChannel, m_channelText);
    m_pLabChannel->setToolTip(plainToolTip(name));
}

bool YdPlayBackImageWidget::isChecked() const { return m_CheSelbox->isChecked(); }

void YdPlayBackImageWidget::setChecked(bool on)
{
    // Signals stay blocked while the box changes, so nobody hears of it. Whoever calls this must
    // bring the record into line, as setAllChecked() does.
    const QSignalBlocker quiet(m_CheSelbox);
    m_CheSelbox->setChecked(on);
}

bool YdPlayBackImageWidget::isCurrent() const { return picgrid_current().data() == this; }

// Accepts null, because the tile that was current may have been deleted since.
void YdPlayBackImageWidget::paintBorder(YdPlayBackImageWidget *tile, bool current)
{
    if (tile)
        tile->setStyleSheet(current ? QString::fromLatin1(kCurrentBorder) : picgrid_accentBorder());
}

void YdPlayBackImageWidget::makeCurrent()
{
    YdPlayBackImageWidget *old = picgrid_current().data();
    if (old == this)
        return;
    // The old tile gets its accent border back before the pointer moves; afterwards nothing would
    // lead to it any more.
    paintBorder(old, false);
    picgrid_current() = this;
    paintBorder(this, true);
}

void YdPlayBackImageWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        makeCurrent();
    // Ignoring the press passes it on to the parent widget, whichever button it was.
    event->ignore();
}

void YdPlayBackImageWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // Only tiles of local files have a menu. A right click leaves the current tile as it is, since
    // only the left button calls makeCurrent().
    if (event->button() == Qt::RightButton && m_menu && !m_isDevicePicture)
        m_menu->popup(event->globalPos());
    QFrame::mouseReleaseEvent(event);
}

void YdPlayBackImageWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QFrame::mouseDoubleClickEvent(event);
    auto *viewer = new ydOpenPlayBackPic;
    if (m_isDevicePicture)
        viewer->showPic(m_picture);
    else
        viewer->showPicFile(m_path);
    // The title is the localized time text; m_time is formatted only when that comes out empty.
    QString title = localizedDateText(m_timeText, QString::fromLatin1(kTileFormat));
    if (title.isEmpty())
        title = formatDateTimeForLanguage(m_time, QStringLiteral("yyyy-MM-dd hh-mm-ss"));
    Dialog_Base frame(viewer, title, this);
    YdPlaybackEnv::instance()->runDialog(&frame);
}

// Saves a copy under "Download Capture" in the picture folder and shows the target path, or a
// failure text. The tile becomes current even when the right check then refuses.
void YdPlayBackImageWidget::DownLoadPic()
{
    makeCurrent();
    // Without a check function set, downloading is allowed.
    if (m_mayDownload && !m_mayDownload())
        return YdPlaybackEnv::instance()->showMessage(languageText(kTextNoRight), false);
    QString folder = pictureFolder()();
    QDir().mkpath(folder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    folder += QStringLiteral("Download Capture");
    QDir().mkpath(folder);
    folder += QLatin1Char('/');
    // Milliseconds since 1970 go into the file name, so saving the same picture again later gives
    // a new file instead of meeting the earlier one.
    const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
    bool ok = false;
    QString target;
    if (m_isDevicePicture) {
        QString stem = picplayback::savedPictureStem(m_timeText);
        // Without a time text the stem is built from the parsed time instead.
        if (m_timeText.isEmpty())
            stem = formatDateTime(m_time, QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
        target = folder + stem + QLatin1Char('_') + stamp + captureFileExtension();
        // Device pictures are decoded and written anew, the format following from the target's
        // extension. Bytes that cannot be decoded give a null image and end in the failure
        // message.
        const QImage image = boundedpicture::read(m_picture, "device picture to save");
        ok = !image.isNull() && image.save(target);
    } else {
        // Keeps the part before the first dot, so "a.b.jpg" gives "a".
        const QString base = QFileInfo(m_path).fileName().section(QLatin1Char('.'), 0, 0);
        target = folder + base + QLatin1Char('_') + stamp + captureFileExtension();
        // QFile::copy() never overwrites: it returns false when the target exists or the source is
        // gone.
        ok = QFile::copy(m_path, target);
    }
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    if (ok)
        env->showMessage(target, true);
    else
        env->showMessage(languageText(kTextSaveFailed), false);
}

void YdPlayBackImageWidget::showInFolder()
{
    // Device and web pictures have no path, so nothing happens for them.
    if (!m_path.isEmpty())
        fileShower()(m_path);
}

// ---- grid -----------------------------------------------------------------

YdPicPlayBackWidget::YdPicPlayBackWidget(QWidget *parent) : QWidget(parent)
{
    m_layout = new YdFlowlayout(this, 10, 10, 10);
    m_layout->setContentsMargins(10, 10, 10, 10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The grid watches itself for its first show, because the scroll area around it may not exist
    // yet at this point. eventFilter() then moves the watch to the viewport.
    installEventFilter(this);
}

YdPicPlayBackWidget::~YdPicPlayBackWidget() { clearPictures(); }

QList<YdPlayBackImageWidget *> YdPicPlayBackWidget::tiles() const { return m_order; }

// The tiles are deleted at once, so pointers taken from tiles() or currentTile() before must not
// be used afterwards. The records are left alone, as they belong to the caller.
void YdPicPlayBackWidget::clearPictures()
{
    for (YdPlayBackImageWidget *t : qAsConst(m_order)) {
        m_layout->removeWidget(t);
        delete t;
    }
    m_order.clear();
    m_tiles.clear();
    // The current-tile reference follows its tile (a guarded pointer).
}

void YdPicPlayBackWidget::fillFromDevicePage(const QList<QJsonObject *> &records) { fill(records, Source::Device); }
void YdPicPlayBackWidget::fillFromHttpRecords(const QList<QJsonObject *> &records) { fill(records, Source::Http); }
void YdPicPlayBackWidget::fillFromLocalFiles(const QList<QJsonObject *> &records) { fill(records, Source::Local); }

// Replaces the whole page. An empty list is valid: the grid ends up empty, and both signals are
// still sent, the check state being unchecked.
void YdPicPlayBackWidget::fill(const QList<QJsonObject *> &records, Source source)
{
    clearPictures();
    m_hasTiles = false;
    // m_tiles is empty at this point, so this is the plain size without the scroll bar test, which
    // needs the number of tiles.
    const QSize size = computeTileSize();
    QList<YdPlayBackImageWidget *> made;
    for (QJsonObject *record : records) {
        if (!record)
            continue;
        const QJsonObject data = record->value(QStringLiteral("data")).toObject();
        YdPlayBackImageWidget *tile = nullptr;
        // The sources spell their keys differently: "Image", "Channel" and "Time" from the device
        // page, lower case from the web records. The channel is a number in the first and a name
        // in the second.
        switch (source) {
        case Source::Device:
            tile = new YdPlayBackImageWidget(picgrid_decode(data.value(QStringLiteral("Image"))),
                                             data.value(QStringLiteral("Channel")).toInt(),
                                             data.value(QStringLiteral("Time")).toArray(), this);
            break;
        case Source::Http:
            tile = new YdPlayBackImageWidget(picgrid_decode(data.value(QStringLiteral("image"))),
                                             data.value(QStringLiteral("channel")).toString(),
                                             data.value(QStringLiteral("time")).toString(), this);
            break;
        case Source::Local:
            tile = new YdPlayBackImageWidget(data.value(QStringLiteral("path")).toString(), this);
            break;
        }
        // Takes the check mark over from the record; a record without "chk_state" starts
        // unchecked.
        tile->setChecked(record->value(QStringLiteral("chk_state")).toBool());
        tile->setDownloadCheck(m_mayDownload);
        tile->setFixedSize(size);
        connect(tile, &YdPlayBackImageWidget::sendImageChkStatus, this, &YdPicPlayBackWidget::checkAllState);
        m_tiles.insert(tile, record);
        // The tile of the first usable record becomes current, chosen in record order before the
        // sort. A current tile still alive here belongs to another grid, since this one's were
        // just deleted, and it loses its mark.
        if (made.isEmpty()) {
            if (YdPlayBackImageWidget *old = picgrid_current().data())
                old->setStyleSheet(picgrid_accentBorder());
            picgrid_current() = tile;
            tile->setStyleSheet(QString::fromLatin1(kCurrentBorder));
        }
        made << tile;
    }
    const QString format = QString::fromLatin1(kTileFormat);
    // Earlier pictures go first: 10:00:05 comes before 10:00:06, where secsTo gives 1. Equal times
    // rank as equal, and std::sort does not promise to keep their record order.
    std::sort(made.begin(), made.end(), [&](YdPlayBackImageWidget *a, YdPlayBackImageWidget *b) {
        const QDateTime ta = parseDateTime(a->timeText(), format);
        const QDateTime tb = parseDateTime(b->timeText(), format);
        return ta.isValid() && tb.isValid() && ta.secsTo(tb) >= 1;
    });
    // Tiles join the layout only now, so that they are added in sorted order. The explicit show()
    // is needed because a child created under a visible parent starts hidden.
    for (YdPlayBackImageWidget *t : qAsConst(made)) {
        m_layout->addWidget(t);
        t->show();
    }
    m_order = made;
    // Must be set before resizeTiles(), which does nothing while it is false.
    m_hasTiles = !m_tiles.isEmpty();
    if (source == Source::Local)
        resizeTiles();
    emit addPicPlayBackFinish();
    checkAllState();
}

// Writes tile and record together, as the quiet setChecked() triggers no write-back.
// picSelImageReq is not sent from here, so the caller has to know the new overall state itself.
void YdPicPlayBackWidget::setAllChecked(bool on)
{
    for (auto it = m_tiles.begin(); it != m_tiles.end(); ++it) {
        it.key()->setChecked(on);
        it.value()->insert(QStringLiteral("chk_state"), on);
    }
}

void YdPicPlayBackWidget::checkAllState()
{
    // Serves as the slot of the tiles' signal and is also called directly by fill(). With no tile
    // of this grid as sender, no record is written and only the overall state is told.
    auto *tile = qobject_cast<YdPlayBackImageWidget *>(sender());
    if (tile && m_tiles.contains(tile))
        m_tiles.value(tile)->insert(QStringLiteral("chk_state"), tile->isChecked());
    int checked = 0;
    for (QJsonObject *record : qAsConst(m_tiles))
        if (record->value(QStringLiteral("chk_state")).toBool())
            ++checked;
    Qt::CheckState state = Qt::PartiallyChecked;
    // Zero is tested before the comparison with the size, so an empty grid reports unchecked
    // rather than checked (0 of 0). With 30 tiles, 3 checked give partially checked and 30 give
    // checked.
    if (checked == 0)
        state = Qt::Unchecked;
    else if (checked == m_tiles.size())
        state = Qt::Checked;
    emit picSelImageReq(state);
}

QSize YdPicPlayBackWidget::tileSize() const
{
    return m_order.isEmpty() ? computeTileSize() : m_order.first()->size();
}

QSize YdPicPlayBackWidget::computeTileSize() const
{
    const int margin = m_layout->contentsMargins().left();
    const int s = m_layout->horizontalSpacing();
    // The width of a sample time in the grid's font plus 34 pixels goes into the geometry, so tile
    // widths follow the font.
    const int m = fontMetrics().horizontalAdvance(QStringLiteral("8888/88/88 88:88:88")) + 34;
    // Measures the viewport once it is known, and the grid itself before that.
    const QWidget *source = m_sizeSource ? m_sizeSource.data() : this;
    // Width left for tiles between the side margins, less one pixel: 800 with margins of 10 gives
    // 779.
    const int a = source->width() - 2 * margin - 1;
    const picplayback::TileGeometry g = picplayback::tileGeometry(a, s, m);
    auto *scroll = m_sizeSource ? qobject_cast<QScrollArea *>(m_sizeSource->parentWidget()) : nullptr;
    if (m_tiles.isEmpty() || !scroll)
        return QSize(g.width, g.height);
    // A viewport narrower than its scroll area has already given up width, for instance to a
    // visible vertical scroll bar, so the measured size is used without a second try.
    if (m_sizeSource->width() < scroll->width())
        return QSize(g.width, g.height);
    const int v = m_layout->verticalSpacing();
    auto fits = [&](int columns, int height) {
        // Division rounded up: 30 tiles in 4 columns make 33 / 4 = 8 rows. With height 100,
        // spacing 10 and margins of 10 that needs 800 + 70 + 20 = 890 pixels. The geometry must
        // supply at least one column.
        const int rows = (m_tiles.size() + columns - 1) / columns;
        return rows * height + (rows - 1) * v + 2 * margin <= scroll->height();
    };
    if (fits(g.columns, g.height))
        return QSize(g.width, g.height);
    // Second try with the width that would remain beside a vertical scroll bar. If that layout
    // fits the height, its tile height is used together with the full layout's width; otherwise
    // the first size stands.
    const picplayback::TileGeometry g2 = picplayback::tileGeometry(a - scroll->verticalScrollBar()->sizeHint().width(), s, m);
    if (fits(g2.columns, g2.height))
        return QSize(g.width, g2.height);
    return QSize(g.width, g.height);
}

void YdPicPlayBackWidget::resizeTiles()
{
    if (!m_hasTiles)
        return;
    const QSize size = computeTileSize();
    for (YdPlayBackImageWidget *t : qAsConst(m_order))
        t->setFixedSize(size);
    m_layout->update();
}

bool YdPicPlayBackWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::Show) {
        // Expects the grid inside a content widget whose parent is the viewport. If that chain is
        // incomplete, the filter on the grid stays and the next show tries again.
        QWidget *content = parentWidget();
        QWidget *viewport = content ? content->parentWidget() : nullptr;
        if (viewport) {
            m_sizeSource = viewport;
            viewport->installEventFilter(this);
            removeEventFilter(this);
            // Tiles filled before the first show were measured against the grid itself, so they
            // are sized again now that the viewport is known.
            resizeTiles();
        }
    } else if (watched == m_sizeSource.data() && event->type() == QEvent::Resize) {
        resizeTiles();
    }
    // Only looks on: returning false lets both widgets handle their events as usual.
    return false;
}

// ---- viewer ---------------------------------------------------------------

ydOpenPlayBackPic::ydOpenPlayBackPic(QWidget *parent) : Widget_DialogBase(parent)
{
    setFixedSize(800, 600);
    auto *row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    m_labImage = new QLabel(this);
    m_labImage->setObjectName(QStringLiteral("m_labImage"));
    m_labImage->setFixedSize(800, 600);
    row->addWidget(m_labImage);
}

void ydOpenPlayBackPic::showPic(const QByteArray &bytes)
{
    // An undecodable picture gives a null image and so a null pixmap; the label then stays empty.
    const QPixmap p = QPixmap::fromImage(boundedpicture::read(bytes, "device picture"));
    qDebug() << "ydOpenPlayBackPic::showPic" << m_labImage->width() << m_labImage->height();
    // The picture is stretched to the label's 800 x 600 whatever its shape, so one of 1920 x 1080
    // appears narrower than it is.
    if (!p.isNull())
        m_labImage->setPixmap(p.scaled(m_labImage->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

void ydOpenPlayBackPic::showPicFile(const QString &path)
{
    const QPixmap p = QPixmap::fromImage(boundedpicture::readFile(path, "picture file"));
    if (!p.isNull())
        m_labImage->setPixmap(p.scaled(m_labImage->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
}
