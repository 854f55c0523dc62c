// The scene window's exchange with its current recorder: the real-time
// poll and today's statistics, the range, configuration and channel type
// chain of the setup page, the signage images, and the routing of every
// crowd-control reply to the page it belongs to.
#include "date_text.h"
#include "ydaiscene.h"

#include "deviceiteminfo.h"
#include "httpobj.h"
#include "language_text.h"
#include "statisticsexchange.h"
#include "yd_clock.h"
#include "ydscenechannelmodel.h"
#include "ydsceneimagewidget.h"
#include "ydscenegroupchannel.h"
#include "ydscenesearch.h"
#include "ydscenesetup.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListWidget>
#include <QStackedWidget>
#include <QTimer>

namespace {

// Ids handed to languageText and sceneToast to pick the message shown. The numbers are keys into
// the program's text table, so an id is replaced by another key from it, not renumbered.
enum SceneCcText {
    TextSaved = 222,
    TextRequestFailed = 226,
    TextTimedOut = 1387,
    TextSaveFailed = 1061,
    TextDeviceNotReady = 1199,
    TextSearchCompleted = 1642,
    TextFileError = 2507,
    TextImagesAdded = 1172,
    TextUploadFailed = 1173,
    TextDeleteFailed = 1306,
    TextDeleted = 1307,
    TextFileMissing = 3116,
    TextRequestDataError = 2959,
    TextImageTooLarge = 1541,
    TextMostPictures = 1298,
};

// Kept above both request time-out values below, so that the indicator is given more time than a
// single request.
constexpr int kBusySeconds = 35;
constexpr int kShortTimeout = 20;
constexpr int kImageTimeout = 30;

const char kRealTimePath[] = "/API/AI/Scenario/CC/RealTime/Get";
const char kStatisticsPath[] = "/API/AI/Scenario/CC/Statistics/Set";
const char kRangePath[] = "/API/AI/Scenario/CC/Config/Range";
const char kConfigPath[] = "/API/AI/Scenario/CC/Config/Get";
// All four image operations post to this one path. The "operate" member of the body tells the
// recorder which one is meant, and the request index tells the replies apart.
const char kImagePath[] = "/API/AI/Scenario/CC/Config/ImageManage";
const char kChannelTypePath[] = "/API/AI/Setup/CrossCount/Get";

// Wraps a request's data in the envelope. An empty object still yields a "data" member, which is
// how the range and configuration requests are sent.
QJsonObject versioned(const QJsonObject &data)
{
    return QJsonObject{{QStringLiteral("version"), QStringLiteral("1.0")}, {QStringLiteral("data"), data}};
}

// The match is exact. A reply without "result" reads as an empty string and so counts as not
// succeeded.
bool succeeded(const QJsonObject &obj)
{
    return obj.value(QStringLiteral("result")).toString() == QLatin1String("success");
}

// A missing "data", or one that is not an object, becomes an empty object, so callers can look up
// members without checking first.
QJsonObject dataOf(const QJsonObject &obj) { return obj.value(QStringLiteral("data")).toObject(); }

// The device's own reason when it gave one; otherwise what went wrong on the
// way (a reply that was no JSON, or none at all within the time-out).
QString failureText(const QJsonObject &obj, int res)
{
    const QString reason = obj.value(QStringLiteral("reason")).toString();
    if (!reason.isEmpty())
        return reason;
    // Example: a failed result without "htt_status" reads as timed out; the same result with
    // "htt_status", or any other result, reads as a failed request.
    return languageText(res == httpObj::ResultFailed && !obj.contains(QStringLiteral("htt_status")) ? TextTimedOut
                                                                                                   : TextRequestFailed);
}

} // namespace

// The record is held by a QPointer, which turns null when the record is destroyed, so the pointer
// has to be tested before the two members are read.
bool ydAIScene::deviceReady() const { return m_curDev && m_curDev->m_loggedIn && m_curDev->isOnline(); }

bool ydAIScene::realTimePending() const
{
    return m_curDev && m_curDev->m_httpObj && m_curDev->m_httpObj->hasPendingRequest(RealTimeGet);
}

// Returns false when there is no recorder or no client for it, otherwise what postJson returns.
// Callers raise the busy indicator only on true, since without a request no reply would come to
// take it down.
bool ydAIScene::post(const QString &path, const QJsonObject &body, int index, int timeout)
{
    if (!m_curDev || !m_curDev->m_httpObj)
        return false;
    return m_curDev->m_httpObj->postJson(path, body, index, timeout, -1);
}

void ydAIScene::showBusy(QWidget *anchor)
{
    if (BusyIndicator *busy = busyIndicatorOf())
        busy->showWaiting(anchor, kBusySeconds);
}

void ydAIScene::hideBusy()
{
    if (BusyIndicator *busy = busyIndicatorOf())
        busy->hideWaiting();
}

// ---- requests ----

void ydAIScene::getCCScenario()
{
    // One real-time request at a time: a tick while one is out (until its
    // answer or the client's time-out) is skipped, so that a slow recorder
    // does not pile up requests.
    if (!deviceReady() || realTimePending())
        return;
    const QJsonObject body = versioned({{QStringLiteral("msgType"), QStringLiteral("get_CCScenario_RTData")}});
    // The stamp is taken before the request goes out but kept only if the post succeeds. A failed
    // post thus leaves m_realTimeStamp at the last request that was sent, and the reply hands that
    // stamp back to the page.
    const quint64 stamp = m_form->m_pGroupChanelScene->noteRequestSent();
    if (post(QLatin1String(kRealTimePath), body, RealTimeGet, kShortTimeout))
        m_realTimeStamp = stamp;
}

// Starts the setup chain: the range reply asks for the configuration, and the configuration reply
// asks for the channel types. The indicator raised here stays up across the first two replies, so
// every way out of them has to lower it.
void ydAIScene::getCCSetupData()
{
    if (!deviceReady()) {
        sceneToast(TextDeviceNotReady, false);
        return;
    }
    if (post(QLatin1String(kRangePath), versioned(QJsonObject{}), ConfigRange, kShortTimeout))
        showBusy(this);
}

// Last link of the setup chain. It runs without an indicator or a message when it can't be sent,
// because the page is already filled by then.
void ydAIScene::getChannelType()
{
    post(QLatin1String(kChannelTypePath), versioned({{QStringLiteral("page_type"), QStringLiteral("ChannelConfig")}}),
         ChannelTypes, kShortTimeout);
}

// Example: an entry with channel {ChnId 3, ObjType 1} and group {GroupId 7} gives Channels [3],
// ChnObjType [1], Groups [7] and GrpObjType [0], the missing type reading as 0.
QJsonObject ydAIScene::todayStatisticsBody(const QJsonObject &reply, const QString &date)
{
    // A poll that failed on its way (no JSON, a time-out: the client's reply
    // has no "data") asks for nothing; asked with no channels, the recorder
    // would answer with none and today's table would go blank.
    if (!crowdReplyUsable(reply))
        return {};
    const QJsonValue data = reply.value(QStringLiteral("data"));
    // Every entry's channels and groups, in order: the figures of all the
    // counted places are asked for, not only those of the last entry.
    QJsonArray channels, groups, channelTypes, groupTypes;
    for (const QJsonValue &e : data.toObject().value(QStringLiteral("CCScenarioRTInfo")).toArray()) {
        const QJsonObject entry = e.toObject();
        for (const QJsonValue &c : entry.value(QStringLiteral("Channels")).toArray()) {
            const QJsonObject ch = c.toObject();
            // An empty or non-object element is dropped before either array grows. Type and id are
            // appended together, so position i of ChnObjType describes position i of Channels; the
            // groups below keep the same pairing.
            if (ch.isEmpty())
                continue;
            channelTypes.append(ch.value(QStringLiteral("ObjType")).toInt(0));
            channels.append(ch.value(QStringLiteral("ChnId")).toInt(0));
        }
        for (const QJsonValue &g : entry.value(QStringLiteral("Groups")).toArray()) {
            const QJsonObject group = g.toObject();
            if (group.isEmpty())
                continue;
            groupTypes.append(group.value(QStringLiteral("ObjType")).toInt(0));
            // Going through QVariant keeps group ids that don't fit an int and also accepts ids
            // sent as strings; toInt would turn both into its default.
            groups.append(group.value(QStringLiteral("GroupId")).toVariant().toLongLong());
        }
    }
    return QJsonObject{{QStringLiteral("data"),
                        QJsonObject{{QStringLiteral("Channels"), channels},
                                    {QStringLiteral("Groups"), groups},
                                    {QStringLiteral("ReportType"), QStringLiteral("Day")},
                                    {QStringLiteral("Date"), date},
                                    {QStringLiteral("ChnObjType"), channelTypes},
                                    {QStringLiteral("GrpObjType"), groupTypes}}}};
}

// Runs after each real-time reply, so today's figures are refreshed at the pace of the poll and
// cover the channels and groups that reply has just named. The readiness test is repeated because
// the recorder may have gone since the request.
void ydAIScene::sendTodayStatistics(const QJsonObject &reply)
{
    if (!deviceReady())
        return;
    const QString today = formatDate(yd::Clock::instance().now().date(), QStringLiteral("yyyy-MM-dd"));
    const QJsonObject body = todayStatisticsBody(reply, today);
    if (!body.isEmpty())
        post(QLatin1String(kStatisticsPath), body, TodayStatistics, kShortTimeout);
}

// Without a device record the index is the number in the key less one: both "CH3" and "IP_CH3"
// give 2. With a record, its own naming decides, and a key it can't place (a negative index) is
// left out.
QMap<int, QString> ydAIScene::channelTypesOf(const QJsonObject &reply, const DeviceIteminfo *device)
{
    QMap<int, QString> types;
    const QJsonObject info = dataOf(reply).value(QStringLiteral("channel_info")).toObject();
    for (auto it = info.begin(); it != info.end(); ++it) {
        const QJsonObject channel = it.value().toObject();
        // Keys in ascending order: a channel that reports a reason has no type.
        for (const QString &key : channel.keys()) {
            // "reason" sorts before "type", so the loop stops before the type of such a channel is
            // read.
            if (key == QLatin1String("reason"))
                break;
            if (key != QLatin1String("type"))
                continue;
            // Analog and IP channels of one number are two channels of a
            // hybrid recorder: its own naming tells their indices.
            if (device) {
                const int index = crowdsetup::channelIndexOfKey(it.key(), device);
                if (index >= 0)
                    types.insert(index, channel.value(key).toString());
                continue;
            }
            QString number = it.key();
            // The longer prefix has to go first: removing "CH" from "IP_CH3" would leave "IP_3",
            // which is no number.
            number.remove(QStringLiteral("IP_CH"));
            number.remove(QStringLiteral("CH"));
            bool ok = false;
            const int n = number.toInt(&ok, 10);
            // Numbers count from 1, so "CH0" is dropped rather than stored at index -1.
            if (ok && n >= 1)
                types.insert(n - 1, channel.value(key).toString());
        }
    }
    return types;
}

// ---- reply routing ----

void ydAIScene::recHttpResp(int index, QJsonObject obj, int res)
{
    Form &f = *m_form;
    // Broken replies end here with one message, except for the two polled requests. Those go on to
    // their pages even when broken; a message here would come back with every tick while the
    // recorder is unreachable.
    if (index != RealTimeGet && index != TodayStatistics && (res == 1 || obj.isEmpty())) {
        hideBusy();
        // A broken RealTimeSet reply does not reach applyRealtimeReply below, so the page has to
        // be told here to drop the request it is waiting for.
        if (index == RealTimeSet)
            f.m_pGroupChanelScene->forgetClearRequest();
        sceneToastText(failureText(obj, res), false);
        return;
    }
    // A refusal in the setup chain ends it as a broken reply does: the
    // operator reads the device's reason instead of a half-filled page.
    if ((index == ConfigRange || index == ConfigGet) &&
        obj.value(QStringLiteral("result")).toString() == QLatin1String("failed")) {
        hideBusy();
        sceneToastText(failureText(obj, res), false);
        return;
    }
    switch (index) {
    case RealTimeGet:
        f.m_pGroupChanelScene->applyRealtimeReply(obj, livePageShown(), true, m_realTimeStamp);
        f.m_pSearchScene->onRealtimeInfo(obj);
        sendTodayStatistics(obj);
        break;
    case RealTimeSet:
        // Same page method as for the poll, but with false and no stamp, as m_realTimeStamp
        // belongs to the RealTimeGet request.
        f.m_pGroupChanelScene->applyRealtimeReply(obj, livePageShown(), false);
        break;
    case StatisticsSearch:
        hideBusy();
        f.m_pSearchScene->onStatisticsReply(obj);
        break;
    case TodayStatistics:
        f.m_pGroupChanelScene->applyHourlyStatistics(obj);
        break;
    case MapConfigGet:
        if (!obj.isEmpty())
            f.m_pGroupChanelScene->applyMapConfig(obj);
        hideBusy();
        break;
    case MapConfigSet:
        hideBusy();
        qDebug() << "ydAIScene::recHttpResp" << 978 << "Set_CC_GroupEmap index :" << index << "recv obj:" << statistics::loggable(obj);
        // The operator saved the map: say whether the recorder kept it.
        if (succeeded(obj))
            sceneToast(TextSaved, true);
        else if (obj.value(QStringLiteral("reason")).toString().isEmpty())
            sceneToast(TextSaveFailed, false);
        else
            sceneToastText(obj.value(QStringLiteral("reason")).toString(), false);
        break;
    case ConfigRange:
        if (deviceReady()) {
            f.m_pSetupScene->onRangeReply(obj);
            // The configuration is asked for once the range has been handed to the page, so
            // onConfigReply runs after onRangeReply. The indicator stays up for this second
            // request.
            post(QLatin1String(kConfigPath), versioned(QJsonObject{}), ConfigGet, kShortTimeout);
        } else {
            // The recorder went while its range was asked for: the chain
            // ends here, and so does its busy indicator.
            hideBusy();
        }
        break;
    case ConfigGet:
        f.m_pSetupScene->onConfigReply(obj);
        // The channel configuration is built after the reply has been handed to the page, and the
        // channel types are then fetched with the indicator already down.
        f.m_pSetupScene->buildChannelConfig();
        hideBusy();
        getChannelType();
        break;
    case ConfigSet:
        hideBusy();
        if (succeeded(obj)) {
            sceneToast(TextSaved, true);
            // Fetches fresh counts at once instead of waiting for the next tick; if a poll is
            // already out, getCCScenario skips this one.
            getCCScenario();
        } else {
            sceneToast(TextSaveFailed, false);
        }
        break;
    case ImageList:
        imageListReply(obj);
        break;
    case ImageData:
        imageDataReply(obj);
        break;
    case ImageAdd:
        uploadReply(obj);
        break;
    case ImageDelete:
        deleteReply(obj);
        break;
    case ChannelTypes:
        qInfo() << "ydAIScene::recHttpResp channel types" << QJsonDocument(statistics::loggable(obj)).toJson(QJsonDocument::Compact);
        // The whole map is replaced, so a channel absent from this reply loses its earlier type.
        // If the record is gone, m_curDev is null and the keys are read by their number.
        f.m_pGroupChanelScene->m_channelTypeMap = channelTypesOf(obj, m_curDev);
        break;
    default:
        break;
    }
}

// ---- signage images ----

void ydAIScene::handImagesToWidget()
{
    if (auto *w = qobject_cast<ydSceneImageWidget *>(m_imageWidget.data()))
        w->setPictures(m_imageMap);
}

void ydAIScene::getImageSlot(QWidget *widget)
{
    if (!deviceReady()) {
        sceneToast(TextDeviceNotReady, false);
        return;
    }
    // The widget also decides where the pictures end up: with one, it receives them as they
    // arrive; with null, endOfImageQueue gives the finished map to the live page. Both members
    // change only after the readiness test, so a refused call keeps the earlier pictures.
    m_imageWidget = widget;
    m_imageMap.clear();
    if (post(QLatin1String(kImagePath), versioned({{QStringLiteral("operate"), QStringLiteral("GetImageList")}}), ImageList,
             kImageTimeout) &&
        m_imageWidget)
        showBusy(m_imageWidget);
}

void ydAIScene::imageListReply(const QJsonObject &obj)
{
    if (!succeeded(obj)) {
        hideBusy();
        return;
    }
    // The names become the download queue. A new list replaces what an earlier, interrupted load
    // left in it.
    m_imageNames.clear();
    for (const QJsonValue &v : dataOf(obj).value(QStringLiteral("image_list")).toArray())
        m_imageNames << v.toString();
    if (m_imageNames.isEmpty()) {
        hideBusy();
        sceneToast(TextSearchCompleted, true);
        return;
    }
    getSingleImage();
}

// Takes one name off the queue and asks for that picture. Its reply leads back here through
// endOfImageQueue, so with a.png and b.png listed, b.png is asked for only after a.png has been
// answered.
void ydAIScene::getSingleImage()
{
    if (!deviceReady()) {
        sceneToast(TextDeviceNotReady, false);
        hideBusy();
        return;
    }
    if (m_imageNames.isEmpty())
        return;
    const QString name = m_imageNames.takeFirst();
    post(QLatin1String(kImagePath),
         versioned({{QStringLiteral("operate"), QStringLiteral("GetImageData")}, {QStringLiteral("image_name"), name}}),
         ImageData, kImageTimeout);
}

void ydAIScene::imageDataReply(const QJsonObject &obj)
{
    if (succeeded(obj)) {
        const QJsonObject data = dataOf(obj);
        // The map keeps the bytes of the received text, undecoded. Uploads likewise store their
        // encoded text, so readers of the map must expect that form and not raw picture bytes.
        m_imageMap.insert(data.value(QStringLiteral("image_name")).toString(),
                          data.value(QStringLiteral("image_data")).toString().toLatin1());
        handImagesToWidget();
        endOfImageQueue();
        return;
    }
    // A picture that vanished between the list and this request is skipped and the queue goes on.
    // The text is compared exactly, as it is the one sign that tells this case from other
    // refusals.
    if (obj.value(QStringLiteral("result")).toString() == QLatin1String("failed") &&
        obj.value(QStringLiteral("reason")).toString() == QLatin1String("Image not exist!")) {
        endOfImageQueue();
        return;
    }
    // Any other refusal stops the load: the names still queued are not asked for, and the pictures
    // received so far stay in the map.
    hideBusy();
}

// Called after each picture, not just the last: it asks for the next name while there is one, and
// otherwise finishes the load and lowers the indicator.
void ydAIScene::endOfImageQueue()
{
    if (!m_imageNames.isEmpty()) {
        getSingleImage();
        return;
    }
    if (m_imageWidget) {
        sceneToast(TextSearchCompleted, true);
    } else {
        m_form->m_pGroupChanelScene->setAdvertisingConfig(m_imageMap);
    }
    hideBusy();
}

// Example: with "a.png" taken the result is "a(2).png", and with that taken too, "a(3).png". The
// last dot splits the name, so "a.b.png" becomes "a.b(2).png"; a name without a dot gets the
// number at its end.
QString ydAIScene::freeImageName(const QString &name, const QList<QString> &taken)
{
    if (!taken.contains(name))
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? name : name.left(dot);
    const QString suffix = dot < 0 ? QString() : name.mid(dot);
    for (int n = 2;; ++n) {
        const QString candidate = stem + QStringLiteral("(%1)").arg(n) + suffix;
        if (!taken.contains(candidate))
            return candidate;
    }
}

// Sends the first file of the list; uploadReply calls it again with the rest. The checks therefore
// run anew for each file.
void ydAIScene::addImagesSlot(QStringList imageList, QWidget *imageWidget)
{
    if (!imageWidget)
        return;
    m_pendingUploads = imageList;
    if (m_pendingUploads.isEmpty())
        return;
    const QString path = m_pendingUploads.first();
    // The recorder holds at most 16 signage images of at most 2 MiB: checked
    // here, before a byte is read or sent.
    if (m_imageMap.size() >= ydSceneImageWidget::kMaxImages) {
        sceneToast(TextMostPictures, false);
        m_pendingUploads.clear();
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        sceneToast(TextFileError, false);
        return;
    }
    // Compares the size of the file itself, not of its base64 text, which is about a third larger.
    // A file of exactly the limit passes.
    if (file.size() > ydSceneImageWidget::kMaxImageBytes) {
        sceneToast(TextImageTooLarge, false);
        m_pendingUploads.clear();
        return;
    }
    const QByteArray base64 = file.readAll().toBase64();
    if (base64.isEmpty())
        return;
    if (!deviceReady()) {
        sceneToast(TextDeviceNotReady, false);
        return;
    }
    m_imageWidget = imageWidget;
    // Keeps what follows the last slash; without a slash, lastIndexOf gives -1 and the whole path
    // is the name. The name is made free among the pictures in the map, since inserting a taken
    // one would replace that picture.
    const QString name = freeImageName(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1), m_imageMap.keys());
    // Name and data wait here for the reply, as uploadReply takes both from these members. That
    // works for one upload at a time.
    m_pendingImageName = name;
    m_pendingImageData = base64;
    if (!m_curDev->m_httpObj)
        return;
    // Taken off before the post, so that uploadReply finds in the list only the files still to be
    // sent.
    m_pendingUploads.removeFirst();
    if (post(QLatin1String(kImagePath),
             versioned({{QStringLiteral("operate"), QStringLiteral("AddImage")},
                        {QStringLiteral("image_name"), name},
                        {QStringLiteral("image_data"), QString::fromLatin1(base64)}}),
             ImageAdd, kImageTimeout) &&
        m_imageWidget)
        showBusy(m_imageWidget);
}

void ydAIScene::uploadReply(const QJsonObject &obj)
{
    if (!succeeded(obj)) {
        hideBusy();
        sceneToast(TextUploadFailed, false);
        return;
    }
    // The picture enters the map only after the recorder has accepted it. A refusal above ends the
    // batch without sending the remaining files.
    m_imageMap.insert(m_pendingImageName, m_pendingImageData);
    handImagesToWidget();
    if (!m_pendingUploads.isEmpty()) {
        // Down between two files: the next one may be refused (too large,
        // unreadable, one too many) or the widget gone, and the batch then
        // ends without another request that would take it down.
        hideBusy();
        addImagesSlot(m_pendingUploads, m_imageWidget);
        return;
    }
    hideBusy();
    sceneToast(TextImagesAdded, true);
}

void ydAIScene::deleteImageSlot(QStringList imageName, QWidget *imageWidget)
{
    if (imageName.isEmpty() || !imageWidget)
        return;
    if (!deviceReady()) {
        sceneToast(TextDeviceNotReady, false);
        return;
    }
    // The list that queues downloads here holds the names to be deleted, for deleteReply to match
    // against the recorder's answer.
    m_imageNames = imageName;
    if (post(QLatin1String(kImagePath),
             versioned({{QStringLiteral("operate"), QStringLiteral("DeleteImage")},
                        {QStringLiteral("image_list"), QJsonArray::fromStringList(imageName)}}),
             ImageDelete, kImageTimeout) &&
        m_imageWidget)
        showBusy(m_imageWidget);
}

void ydAIScene::deleteReply(const QJsonObject &obj)
{
    hideBusy();
    if (!succeeded(obj)) {
        sceneToast(TextDeleteFailed, false);
        return;
    }
    const QJsonObject data = dataOf(obj);
    QStringList lines;
    for (const QString &name : qAsConst(m_imageNames)) {
        // The recorder answers per picture, with the image name as the key. A status not matched
        // below, including an empty one, is shown as received and leaves the picture in the map.
        const QString status = data.value(name).toString();
        QString shown = status;
        if (status == QLatin1String("Delete success!")) {
            m_imageMap.remove(name);
            shown = languageText(TextDeleted) + QLatin1Char('!');
        } else if (status == QLatin1String("File not exist!")) {
            // A file the recorder no longer has leaves the map just like a deleted one, which also
            // frees its place under the picture limit.
            m_imageMap.remove(name);
            shown = languageText(TextFileMissing);
        } else if (status == QLatin1String("The request data error!")) {
            shown = languageText(TextRequestDataError);
        }
        lines << name + QLatin1Char(':') + shown;
    }
    sceneToastText(lines.join(QLatin1Char('\n')), true);
    // Passes the reduced map on after all names are handled, so the widget is updated once for the
    // whole deletion.
    handImagesToWidget();
}
