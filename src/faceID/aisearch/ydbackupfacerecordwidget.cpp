#include "ydbackupfacerecordwidget.h"

#include "aisearchhooks.h"
#include "date_text.h"
#include "devevents.h"
#include "deviceiteminfo.h"
#include "json_document.h"
#include "language_text.h"
#include "outside_text.h"
#include "playbackcontrolsenv.h"
#include "playbackdownloadevents.h"
#include "playbackenv.h"
#include "playbackrecords.h"
#include "widget_playback.h"
#include "ydchanneldata.h"
#include "ydcombobox.h"
#include "yddev.h"
#include "yddevparamwrap.h"
#include "ydtreemodel.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QUuid>
#include <QtDebug>

#include <algorithm>
#include <atomic>

namespace {

constexpr int kBfTextOk = 715, kBfTextCancel = 28, kBfTextPath = 1084, kBfTextTips = 3295;
constexpr int kBfToastNoFolder = 2416, kBfToastNoRight = 2426, kBfToastNothing = 151, kBfToastOffline = 1720,
              kBfToastNotQueued = 2263;
// Channel records of the tree under this kind are the device's own channels.
constexpr int kBfChannelKind = 2;
constexpr quint32 kBfAllTypes = 4294967295u;
constexpr const char *kBfTimeFormat = "yyyy-MM-dd hh:mm:ss";

struct BfOffset {
    const char *text;
    int seconds;
};
const BfOffset kBfOffsets[] = {{"5s", 5}, {"10s", 10}, {"30s", 30}, {"1Min", 60}, {"2Min", 120}};

// Numbers the device layer hands back with each result of a search.
std::atomic<quintptr> g_bfNextSearch{1};

QString bfText(const QDateTime &t) { return formatDateTime(t, QLatin1String(kBfTimeFormat)); }

// "StartTime" and "EndTime" come as numbers or as decimal text.
quint32 bfSeconds(const QJsonValue &v)
{
    if (v.isString())
        return quint32(v.toString().trimmed().toULongLong());
    return quint32(qint64(v.toDouble()));
}

// A name from the device may hold anything: path separators, control
// characters (a NUL would cut the file name short) and the other characters
// a file name cannot hold are dropped, and ".." never reaches the file name.
QString bfSafeName(const QString &text)
{
    QString name = fileNameField(text, QChar());
    while (name.contains(QLatin1String("..")))
        name.replace(QLatin1String(".."), QLatin1String("."));
    return name;
}

} // namespace

YdBackupFaceRecordWidget::Hooks &YdBackupFaceRecordWidget::Hooks::get()
{
    static Hooks hooks;
    return hooks;
}

YdBackupFaceRecordWidget::YdBackupFaceRecordWidget(QList<QJsonObject> items, DeviceIteminfo *device,
                                                   QWidget *parent)
    : Widget_DialogBase(parent), m_device(device), m_items(std::move(items))
{
    buildForm();
    initialise();
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(kDefaultSearchTimeoutMs);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        qWarning() << "event download: the record searches did not end in time; taking what arrived";
        finish();
    });
    connect(m_folderBox, &YdFileComboBox::currentTextChanged, this,
            &YdBackupFaceRecordWidget::doComboBoxTextChanged);
    connect(m_btnCancel, &QPushButton::clicked, this, &YdBackupFaceRecordWidget::ExitBackup);
    if (device)
        connect(device, &DeviceIteminfo::DevLogout, this, &YdBackupFaceRecordWidget::DevOffLine,
                Qt::UniqueConnection);
    connect(m_btnOk, &QPushButton::clicked, this, &YdBackupFaceRecordWidget::btnDownLoadOk);
}

YdBackupFaceRecordWidget::~YdBackupFaceRecordWidget()
{
    stopSearches();
    // Answers already queued for this dialog each hold a device-layer copy
    // of their record: Qt would delete them unread with the dialog, leaving
    // the copies behind, so they are taken (and given back) here.
    m_ended = true;
    QCoreApplication::sendPostedEvents(this, DevEventType::RecordSearchByDay);
}

void YdBackupFaceRecordWidget::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("YdBackupFaceRecordWidget"));
    resize(482, 232);
    setMinimumWidth(450);
    m_grid = new QGridLayout(this);
    m_grid->setVerticalSpacing(12);
    auto tr = [](const char *text) { return QCoreApplication::translate("YdBackupFaceRecordWidget", text); };
    auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto radio = [this](const char *name, const QString &text) {
        auto *r = new QRadioButton(text, this);
        r->setObjectName(QLatin1String(name));
        return r;
    };
    m_labelRecordType = label("m_labelRecordType", tr("Record Type:"));
    m_RFradio = radio("m_RFradio", tr("RF"));
    m_AVIradio = radio("m_AVIradio", tr("AVI"));
    m_MP4radio = radio("m_MP4radio", tr("MP4"));
    m_grid->addWidget(m_labelRecordType, 0, 0);
    m_grid->addWidget(m_RFradio, 0, 1);
    m_grid->addWidget(m_AVIradio, 0, 2);
    m_grid->addWidget(m_MP4radio, 0, 3);

    m_labPreplay = label("m_labPreplay", tr("Pre-Play"));
    m_labPostPlay = label("m_labPostPlay", tr("Post-Play"));
    m_preBox = new YdXPComboBox(this);
    m_preBox->setObjectName(QStringLiteral("m_PreCombox"));
    m_preBox->setMinimumSize(100, 35);
    m_postBox = new YdXPComboBox(this);
    m_postBox->setObjectName(QStringLiteral("m_PostCombox"));
    m_postBox->setMinimumSize(100, 35);
    m_grid->addWidget(m_labPreplay, 1, 0);
    m_grid->addWidget(m_preBox, 1, 1);
    m_grid->addWidget(m_labPostPlay, 1, 2);
    m_grid->addWidget(m_postBox, 1, 3);

    m_labPath = label("m_labPath", QString());
    m_folderBox = new YdFileComboBox(this);
    m_folderBox->setObjectName(QStringLiteral("m_comboxfilepath"));
    m_folderBox->setMinimumHeight(35);
    m_grid->addWidget(m_labPath, 2, 0);
    m_grid->addWidget(m_folderBox, 2, 1, 1, 3);

    m_tips = label("m_pLabTips", QString());
    m_grid->addWidget(m_tips, 4, 0, 1, 4);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_btnOk = new QPushButton(this);
    m_btnOk->setFixedSize(75, 25);
    buttons->addWidget(m_btnOk);
    buttons->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_btnCancel = new QPushButton(this);
    m_btnCancel->setFixedSize(75, 25);
    buttons->addWidget(m_btnCancel);
    buttons->addStretch();
    m_grid->addLayout(buttons, 6, 0, 1, 4);
}

void YdBackupFaceRecordWidget::initialise()
{
    m_RFradio->setChecked(true);
    for (YdXPComboBox *box : {m_preBox, m_postBox}) {
        for (const BfOffset &o : kBfOffsets)
            box->addItem(QLatin1String(o.text), o.seconds);
        box->setCurrentIndex(1);
    }
    m_btnOk->setObjectName(QStringLiteral("tablebtn"));
    m_btnCancel->setObjectName(QStringLiteral("tablebtn"));
    m_btnOk->setText(languageText(kBfTextOk));
    m_btnCancel->setText(languageText(kBfTextCancel));
    m_labPath->setText(languageText(kBfTextPath));
    m_tips->setWordWrap(true);
    m_tips->setText(languageText(kBfTextTips));

    const QString video = playbackdownloads::videoFolder();
    m_folderBox->addItem(video);
    m_folderBox->setFileMode(QFileDialog::Directory);
    m_folderBox->setDialogMode(QFileDialog::ShowDirsOnly);
    m_folderBox->setDirectory(video);
    m_folderBox->setToolTip(video);

    m_deviceName = m_device ? m_device->m_name : QString();
    switch (playbackdownloads::savedRecordFormat()) {
    case 1: m_AVIradio->setChecked(true); break;
    case 2: m_MP4radio->setChecked(true); break;
    default: m_RFradio->setChecked(true); break;
    }
    if (playbackControlFlags().privateFormatHidden) {
        m_RFradio->hide();
        if (m_RFradio->isChecked())
            m_MP4radio->setChecked(true);
    }
}

QRadioButton *YdBackupFaceRecordWidget::formatButton(int format) const
{
    switch (format) {
    case 1: return m_AVIradio;
    case 2: return m_MP4radio;
    default: return m_RFradio;
    }
}

void YdBackupFaceRecordWidget::toast(const QString &text) { YdPlaybackEnv::instance()->showMessage(text, false); }

void YdBackupFaceRecordWidget::end(int result)
{
    if (m_ended)
        return;
    m_ended = true;
    m_timeout.stop();
    stopSearches();
    emit doneRequest(ResultType(result), nullptr);
}

void YdBackupFaceRecordWidget::ExitBackup() { end(0); }

void YdBackupFaceRecordWidget::DevOffLine(qulonglong, int chid)
{
    if (chid != -1)
        return;
    stopSearches();
    toast(languageText(kBfToastOffline));
    end(0);
}

void YdBackupFaceRecordWidget::doComboBoxTextChanged() { m_folderBox->setToolTip(m_folderBox->currentText()); }

QDateTime YdBackupFaceRecordWidget::wallClock(const QString &text)
{
    const QDate d = parseDate(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime t = parseTime(text.mid(11, 8), QStringLiteral("hh:mm:ss"));
    if (text.size() != 19 || !d.isValid() || !t.isValid())
        return QDateTime();
    return deviceClock(d, t);
}

// The user may play back and download the channel; a channel the tree does
// not know, or no rights object at all, refuses the item.
bool YdBackupFaceRecordWidget::mayDownload(qint64 channel, QString &channelName)
{
    ydChannelData *record = nullptr;
    if (m_device)
        if (ydTreeModel *tree = ydTreeModel::instance()) {
            QList<ydChannelData *> found;
            tree->channelsOfDevice(quint64(m_device->m_id), found, int(channel), kBfChannelKind);
            record = found.value(0);
        }
    if (record)
        channelName = record->name();
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    return record && env->may(PlaybackRight::Playback, record) && env->may(PlaybackRight::Download, record);
}

void YdBackupFaceRecordWidget::btnDownLoadOk()
{
    m_finished = 0;
    const QString folder = m_folderBox->currentText();
    if (folder.isEmpty()) {
        toast(languageText(kBfToastNoFolder));
        return;
    }
    m_targetFolder = folder;
    m_recordFormat = m_AVIradio->isChecked() ? 1 : m_MP4radio->isChecked() ? 2 : 0;
    m_preSeconds = m_preBox->currentData().toInt();
    m_postSeconds = m_postBox->currentData().toInt();
    for (QWidget *w : std::initializer_list<QWidget *>{m_btnOk, m_folderBox, m_RFradio, m_AVIradio, m_MP4radio,
                                                       m_preBox, m_postBox})
        w->setEnabled(false);
    m_channels.clear();
    m_itemRecords.clear();

    bool refused = false;
    for (const QJsonObject &item : qAsConst(m_items)) {
        const qint64 channel = item.value(QStringLiteral("Chn")).toInt();
        QString channelName = item.value(QStringLiteral("StrChn")).toString();
        if (!mayDownload(channel, channelName)) {
            if (channelName.isEmpty())
                channelName = QStringLiteral("CH%1").arg(channel + 1);
            toast(languageText(kBfToastNoRight).arg(channelName));
            refused = true;
            continue;
        }
        const qint64 start = qint64(bfSeconds(item.value(QStringLiteral("StartTime")))) - m_preSeconds;
        const qint64 stop = qint64(bfSeconds(item.value(QStringLiteral("EndTime")))) + m_postSeconds;
        const QString beginText = bfText(deviceClockFromSeconds(start));
        const QString endText = bfText(deviceClockFromSeconds(stop));
        qInfo().noquote() << "event download: startTimestr:" << beginText << "endTimestr:" << endText;
        RecordBackupTask record;
        record.channelNumber = qint32(channel);
        // Plate records name their camera; face and object records do not,
        // and take the tree's name of the channel, which the rights check
        // found.
        record.channelName = item.value(QStringLiteral("StrChn")).toString();
        if (record.channelName.isEmpty())
            record.channelName = channelName;
        record.begin = wallClock(beginText);
        record.end = wallClock(endText);
        m_itemRecords << record;
        auto it = m_channels.find(channel);
        if (it == m_channels.end()) {
            m_channels.insert(channel, record);
        } else {
            it->begin = std::min(it->begin, record.begin);
            it->end = std::max(it->end, record.end);
        }
    }
    // Ascending channel order: the map's own.
    const QList<qint64> channels = m_channels.keys();
    for (qint64 channel : channels)
        startSearch(channel, m_channels[channel]);
    if (m_channels.isEmpty()) {
        if (!refused)
            toast(languageText(kBfToastNothing));
        end(0);
        return;
    }
    m_timeout.start();
}

void YdBackupFaceRecordWidget::startSearch(qint64 channel, RecordBackupTask &record)
{
    ydDev *connection = m_device ? m_device->connection() : nullptr;
    if (!connection) {
        m_channels.remove(channel);
        return;
    }
    const bool sub = AiSearchSwitches::get().customerReducedAi && m_device->m_aiPlaybackStreamType != 0;
    m_subStream = sub ? 1 : 0;
    QJsonObject o;
    o[QStringLiteral("channel")] = channel;
    o[QStringLiteral("record type")] = qint64(kBfAllTypes);
    o[QStringLiteral("record type ex")] = QJsonArray{qint64(kBfAllTypes)};
    o[QStringLiteral("stream type")] = sub ? QStringLiteral("sub stream") : QStringLiteral("main stream");
    o[QStringLiteral("begin time")] = bfText(record.begin);
    o[QStringLiteral("end time")] = bfText(record.end);
    const YdDevParamWrap *wrap = m_device->paramWrap();
    if (wrap && wrap->isHttpApi) {
        o[QStringLiteral("fusion type")] = 1;
        o[QStringLiteral("record type arr")] = QJsonArray{QStringLiteral("all")};
    }
    if (wrap && wrap->supportNewRecordDetail())
        o[QStringLiteral("detail info")] = true;
    const QByteArray json = QJsonDocument(o).toJson(QJsonDocument::Compact);
    qInfo().noquote() << "event download: search start111:" << QString::fromUtf8(json);

    auto context = std::make_unique<RecordSearchContext>();
    context->receiver = this;
    context->channel = channel;
    context->deviceId = quint64(m_device->m_id);
    context->serial = g_bfNextSearch++;
    context->connection = connection;
    ydTaskParam t;
    t.receiver = this;
    t.user = reinterpret_cast<void *>(context->serial);
    t.json = json;
    context->handle = connection->searchRecordByDay(t);
    if (!context->handle) {
        m_channels.remove(channel);
        return;
    }
    record.searchHandle = context->handle;
    m_sessions.push_back(std::move(context));
}

void YdBackupFaceRecordWidget::customEvent(QEvent *event)
{
    if (int(event->type()) != DevEventType::RecordSearchByDay)
        return;
    auto *e = static_cast<QDevDataEvent *>(event);
    const quintptr serial = reinterpret_cast<quintptr>(e->user);
    RecordSearchContext *context = nullptr;
    for (const auto &s : m_sessions)
        if (s->serial == serial)
            context = s.get();
    const bool hasPayload = e->data != nullptr;
    if (!context || m_ended) {
        // A stopped search's answer: its record copy goes back.
        playbackrecords::dropRecord(playbackrecords::parseDayResult(hasPayload, e->payload()));
        return;
    }
    recordFound(context, e->payload(), hasPayload);
}

// A search's end is an empty object, or an event without any text; taken
// for a record, it would hold the dialog until the time-out.
static bool bfEndsSearch(bool hasPayload, const QByteArray &payload)
{
    if (!hasPayload)
        return true;
    QJsonParseError error;
    const QJsonDocument doc = yd::json::parse(payload, &error);
    return error.error == QJsonParseError::NoError && !(doc.isObject() && !doc.object().isEmpty());
}

void YdBackupFaceRecordWidget::recordFound(RecordSearchContext *context, const QByteArray &payload, bool hasPayload)
{
    playbackrecords::DayResult r = playbackrecords::parseDayResult(hasPayload, payload);
    if (r.kind != playbackrecords::DayResult::Closed && bfEndsSearch(hasPayload, payload))
        r.kind = playbackrecords::DayResult::Closed;
    if (r.kind == playbackrecords::DayResult::Closed) {
        if (context->closed)
            return; // a repeated end counts once
        context->closed = true;
        ++m_finished;
        if (m_finished >= int(m_sessions.size()))
            finish();
        return;
    }
    if (r.kind != playbackrecords::DayResult::Record) {
        playbackrecords::dropRecord(r);
        return;
    }
    auto it = m_channels.find(context->channel);
    if (it == m_channels.end()) {
        playbackrecords::dropRecord(r);
        return;
    }
    FoundRecordFile f;
    f.index = int(r.index);
    f.unionFlag = r.hasUnionFlag ? r.unionFlag : 0;
    f.size = quint32(std::min<quint64>(r.size, 0xFFFFFFFFu));
    f.type = r.type;
    f.newTypes = r.newType;
    // The device wrote wall-clock texts: read again without zone rules.
    f.begin = r.begin.isValid() ? deviceClock(r.begin.date(), r.begin.time()) : QDateTime();
    f.end = r.end.isValid() ? deviceClock(r.end.date(), r.end.time()) : QDateTime();
    // The detail block travels by value: the copy is read by its number
    // and given back at once.
    const int blockSize = playbackrecords::detailBlockSize(f.unionFlag);
    if (blockSize > 0) {
        playbackrecords::RecordCopies *copies = playbackrecords::RecordCopies::instance();
        if (!copies->take(r.copyNumber, f.detail, blockSize))
            f.detail.clear();
        copies->release(r.copyNumber);
    } else {
        playbackrecords::dropRecord(r);
    }
    if (!f.begin.isValid() || !f.end.isValid())
        return;
    it->files << f;
}

quint64 YdBackupFaceRecordWidget::clipToFiles(QDateTime &begin, QDateTime &end, const QList<FoundRecordFile> &files)
{
    const QDateTime b = begin, e = end;
    quint64 estimate = 0;
    QDateTime hullBegin, hullEnd;
    qInfo().noquote() << "event download: selBeginTime:" << bfText(b) << "selEndTime:" << bfText(e);
    for (const FoundRecordFile &f : files) {
        qInfo().noquote() << "event download: beginTime:" << bfText(f.begin) << "endTime:" << bfText(f.end);
        if (e < f.begin || f.end < b)
            continue;
        QDateTime segBegin, segEnd;
        if ((b < f.begin && f.end <= e) || (f.begin == b && f.end < e)) {
            estimate += f.size;
            segBegin = f.begin;
            segEnd = f.end;
        } else {
            segBegin = std::max(b, f.begin);
            segEnd = std::min(e, f.end);
            const qint64 whole = f.begin.secsTo(f.end);
            if (whole > 0)
                estimate += quint64(double(f.size) * double(segBegin.secsTo(segEnd)) / double(whole));
        }
        if (!hullBegin.isValid() || segBegin < hullBegin)
            hullBegin = segBegin;
        if (!hullEnd.isValid() || hullEnd < segEnd)
            hullEnd = segEnd;
    }
    if (hullBegin.isValid() && hullEnd.isValid()) {
        begin = hullBegin;
        end = hullEnd;
    }
    return estimate;
}

QString YdBackupFaceRecordWidget::taskFileName(const QString &channelName, const QString &deviceName,
                                               const QDateTime &begin, const QDateTime &end, int recordFormat)
{
    QString name = bfSafeName(channelName);
    const QString device = bfSafeName(deviceName);
    if (!device.isEmpty())
        name += QLatin1Char('_') + device;
    name += QLatin1Char('_') + bfText(begin);
    name += QLatin1Char('_') + bfText(end);
    name += QLatin1Char('_') + QUuid::createUuid().toString(QUuid::Id128);
    name.remove(QLatin1Char(':'));
    name.remove(QLatin1Char('-'));
    switch (recordFormat) {
    case 1: return name + QStringLiteral(".avi");
    case 2: return name + QStringLiteral(".mp4");
    default: return name + QStringLiteral(".rf");
    }
}

QString YdBackupFaceRecordWidget::pathInFolder(const QString &folder, const QString &name)
{
    const QDir dir(QDir::cleanPath(QDir(folder).absolutePath()));
    const QString path = QDir::cleanPath(dir.absoluteFilePath(name));
    if (QFileInfo(path).absolutePath() != dir.absolutePath())
        return QString();
    return QDir::separator() == QLatin1Char('\\') ? QDir::toNativeSeparators(path) : path;
}

void YdBackupFaceRecordWidget::finish()
{
    if (m_ended)
        return;
    m_timeout.stop();
    stopSearches();
    QList<RecordBackupTask> tasks;
    for (const RecordBackupTask &item : qAsConst(m_itemRecords)) {
        const auto channel = m_channels.constFind(item.channelNumber);
        if (channel == m_channels.constEnd() || channel->files.isEmpty())
            continue;
        RecordBackupTask task = item;
        const quint64 estimate = clipToFiles(task.begin, task.end, channel->files);
        if (estimate == 0)
            continue;
        const FoundRecordFile &first = channel->files.first();
        task.index = first.index;
        task.unionFlag = first.unionFlag;
        task.streamType = m_subStream;
        task.reserved = 0;
        task.newTypes = {{0, 0, 0, 0}};
        task.size = estimate;
        task.searchHandle = channel->searchHandle;
        task.descriptor = first.detail;
        task.recordTypeBits = -1;
        task.extendedTypes = QJsonArray{-1};
        task.targetPath = pathInFolder(
            m_targetFolder, taskFileName(task.channelName, m_deviceName, task.begin, task.end, m_recordFormat));
        if (task.targetPath.isEmpty())
            continue;
        tasks << task;
    }
    if (tasks.isEmpty()) {
        toast(languageText(kBfToastNothing));
        end(0);
        return;
    }
    Hooks &hooks = Hooks::get();
    QWidget *page = hooks.openPlaybackPage ? hooks.openPlaybackPage() : nullptr;
    if (!hooks.openPlaybackPage)
        for (QWidget *w : QApplication::allWidgets())
            if (qobject_cast<Widget_Playback *>(w)) {
                page = w;
                break;
            }
    auto *playback = qobject_cast<Widget_Playback *>(page);
    QList<RecordBackupTask *> pointers;
    for (RecordBackupTask &t : tasks)
        pointers << &t;
    // No playback page, or one without its backup tab: nothing was queued,
    // and the operator is told so.
    if (!playback || !playback->addBackupTasks(m_device, pointers, m_recordFormat == 0)) {
        qWarning() << "event download: no remote playback page takes the downloads";
        toast(languageText(kBfToastNotQueued));
        end(0);
        return;
    }
    m_handed = tasks;
    end(1);
}

void YdBackupFaceRecordWidget::stopSearches()
{
    for (const auto &s : m_sessions)
        if (s->handle && s->connection) {
            s->connection->stopRecordSearch(s->handle);
            s->handle = nullptr;
        }
    m_sessions.clear();
}
