/*
 * Runs the local file page's searches, deletions, copies and conversions. Searches, deletions and
 * copies are queued as jobs for a worker on its own thread, and the answers are posted back to
 * this object, which then updates the page and shows toasts. A conversion takes no worker job: the
 * converter is started directly and its progress returns as custom events. Searches, copies and
 * conversions show a busy indicator under a 30 s guard, and stopWork ends both. The namespace at
 * the top holds the folder and file name rules of the search, which run on the worker's thread.
 */
#include "filemanagementwork.h"
#include "json_document.h"
#include "thread_handover.h"

#include "app_utils.h"
#include "date_text.h"
#include "deviceiteminfo.h"
#include "devevents.h"
#include "filecopyworker.h"
#include "language_text.h"
#include "localfilenames.h"
#include "localrecordhooks.h"
#include "model_msghelper.h"
#include "model_settings.h"
#include "sdk_facade.h"
#include "widget_dialogbase.h"
#include "ydchanneldata.h"
#include "yddev.h"
#include "yditemdata.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr int kConversionEvent = 1035;
constexpr int kGuardMs = 30000;
constexpr int kToastMs = 3000;
constexpr int kConversionFailedText = 613;
constexpr int kDeletedModeConversionText = 614;
constexpr int kNotCopiedText = 3452;
constexpr int kDeleteFailedText = 3453;
constexpr int kOtherExtensionText = 3526;
constexpr int kDeleteQuestionText = 3454;
constexpr int kDeleteTitleText = 1034;
constexpr int kAlarmCaptureKindOfManual = 40;
constexpr qint64 kMinRecordingBytes = 20480;

void toast(const QString &text, bool success, int kind = 0)
{
    if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(text, success, kind, false, kToastMs, true);
}

void failureToast(int text) { toast(languageText(text), false); }

// The converter of the program: the channel is a child of the video search
// tab's tree item; its device's player converts the file.
class DeviceFileConverter : public FileConverter {
public:
    // Keeps the address of the owner's QPointer, not a copy, so a group set later is seen at the
    // next start. The pointed-to member must outlive the converter.
    explicit DeviceFileConverter(const QPointer<ydItemData> *group)
        : m_group(group)
    {
    }
    void *start(quint64 channelId, const QByteArray &json, Progress progress, void *user) override
    {
        m_loginType = -1;
        ydItemData *group = m_group->data();
        auto *channel = group ? qobject_cast<ydChannelData *>(group->findChild(channelId)) : nullptr;
        DeviceIteminfo *device = channel ? device_of_channel(channel) : nullptr;
        ydDev *dev = device ? device->connection() : nullptr;
        if (!dev)
            return nullptr;
        void *handle = dev->convertFile(json, progress, user);
        // stop() releases the handle by login type alone, so it still works when the channel or
        // device is gone by then. A failed start leaves -1, which makes stop() do nothing.
        if (handle)
            m_loginType = dev->loginType();
        return handle;
    }
    void stop(void *handle) override
    {
        if (handle && m_loginType >= 0)
            sdk_release_standalone_instance(m_loginType, handle);
    }

private:
    const QPointer<ydItemData> *m_group;
    int m_loginType = -1;
};

QStringList subFolders(const QString &folder)
{
    QStringList out;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                                                            QDir::NoSort);
    // baseName() ends at the first dot, so a folder such as ".cache" has an empty one and is
    // skipped although hidden entries are listed.
    for (const QFileInfo &e : entries)
        if (!e.baseName().isEmpty())
            out << e.absoluteFilePath();
    return out;
}

// The day folders of a category folder (flat) or of every category folder of
// a root (nested). A missing category folder is made, one level.
QStringList listDayFolders(const QString &folder, bool nested)
{
    if (!QFileInfo(folder).isDir()) {
        QDir().mkdir(folder);
        return {};
    }
    const QStringList top = subFolders(folder);
    if (!nested)
        return top;
    QStringList out;
    for (const QString &category : top)
        out += subFolders(category);
    return out;
}

// How a day folder is read: None takes the files directly in it, Every those in all its
// subfolders, Chosen those in the subfolders whose number the request has set.
enum class AlarmLevel { None, Every, Chosen };

struct Filter {
    // Held by reference, so a Filter must not outlive the request it was made from.
    const YdFileSearch &request;
    QDateTime start, end;
    bool video;

    bool channelMatches(quint64 id) const
    {
        bool listed = false;
        for (int i = 0; i < request.ids() && !listed; ++i)
            listed = request.channelIds[i] == id;
        // Mode 0 keeps the listed channels, any other mode keeps the rest. An empty list therefore
        // matches nothing in mode 0 and everything otherwise.
        return request.searchMode == 0 ? listed : !listed;
    }

    // The first "_" field is the channel id and the last one the time. For
    // "12_2024-01-05-101530.jpg" the dashes are dropped, "20240105101530" is read as 10:15:30 on 5
    // January, and the id is 12. Both ends of the range are included, and a name without a valid
    // time is left out.
    bool fileMatches(const QFileInfo &file) const
    {
        const QString name = file.fileName();
        const QString base = name.left(name.lastIndexOf(QLatin1Char('.')));
        const QStringList fields = base.split(QLatin1Char('_'));
        QString stamp = fields.last();
        stamp.remove(QLatin1Char('-'));
        const QDateTime t = parseDateTime(stamp, QStringLiteral("yyyyMMddhhmmss"));
        if (!t.isValid() || t < start || t > end)
            return false;
        bool numeric = false;
        // A name that does not begin with a number counts as channel 0, which mode 0 accepts only
        // if 0 is listed.
        quint64 id = fields.first().toULongLong(&numeric);
        if (!numeric)
            id = 0;
        if (!channelMatches(id))
            return false;
        // Recordings under 20480 bytes are left out of the result; pictures have no lower limit.
        if (video)
            return isVideoFile(name) && file.size() >= kMinRecordingBytes;
        return isPictureFile(name);
    }

    void collect(const QStringList &dayFolders, AlarmLevel level, QStringList &out) const
    {
        for (const QString &day : dayFolders) {
            const QDate date = parseDate(QFileInfo(day).fileName(), QStringLiteral("yyyyMMdd"));
            if (!date.isValid())
                continue;
            // Skips a folder only when its whole day lies outside the range. With a start of 12:00
            // on 5 January, folder "20240105" is still read, and fileMatches then sorts its files
            // by time.
            if (QDateTime(date, QTime(23, 59, 59)) < start || QDateTime(date, QTime(0, 0, 0)) > end)
                continue;
            QStringList fileFolders;
            if (level == AlarmLevel::None) {
                fileFolders << day;
            } else {
                for (const QString &kindFolder : subFolders(day)) {
                    if (level == AlarmLevel::Every) {
                        fileFolders << kindFolder;
                        continue;
                    }
                    bool numeric = false;
                    int n = QFileInfo(kindFolder).fileName().toInt(&numeric);
                    // A subfolder whose name is no number is looked up as kind 0.
                    if (!numeric)
                        n = 0;
                    if (request.kindSet(n))
                        fileFolders << kindFolder;
                }
            }
            for (const QString &folder : fileFolders) {
                const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort);
                for (const QFileInfo &f : files)
                    if (fileMatches(f))
                        out << f.absoluteFilePath();
            }
        }
    }
};

} // namespace

// 0 stands for both a missing file and a name without a leading number, so callers cannot tell the
// two apart and treat 0 as no channel.
quint64 channelIdOfFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return 0;
    bool ok = false;
    const quint64 id = info.baseName().split(QLatin1Char('_')).first().toULongLong(&ok);
    return ok ? id : 0;
}

// Called from the worker's thread, so it works only from its arguments and the disk. A missing
// root gives an empty list and is not created, unlike a missing category folder below it.
QStringList searchLocalFiles(const YdFileSearch &request, const QString &pictureRoot, const QString &videoRoot)
{
    const Filter filter{request, devTimeToDateTime(request.startTime), devTimeToDateTime(request.endTime),
                        request.fileKind == 1};
    QStringList out;
    if (request.fileKind == 0) {
        if (pictureRoot.isEmpty() || !QFileInfo(pictureRoot).isDir())
            return {};
        const QString manual = pictureRoot + QStringLiteral("/Manual Capture");
        const QString alarm = pictureRoot + QStringLiteral("/Alarm Capture");
        switch (request.fileType) {
        case 1:
            filter.collect(listDayFolders(manual, false), AlarmLevel::None, out);
            break;
        case 3:
            filter.collect(listDayFolders(alarm, false), AlarmLevel::Every, out);
            break;
        case 0:
            filter.collect(listDayFolders(manual, false), AlarmLevel::None, out);
            filter.collect(listDayFolders(alarm, false), AlarmLevel::Every, out);
            break;
        case 4:
            // Manual captures have no kind subfolders to choose from, so the whole folder stands
            // for one kind and is read only when the request has that kind set.
            if (request.kindSet(kAlarmCaptureKindOfManual))
                filter.collect(listDayFolders(manual, false), AlarmLevel::None, out);
            filter.collect(listDayFolders(alarm, false), AlarmLevel::Chosen, out);
            break;
        default:
            break;
        }
        return out;
    }
    if (request.fileKind == 1) {
        if (videoRoot.isEmpty() || !QFileInfo(videoRoot).isDir())
            return {};
        static const char *const kCategories[] = {"Manual Record", "Download Record", "Alarm Record"};
        QStringList days;
        // Types 1 to 3 pick one category, for example 3 gives index 2, "Alarm Record". Any other
        // type reads the day folders of every folder under the root.
        if (request.fileType >= 1 && request.fileType <= 3) {
            const QString root = videoRoot.endsWith(QLatin1Char('/')) ? videoRoot : videoRoot + QLatin1Char('/');
            days = listDayFolders(root + QLatin1String(kCategories[request.fileType - 1]), false);
        } else {
            days = listDayFolders(videoRoot, true);
        }
        filter.collect(days, AlarmLevel::None, out);
    }
    return out;
}

// The worker is made without a parent because Qt refuses to move an object that has one to another
// thread; the destructor deletes it instead.
FileManagementWork::FileManagementWork(QObject *parent)
    : QObject(parent)
    , workerThread(new QThread(this))
    , worker(new FileCopyWorker)
    , m_converter(new DeviceFileConverter(&conversionGroup))
    , guardTimer(new QTimer(this))
{
    qRegisterMetaType<YdFileSearch>("YdFileSearch");
    guardTimer->setInterval(kGuardMs);
    worker->moveToThread(workerThread);
    // The worker lives on the other thread, so this connection is queued: each jobPosted becomes
    // one runPosted there, which takes one job.
    connect(this, &FileManagementWork::jobPosted, worker, &FileCopyWorker::runPosted);
    // The worker's answers come back as posted calls, whose hand-over the
    // thread sanitizer build sees (it does not see Qt's copies of a queued
    // signal's arguments reach this thread). The destructor ends the worker's
    // thread before this object goes.
    connect(
        worker, &FileCopyWorker::workFinished, this,
        [this](int failures) { zez::runOnAppThread(this, [this, failures] { doCopyFinished(failures); }); },
        Qt::DirectConnection);
    connect(
        worker, &FileCopyWorker::removeWorkFinished, this,
        [this](const QStringList &removed, const QStringList &failed) {
            zez::runOnAppThread(this, [this, removed, failed] { doRemoveFinished(removed, failed); });
        },
        Qt::DirectConnection);
    connect(
        worker, &FileCopyWorker::searchFinished, this,
        [this](const QStringList &files) { zez::runOnAppThread(this, [this, files] { doSearchFinished(files); }); },
        Qt::DirectConnection);
    connect(guardTimer, &QTimer::timeout, this, &FileManagementWork::guardExpired);
}

// The thread has to end before the worker is deleted, as a running job still uses it. A conversion
// still open is stopped because its progress callback was given this object's address.
FileManagementWork::~FileManagementWork()
{
    if (workerThread->isRunning()) {
        workerThread->quit();
        workerThread->wait();
    }
    delete worker;
    if (conversionHandle && m_converter)
        m_converter->stop(conversionHandle);
    conversionHandle = nullptr;
}

void FileManagementWork::setConverter(std::unique_ptr<FileConverter> converter)
{
    // Null brings back the default converter. Swap only while no conversion runs, since
    // conversionHandle is stopped through whichever converter is held at that moment.
    m_converter = converter ? std::move(converter) : std::make_unique<DeviceFileConverter>(&conversionGroup);
}

void FileManagementWork::post(std::function<void()> job)
{
    worker->postJob(std::move(job), [this] { emit jobPosted(); });
}

void FileManagementWork::startWorker()
{
    if (!workerThread->isRunning())
        workerThread->start();
}

void FileManagementWork::search(const YdFileSearch &request, const QSet<quint64> &liveChannels)
{
    m_liveChannels = liveChannels;
    startWorker();
    Model_Settings *s = Model_Settings::instance();
    FileCopyWorker *w = worker;
    // The settings are read here and handed over by value, so the job does not reach into
    // Model_Settings from the worker's thread.
    const QString pictureRoot = s ? s->picturePath() : QString(), videoRoot = s ? s->videoPath() : QString();
    post([w, request, pictureRoot, videoRoot] { w->doSearchFile(request, pictureRoot, videoRoot); });
    showBusy();
}

void FileManagementWork::removeFiles(const QStringList &files, bool withCover)
{
    startWorker();
    Model_Settings *s = Model_Settings::instance();
    QStringList roots;
    // Without settings the roots stay empty, and the worker then refuses every file that still
    // exists.
    if (s)
        roots << s->picturePath() << s->videoPath();
    FileCopyWorker *w = worker;
    // No busy indicator or guard is started for a deletion, and its completion does not call
    // stopWork, so the worker's thread keeps running afterwards.
    post([w, files, withCover, roots] { w->doRemove(files, withCover, roots); });
}

bool FileManagementWork::confirmAndRemove(const QStringList &files, bool withCover)
{
    if (files.isEmpty())
        return false;
    const QString question = languageText(kDeleteQuestionText);
    // m_confirm, when set, answers in place of the dialog.
    const bool yes = m_confirm ? m_confirm(question) : askConfirm(question, languageText(kDeleteTitleText));
    if (yes)
        removeFiles(files, withCover);
    return yes;
}

// The last entry is the target and all before it are sources; a list without both is ignored. One
// recording with a new extension is converted, one file is copied under the target's name, and
// several are numbered beside it.
void FileManagementWork::saveAs(const QStringList &list, bool isVideo)
{
    copyIsVideo = isVideo;
    if (list.size() < 2)
        return;
    const QString target = list.last();
    if (isVideo && list.size() == 2) {
        const QString &source = list.first();
        const QString sourceExt = source.mid(source.lastIndexOf(QLatin1Char('.')));
        const QString targetExt = target.mid(target.lastIndexOf(QLatin1Char('.')));
        if (sourceExt != targetExt) {
            // In deletedMode a conversion is refused before anything starts, while plain copies
            // remain possible.
            if (deletedMode) {
                failureToast(kDeletedModeConversionText);
                return;
            }
            // Stored before the start because finishConversion shows it when the converter reports
            // 100.
            resultText = target;
            startConversion(source, target);
            if (conversionHandle)
                showBusy();
            else
                failureToast(kConversionFailedText);
            return;
        }
    }
    // Several files, and pictures, are copied as they are: under another
    // extension they would be files of one format named as another, which
    // no player or viewer opens. Only one recording at a time is converted.
    const int targetDot = target.lastIndexOf(QLatin1Char('.'));
    // A dot counts only after the last slash: "/a.b/clip" has an empty extension, not "b/clip".
    const QString targetExt =
        targetDot > target.lastIndexOf(QLatin1Char('/')) ? target.mid(targetDot + 1) : QString();
    // All sources are checked before the first job is posted, so one mismatch means that nothing
    // is copied.
    for (int i = 0; i + 1 < list.size(); ++i) {
        const QString &source = list.at(i);
        const int dot = source.lastIndexOf(QLatin1Char('.'));
        const QString sourceExt = dot > source.lastIndexOf(QLatin1Char('/')) ? source.mid(dot + 1) : QString();
        if (sourceExt.compare(targetExt, Qt::CaseInsensitive) != 0) {
            failureToast(kOtherExtensionText);
            return;
        }
    }
    startWorker();
    if (list.size() == 2) {
        resultText = target;
        FileCopyWorker *w = worker;
        const QString source = list.first();
        post([w, source, target] { w->doCopy(source, target); });
        showBusy();
        return;
    }
    const QString folder = target.left(target.lastIndexOf(QLatin1Char('/')));
    const QString name = target.mid(target.lastIndexOf(QLatin1Char('/')) + 1);
    const QString ext = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
    const QString stem = name.left(name.indexOf(QLatin1Char('.')));
    // Names the first copy the worker will make: target "/v/x.mp4" gives "/v/x_1.mp4". It must
    // follow the naming in FileCopyWorker::doCopFileToDir, or the toast would name a file that
    // does not exist.
    resultText = QStringLiteral("%1/%2_1.%3").arg(folder, stem, ext);
    FileCopyWorker *w = worker;
    const QStringList sources = list.mid(0, list.size() - 1);
    post([w, sources, target] { w->doCopFileToDir(sources, target); });
    showBusy();
}

// Blocks the caller until the job in progress returns. After a completion that job has already
// sent its answer, so the wait is normally short. The same thread object is started again by the
// next startWorker.
void FileManagementWork::stopWork()
{
    if (guardTimer->isActive())
        guardTimer->stop();
    if (workerThread->isRunning()) {
        workerThread->quit();
        workerThread->wait();
    }
    if (LocalRecordHooks::get().hideBusy)
        LocalRecordHooks::get().hideBusy();
}

// The job itself goes on, and its completion still arrives later and shows its result as usual.
void FileManagementWork::guardExpired()
{
    // Waiting here for a long copy (gigabytes to a slow stick) would freeze
    // the whole client until it ends: only the indicator is taken away.
    guardTimer->stop();
    if (LocalRecordHooks::get().hideBusy)
        LocalRecordHooks::get().hideBusy();
}

void FileManagementWork::showBusy()
{
    // The guard runs before the indicator: the indicator may wait in its own
    // event loop until the job ends.
    if (!guardTimer->isActive())
        guardTimer->start(kGuardMs);
    // The hook takes seconds, so 30000 ms is passed as 30.
    if (LocalRecordHooks::get().showBusyAt)
        LocalRecordHooks::get().showBusyAt(busyPoint, kGuardMs / 1000);
}

void FileManagementWork::doSearchFinished(const QStringList &files)
{
    stopWork();
    // An empty set means no filtering: the worker's list goes out as it is. With a set, only files
    // whose channel id is not in it are kept.
    if (m_liveChannels.isEmpty()) {
        emit searchFinishedRequest(files);
        return;
    }
    // The request holds a limited number of channel ids: the files of the
    // tree's channels past that limit would pass as deleted channels' files.
    QStringList deleted;
    for (const QString &f : files)
        if (!m_liveChannels.contains(channelIdOfFile(f)))
            deleted << f;
    emit searchFinishedRequest(deleted);
}

// One failure among several copies is enough for the failure text; the success toast needs every
// file copied.
void FileManagementWork::doCopyFinished(int failures)
{
    stopWork();
    if (failures > 0)
        failureToast(kNotCopiedText);
    else
        toast(resultText, true, copyIsVideo ? 2 : 1);
}

void FileManagementWork::doRemoveFinished(const QStringList &removed, const QStringList &failed)
{
    if (!failed.isEmpty())
        failureToast(kDeleteFailedText);
    // Sent even after failures and holding only the files that are gone, so a receiver can drop
    // exactly those entries.
    emit removeFileFinished(removed);
}

void FileManagementWork::setConversionGroup(ydItemData *group) { conversionGroup = group; }

// The outcome is left in conversionHandle, which saveAs tests: null means that nothing was
// started, be it for want of a converter, a channel id in the file name, or a handle from the
// converter.
void FileManagementWork::startConversion(const QString &source, const QString &target)
{
    conversionHandle = nullptr;
    const quint64 id = channelIdOfFile(source);
    if (!m_converter || id == 0)
        return;
    QJsonObject o;
    o.insert(QStringLiteral("source file"), source);
    o.insert(QStringLiteral("target file"), target);
    const QByteArray json = QJsonDocument(o).toJson(QJsonDocument::Indented);
    conversionHandle = m_converter->start(id, json, &FileManagementWork::conversionProgress, this);
}

// Touches no members and only posts an event, so it does not matter which thread reports. A report
// made during start() is handled from the event loop, after conversionHandle is set. The cast from
// void* relies on QObject being the first base of this class.
void FileManagementWork::conversionProgress(const char *json, void *user)
{
    if (user)
        zez::postEvent(static_cast<QObject *>(user), new QDevDataEvent(kConversionEvent, json, user));
}

void FileManagementWork::customEvent(QEvent *event)
{
    if (event->type() != kConversionEvent)
        return;
    auto *e = static_cast<QDevDataEvent *>(event);
    const QJsonObject o = yd::json::parse(e->payload()).object();
    // An unreadable or empty payload ends the conversion as failed.
    if (o.isEmpty()) {
        finishConversion(false);
        return;
    }
    // Only exactly 100 finishes. {"progress": 40} is passed over, as is an object without the key,
    // which reads as -1.
    if (o.value(QStringLiteral("progress")).toInt(-1) == 100)
        finishConversion(true);
}

void FileManagementWork::finishConversion(bool ok)
{
    stopWork();
    // The handle is cleared on the first end, so a further end report finds null and shows no
    // second toast.
    if (!conversionHandle || !m_converter)
        return;
    // The converter is stopped after success as well as failure, because that call is what
    // releases the handle.
    m_converter->stop(conversionHandle);
    conversionHandle = nullptr;
    if (ok)
        toast(resultText, true, 2);
    else
        failureToast(kConversionFailedText);
}
