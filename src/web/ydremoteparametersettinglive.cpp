/*
 * Runs two flows over one picture view. Pictures arrive in pictureCallback, cross to the page as
 * posted events, are decoded in customEvent, and the last one is redrawn once a second by refresh.
 * The record flows from setLiveParam into the boxes and the view's labels, with positions scaled
 * from the device grid to pixels, and getLiveParam scales them back. setDevice picks the channel
 * and opens the session that closePreview ends. The set of live pages, guarded by its lock,
 * decides whether a callback may still touch its page.
 */
#include "ydremoteparametersettinglive.h"

#include "devevents.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "previewpicstream.h"
#include "previewvideosetting.h"
#include "skin_paths.h"
#include "yd_clock.h"
#include "ydchanneldata.h"
#include "ydcombobox.h"
#include "yddev.h"
#include "yddevparamwrap.h"
#include "yddevregistry.h"
#include "ydlineedit.h"
#include "ydplay.h"
#include "ydtreemodel.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QMutex>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

namespace {

// The live pages whose picture sessions may still call back; the callback
// posts only to a page that is still in it. Taken alone, never with another lock.
QMutex g_pagesLock;
QSet<const ydRemoteParameterSettingLive *> g_pages;

constexpr int kOpenFailedText = 162;

// Shared by all pages and read only inside setDevice, so a new source takes effect at the next
// setDevice call.
ydRemoteParameterSettingLive::ChannelSource g_channelSource;

QLabel *label(QWidget *parent, const char *name, int text)
{
    auto *l = new QLabel(languageText(text), parent);
    l->setObjectName(QLatin1String(name));
    // Long translations widen the column rather than being cut.
    l->setMinimumSize(qMax(120, l->sizeHint().width()), 24);
    return l;
}

YdXPComboBox *combo(QWidget *parent, const char *name)
{
    auto *c = new YdXPComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setMinimumSize(120, 35);
    return c;
}

// One device grid coordinate in a view of `size` pixels, truncated. The
// device's value is outside input: the product is taken wide so that a
// position far beyond the grid still lands past the far edge (where the
// preview pulls the label back inside) instead of wrapping round.
int toView(int size, int pos, int grid)
{
    // With size 375 and grid 100, position 50 gives 18750 / 100 = 187. Position 2000000000 gives
    // 7500000000, which no int can hold, so the bound turns it into 2147483647. The grid must not
    // be zero.
    const qint64 v = qint64(size) * pos / grid;
    return int(qBound<qint64>(std::numeric_limits<int>::min(), v, std::numeric_limits<int>::max()));
}

} // namespace

ydRemoteParameterSettingLive::ydRemoteParameterSettingLive(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ydRemoteParameterSettingLive"));
    resize(661, 519);
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    outer->addLayout(top);
    auto *grid = new QGridLayout;
    top->addLayout(grid);
    m_pLabChannel = label(this, "m_pLabChannel", 751);
    m_pComChannel = combo(this, "m_pComChannel");
    m_pLabName = label(this, "m_pLabName", 717);
    m_pLineName = new ydBaseLineEdit(this);
    m_pLineName->setObjectName(QStringLiteral("m_pLineName"));
    m_pLineName->setMinimumSize(120, 35);
    m_pLabHourSys = label(this, "m_pLabHourSys", 1655);
    m_pComHourSys = combo(this, "m_pComHourSys");
    // Item positions are the record's values: getLiveParam stores the current index as TimeMode,
    // and DateMode works the same way below, where index 1 means yyyy/MM/dd. Reordering the items
    // would change what is written.
    m_pComHourSys->addItem(languageText(1658), 0);
    m_pComHourSys->addItem(languageText(1657), 1);
    m_pLabDateMode = label(this, "m_pLabDateMode", 1656);
    m_pComDateMode = combo(this, "m_pComDateMode");
    const char *const formats[] = {"MM/dd/yyyy", "yyyy/MM/dd", "dd/MM/yyyy", "yyyy-MM-dd"};
    for (int i = 0; i < 4; ++i)
        m_pComDateMode->addItem(QLatin1String(formats[i]), i);
    m_pLabShowName = label(this, "m_pLabShowName", 793);
    m_pChkShowName = new QCheckBox(this);
    m_pChkShowName->setObjectName(QStringLiteral("m_pChkShowName"));
    m_pLabShowTime = label(this, "m_pLabShowTime", 794);
    m_pChkShowTime = new QCheckBox(this);
    m_pChkShowTime->setObjectName(QStringLiteral("m_pChkShowTime"));
    const QList<QPair<QWidget *, QWidget *>> rows{{m_pLabChannel, m_pComChannel}, {m_pLabName, m_pLineName},
                                                  {m_pLabHourSys, m_pComHourSys}, {m_pLabDateMode, m_pComDateMode},
                                                  {m_pLabShowName, m_pChkShowName}, {m_pLabShowTime, m_pChkShowTime}};
    for (int i = 0; i < rows.size(); ++i) {
        grid->addWidget(rows[i].first, i, 0);
        grid->addWidget(rows[i].second, i, 1);
    }
    grid->setRowStretch(rows.size(), 1);
    widget = new PreviewPicStream(this);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setMinimumSize(375, 301);
    top->addWidget(widget, 0, Qt::AlignTop);
    m_pLabInformation = new QLabel(this);
    m_pLabInformation->setObjectName(QStringLiteral("m_pLabInformation"));
    outer->addWidget(m_pLabInformation);
    m_pLabChannel->hide();
    m_pComChannel->hide();

    connect(m_pChkShowName, &QCheckBox::stateChanged, this,
            [this](int state) { widget->setNameVisible(state != Qt::Unchecked); });
    connect(m_pChkShowTime, &QCheckBox::stateChanged, this,
            [this](int state) { widget->setTimeVisible(state != Qt::Unchecked); });
    // Connected only now that the boxes are filled and the view exists: adding the first item
    // moves a box from index -1 to 0, and both slots write through widget.
    connect(m_pComDateMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ydRemoteParameterSettingLive::modifyDataFormat);
    connect(m_pComHourSys, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ydRemoteParameterSettingLive::modifyTimeFormat);

    // Started by openPreview once a session exists. closePreview leaves it running, so it goes on
    // drawing whatever loadBlankPicture put in place.
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &ydRemoteParameterSettingLive::refresh);
    loadBlankPicture();
    QMutexLocker lock(&g_pagesLock);
    g_pages.insert(this);
}

ydRemoteParameterSettingLive::~ydRemoteParameterSettingLive()
{
    {
        // A callback holds this lock for as long as it uses the page, so the removal waits for a
        // running one and later ones no longer find the page. The lock is released before
        // closePreview, because if closing waits for a callback that wants the lock, neither could
        // go on.
        QMutexLocker lock(&g_pagesLock);
        g_pages.remove(this);
    }
    closePreview();
}

void ydRemoteParameterSettingLive::setChannelSource(ChannelSource source)
{
    g_channelSource = std::move(source);
}

void ydRemoteParameterSettingLive::loadBlankPicture()
{
    // When no readable file is found, m_picture keeps its earlier content.
    const QString path = imagePath(QStringLiteral("file/black"), true, QStringLiteral("png"));
    if (path.isEmpty())
        return;
    QImage blank(path);
    if (!blank.isNull())
        m_picture = blank;
}

void ydRemoteParameterSettingLive::setDevice(DeviceIteminfo *device)
{
    if (!device)
        return;
    // Connecting only on a change keeps repeated calls for the same device from stacking logout
    // handlers. The old device's connections go first, so that its logout cannot stop the new
    // device's picture.
    if (m_device != device) {
        if (m_device)
            disconnect(m_device, nullptr, this, nullptr);
        m_device = device;
        connect(device, &DeviceIteminfo::DevLogout, this,
                [this](qulonglong id, int reason) { logoutStreamstop(id, reason); });
    }
    QList<ydChannelData *> channels;
    if (g_channelSource)
        channels = g_channelSource(device);
    else if (ydTreeModel *tree = ydTreeModel::instance())
        channels = tree->channelsOfDeviceAll(quint64(device->m_id));
    // Only the first channel is considered: if it is offline, later ones are not tried.
    if (channels.isEmpty() || !channels.first() || !channels.first()->online)
        return;
    openPreview(channels.first()->channelIndex());
}

void ydRemoteParameterSettingLive::openPreview(int channel)
{
    if (m_session)
        closePreview();
    ydDev *dev = m_device ? m_device->connection() : nullptr;
    if (!dev)
        return;
    // A failed query counts as zero channels, so the check below refuses every index. With a count
    // of 1 only channel 0 passes.
    int count = 0, second = 0;
    if (!dev->getChannelCounts(&count, &second))
        count = 0;
    if (channel < 0 || channel >= count)
        return;
    QString stream = QStringLiteral("sub stream");
    // The main stream is used only when the wrap says the channel has no sub stream; without a
    // wrap the sub stream is requested.
    if (const YdDevParamWrap *wrap = m_device->paramWrap())
        if (!wrap->supportSubStream(channel))
            stream = QStringLiteral("main stream");
    const QJsonObject request{{QStringLiteral("channel"), channel},
                              {QStringLiteral("stream type"), stream},
                              {QStringLiteral("auto connect"), true}};
    // Set before the session opens, since pictures may start arriving at once. It also starts the
    // minimum gap, so pictures of the first 200 ms are dropped.
    m_lastPictureMs.store(yd::Clock::instance().monotonicMs());
    ydSessionParam param;
    param.receiver = this;
    param.user = this;
    param.json = QJsonDocument(request).toJson(QJsonDocument::Compact);
    param.window = nullptr;
    param.draw = nullptr;
    param.picture = reinterpret_cast<sdk_picture_callback>(&ydRemoteParameterSettingLive::pictureCallback);
    m_session = dev->openPreview(param);
    if (m_session) {
        widget->setStreamSession(dev, m_session);
        m_timer->start();
        return;
    }
    // Only a session the device refused gets here and disables the page; a missing connection or a
    // channel out of range returned earlier without a message.
    setEnabled(false);
    if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(languageText(kOpenFailedText), false, 0, false, 3000, true);
}

void ydRemoteParameterSettingLive::pictureCallback(const YdPlayPicture *picture, void *user)
{
    // The user argument is the session context, whose own user field holds the page given in
    // openPreview. That pointer may be stale, so it is only compared with the set until the lookup
    // succeeds.
    auto *session = static_cast<ydSessionContext *>(user);
    if (!picture || !session || !session->user)
        return;
    auto *page = static_cast<ydRemoteParameterSettingLive *>(session->user);
    QMutexLocker lock(&g_pagesLock);
    if (!g_pages.contains(page))
        return;
    const qint64 now = yd::Clock::instance().monotonicMs();
    const qint64 last = page->m_lastPictureMs.load();
    // With a last time of 1000, a picture at 1200 is dropped and one at 1201 passes. A clock
    // reading below the stored time passes too and resets it, so pictures cannot stay blocked.
    if (now >= last && now - last <= kPictureMinGapMs)
        return;
    page->m_lastPictureMs.store(now);
    const QImage image = PreviewVideoSetting::pictureImage(*picture);
    if (image.isNull())
        return;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    // Widgets may be touched only in the GUI thread, so the picture travels as BMP bytes in an
    // event. Posting under the lock keeps the page alive until the event is queued.
    QCoreApplication::postEvent(page, new QPicDataEvent(kPictureEvent, bytes.constData(), bytes.size(), nullptr, page));
}

void ydRemoteParameterSettingLive::customEvent(QEvent *event)
{
    if (int(event->type()) != kPictureEvent)
        return QWidget::customEvent(event);
    auto *e = static_cast<QPicDataEvent *>(event);
    // A picture posted just before the session closed arrives after the
    // blank picture was loaded; showing it would leave the last frame up.
    if (!m_session || e->length <= 0 || !e->data)
        return;
    // The view decodes it once; the refresh shows the view's copy again.
    if (widget->loadPicture(e->data, e->length))
        m_picture = widget->picture;
}

void ydRemoteParameterSettingLive::refresh()
{
    if (m_picture.isNull())
        return;
    widget->setPicture(m_picture);
    widget->showTimeRemote(yd::Clock::instance().now());
}

void ydRemoteParameterSettingLive::setLiveParam(LiveParamInfo *info)
{
    // A new record replaces and deletes the stored one, so pass null, not the pointer from
    // getLiveParam, to show the stored one again.
    if (info)
        m_info.reset(info);
    LiveParamInfo *r = m_info.get();
    if (!r)
        return;
    m_pLineName->setText(r->ChnName);
    // The box holds two items, so a TimeMode of 2 or -1 clears the choice, and getLiveParam then
    // leaves the record's value alone.
    m_pComHourSys->setCurrentIndex(r->TimeMode >= 0 && r->TimeMode < m_pComHourSys->count() ? r->TimeMode : -1);
    m_pComDateMode->setCurrentIndex(r->DateMode >= 0 && r->DateMode < m_pComDateMode->count() ? r->DateMode : -1);
    m_pChkShowName->setChecked(r->ShowChnNameFlag != 0);
    m_pChkShowTime->setChecked(r->ShowDateTimeFlag != 0);
    // The boxes signal only a change of state. Setting the view directly keeps it right when a box
    // already had the new value.
    widget->setNameVisible(m_pChkShowName->isChecked());
    widget->setTimeVisible(m_pChkShowTime->isChecked());
    const int w = widget->width(), h = widget->height();
    const QPoint name(toView(w, r->ChnNamePosX, PreviewPicStream::kFrameWidth),
                      toView(h, r->ChnNamePosY, PreviewPicStream::kFrameHeight));
    const QPoint time(toView(w, r->DateTimePosX, PreviewPicStream::kFrameWidth),
                      toView(h, r->DateTimePosY, PreviewPicStream::kFrameHeight));
    // The date-time text first, so that its label is pulled inside the
    // view at its real size.
    widget->setDateTimeFormat(r->DateMode, r->TimeMode);
    widget->formatTable = 3;
    widget->showTimeRemote(yd::Clock::instance().now());
    widget->setOsd(r->ChnName, name, time);
}

LiveParamInfo *ydRemoteParameterSettingLive::getLiveParam()
{
    LiveParamInfo *r = m_info.get();
    if (!r)
        return nullptr;
    // Guards the divisions below against a view of zero size. They truncate, as toView does, so a
    // round trip can lose a little: with a 375-pixel view and a grid of 1000, position 500 is
    // shown at 187 and comes back as 498.
    const int w = qMax(1, widget->width()), h = qMax(1, widget->height());
    const QPoint name = widget->nameLabel()->pos();
    const QPoint time = widget->timeLabel()->pos();
    r->ChnNamePosX = name.x() * PreviewPicStream::kFrameWidth / w;
    r->ChnNamePosY = name.y() * PreviewPicStream::kFrameHeight / h;
    r->DateTimePosX = time.x() * PreviewPicStream::kFrameWidth / w;
    r->DateTimePosY = time.y() * PreviewPicStream::kFrameHeight / h;
    r->ChnName = m_pLineName->text();
    // A format the lists do not hold leaves its box without a choice: the
    // camera keeps its own format then, instead of being sent -1 (which its
    // four-bit fields would take as format 15).
    if (m_pComHourSys->currentIndex() >= 0)
        r->TimeMode = m_pComHourSys->currentIndex();
    if (m_pComDateMode->currentIndex() >= 0)
        r->DateMode = m_pComDateMode->currentIndex();
    r->ShowChnNameFlag = m_pChkShowName->isChecked() ? 1 : 0;
    r->ShowDateTimeFlag = m_pChkShowTime->isChecked() ? 1 : 0;
    return r;
}

void ydRemoteParameterSettingLive::closePreview()
{
    // Makes repeated calls harmless, as logout, reopening and the destructor may each come after
    // the session has ended.
    if (!m_session)
        return;
    if (m_device)
        if (ydDev *dev = m_device->connection())
            dev->closePreview(m_session);
    // Cleared even if the device or its connection is gone. From here on customEvent drops
    // pictures still in the queue, so the blank one stays.
    m_session = nullptr;
    widget->setStreamSession(nullptr, nullptr);
    loadBlankPicture();
    qDebug() << "close video";
}

void ydRemoteParameterSettingLive::logoutStreamstop(quint64, qint32)
{
    // The arguments are not needed: setDevice keeps only the current device connected.
    closePreview();
}

void ydRemoteParameterSettingLive::modifyDataFormat(int index)
{
    // Receives -1 when setLiveParam clears the box; setLiveParam then passes the record's own
    // modes to the view.
    widget->dateFormatIndex = index;
}

void ydRemoteParameterSettingLive::modifyTimeFormat(int index)
{
    widget->timeFormat = index;
}
