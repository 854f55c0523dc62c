/*
 * Exports pictures, or lists of plates, into a chosen folder with progress, a stop button and a
 * closing notice. A run takes its items from in-memory records, kept plate snapshots, local files
 * or ids fetched from a device over HTTP. Local picture items are written by jobs on the worker;
 * fetched ones are written as their replies arrive. Results travel through exportPicPro to
 * onResult, and the run ends in finish() or stopEnding(), which share the m_ended guard. Stopping
 * an id run also counts the replies still due, so that the next run can discard them before it
 * sends anything.
 */
#include "ydexportfacepicdlg.h"

#include "deviceiteminfo.h"
#include "facepictures.h"
#include "httpobj.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "model_settings.h"
#include "ydlineedit.h"
#include "yddiskworkthread.h"
#include "ydnetworkserial.h"
#include "ydfiledialog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {
// Numbers of the texts shown by the dialog, looked up through languageText().
constexpr int kTextFileType = 87;
constexpr int kTextPath = 1084;
constexpr int kTextStart = 1501;
constexpr int kTextStop = 266;
constexpr int kTextNoFileChosen = 1299;
constexpr int kTextChooseFolder = 1617;
constexpr int kTextExportFailed = 1300;
constexpr int kTextSomeFailed = 1301;
constexpr int kTextDone = 222;
constexpr int kTextStopped = 1302;
constexpr int kTextDetailFailed = 2419;
constexpr int kTextUnsupported = 1822;
constexpr int kPortSdkOnly = 2;
constexpr int kToastListPath = 3;
constexpr int kToastPicturePath = 4;
constexpr int kTimeout = 20;

QString nowMs() { return QString::number(QDateTime::currentMSecsSinceEpoch()); }

// A face-library member's picture is named after the person.
QString memberName(const QJsonObject &r)
{
    // Name X, Age 30 and Sex 1 give "X!@30!@1!@". The name may hold characters a file name cannot,
    // so run() passes the result through safeBaseName(), and two members with equal values are
    // kept apart by the "(2)" of freePath().
    return QStringLiteral("%1!@%2!@%3!@")
        .arg(r.value(QLatin1String("Name")).toString())
        .arg(r.value(QLatin1String("Age")).toVariant().toLongLong())
        .arg(r.value(QLatin1String("Sex")).toVariant().toLongLong());
}

// The first item keeps the bare base and later ones get their index: with base 1700000000000,
// items 0, 1 and 2 become 1700000000000, 1700000000000_1 and 1700000000000_2.
QString indexedName(const QString &base, int i) { return i > 0 ? QStringLiteral("%1_%2").arg(base).arg(i) : base; }
} // namespace

YdExportFacePicDlg::YdExportFacePicDlg(const QList<QJsonObject> &records, QWidget *parent)
    : Widget_DialogBase(parent), m_records(records)
{
    // build() creates the progress bar and the count label, so it has to run before either is
    // touched.
    build();
    if (!m_records.isEmpty()) {
        m_pProgressBar->setRange(0, m_records.size());
        showCount(0, m_records.size());
    }
}

YdExportFacePicDlg::YdExportFacePicDlg(QObject *device, const QList<QVariant> &ids, int fetchKind, QWidget *parent)
    : Widget_DialogBase(parent), m_ids(ids), m_fetchKind(fetchKind)
{
    build();
    // An object that is no DeviceIteminfo gives null here. The dialog still opens; it just has no
    // replies to listen for, and sendRequests() fails the items.
    m_device = qobject_cast<DeviceIteminfo *>(device);
    m_pProgressBar->setRange(0, m_ids.size());
    showCount(0, m_ids.size());
    if (m_device) {
        connect(m_device.data(), &DeviceIteminfo::searchPicbyID, this, &YdExportFacePicDlg::GetPicbyID);
        connect(m_device.data(), &DeviceIteminfo::sendLPDetectHttpObjSig, this, &YdExportFacePicDlg::ParseLPHttpRes);
    }
}

YdExportFacePicDlg::YdExportFacePicDlg(const QStringList &files, QWidget *parent)
    : Widget_DialogBase(parent), m_files(files)
{
    build();
    m_pProgressBar->setRange(0, m_files.size());
    showCount(0, m_files.size());
}

YdExportFacePicDlg::~YdExportFacePicDlg()
{
    // The job running finishes first; its queued reports die with the dialog.
    m_stopRequested = true;
    // Fetches still queued would be asked for a dialog that is gone.
    if (m_device && m_idRun && m_running && !m_cancelled)
        m_device->removeQueuedRequests(kPictureIndex, pictureMsgId());
    // The jobs capture this and use the stop flag and the counters, so the thread has to be
    // finished before the members are destroyed.
    m_worker->exitThread();
}

// Common part of the three constructors. It leaves the dialog idle: Start and the folder button
// enabled, Stop disabled, PNG checked, and the two list types created but hidden until
// showListTypes().
void YdExportFacePicDlg::build()
{
    setObjectName(QStringLiteral("YdExportFacePicDlg"));
    setWindowTitle(QStringLiteral("Form"));
    resize(400, 185);
    setMaximumWidth(400);
    m_grid = new QGridLayout(this);
    m_grid->setObjectName(QStringLiteral("gridLayout"));
    m_grid->setVerticalSpacing(15);

    m_typeWidget = new QWidget(this);
    m_typeWidget->setObjectName(QStringLiteral("m_typeWidget"));
    auto *types = new QGridLayout(m_typeWidget);
    types->setObjectName(QStringLiteral("gridLayout_2"));
    types->setContentsMargins(0, 0, 0, 0);
    m_pLabType = new QLabel(languageText(kTextFileType), m_typeWidget);
    m_pLabType->setObjectName(QStringLiteral("m_pLabType"));
    auto radio = [&](const char *name, const char *text, int row, int column) {
        auto *b = new QRadioButton(QString::fromLatin1(text), m_typeWidget);
        b->setObjectName(QString::fromLatin1(name));
        types->addWidget(b, row, column);
        return b;
    };
    types->addWidget(m_pLabType, 0, 0);
    m_pBtnPNG = radio("m_pBtnPNG", "PNG", 0, 1);
    m_pBtnJPG = radio("m_pBtnJPG", "JPG", 0, 2);
    m_pBtnBMP = radio("m_pBtnBMP", "BMP", 0, 3);
    m_pBtnXlsx = radio("m_pBtnXlsx", "XLSX", 1, 1);
    m_pBtnCSV = radio("m_pBtnCSV", "CSV", 1, 2);
    m_pBtnXlsx->hide();
    m_pBtnCSV->hide();
    m_grid->addWidget(m_typeWidget, 0, 0, 1, 4);

    m_plabPlease = new QLabel(languageText(kTextPath), this);
    m_plabPlease->setObjectName(QStringLiteral("m_plabPlease"));
    m_pLineeditPath = new ydBaseLineEdit(this);
    m_pLineeditPath->setObjectName(QStringLiteral("m_pLineeditPath"));
    m_pLineeditPath->setReadOnly(true);
    m_pLineeditPath->setMinimumSize(250, 30);
    m_pSelPath = new QPushButton(QStringLiteral("..."), this);
    m_grid->addWidget(m_plabPlease, 1, 0);
    m_grid->addWidget(m_pLineeditPath, 1, 1, 1, 2);
    m_grid->addWidget(m_pSelPath, 1, 3);

    m_pProgressBar = new QProgressBar(this);
    m_pProgressBar->setObjectName(QStringLiteral("m_pProgressBar"));
    m_grid->addWidget(m_pProgressBar, 2, 0, 1, 4);

    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(20);
    m_pLabShowCount = new QLabel(this);
    m_pLabShowCount->setObjectName(QStringLiteral("m_pLabShowCount"));
    m_pStart = new QPushButton(languageText(kTextStart), this);
    m_pStart->setMinimumWidth(80);
    m_pBtnCancel = new QPushButton(languageText(kTextStop), this);
    m_pBtnCancel->setMinimumWidth(80);
    row->addWidget(m_pLabShowCount);
    row->addStretch();
    row->addWidget(m_pStart);
    row->addWidget(m_pBtnCancel);
    row->addStretch();
    m_grid->addLayout(row, 3, 0, 1, 4);
    for (QPushButton *b : {m_pStart, m_pBtnCancel, m_pSelPath})
        b->setObjectName(QStringLiteral("tablebtn"));

    m_worker = new ydDiskWorkThreadWrap(this);
    // The worker is started here once and serves every run of this dialog; run() and
    // ParseLPHttpRes() just post jobs to it.
    m_worker->startWork(0, threadCallback(), false);
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(500);
    connect(m_progressTimer, &QTimer::timeout, this, &YdExportFacePicDlg::tick);

    m_pProgressBar->setValue(0);
    m_pSelPath->setEnabled(true);
    m_pStart->setEnabled(true);
    m_pBtnCancel->setEnabled(false);
    m_pBtnPNG->setChecked(true);

    Model_Settings *settings = Model_Settings::instance();
    // Without settings or a configured path the pictures go below the home directory.
    QString folder = settings ? settings->picturePath() : QString();
    if (folder.isEmpty())
        folder = QDir::homePath();
    QDir().mkpath(folder);
    // The separator is added when absent: "/data/pics" and "/data/pics/" both end as
    // "/data/pics/Download Capture".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    folder += QStringLiteral("Download Capture");
    QDir().mkpath(folder);
    m_pLineeditPath->setText(folder);
    m_folder = folder;

    connect(m_pBtnCancel, &QPushButton::clicked, this, &YdExportFacePicDlg::onCancel);
    connect(m_pSelPath, &QPushButton::clicked, this, &YdExportFacePicDlg::onChooseFolder);
    connect(m_pStart, &QPushButton::clicked, this, &YdExportFacePicDlg::onStart);
    // The dialog listens to its own signals so that jobs can report across threads. Emitted on the
    // worker, they are queued to the dialog's thread; emitted on the dialog's own thread, the
    // slots run at once, before emit returns. The code below relies on both, for instance where a
    // counter must be up to date right after an emit.
    connect(this, &YdExportFacePicDlg::exportPicPro, this, &YdExportFacePicDlg::onResult);
    connect(this, &YdExportFacePicDlg::exportPicID, this, [this] { finish(); });
    connect(this, &YdExportFacePicDlg::SendStopExport, this, &YdExportFacePicDlg::stopEnding);
}

void YdExportFacePicDlg::setExportType(int kind)
{
    m_exportKind = kind;
    // Library members are written as PNG whatever is checked, as onStart() decides, so there is no
    // type to choose.
    if (kind == LibraryMember)
        m_typeWidget->hide();
}

void YdExportFacePicDlg::showListTypes()
{
    m_pBtnXlsx->setVisible(true);
    m_pBtnCSV->setVisible(true);
}

QRadioButton *YdExportFacePicDlg::typeButton(const QString &extension) const
{
    // Case does not matter, and an extension that matches none of the four, the empty one
    // included, gives the PNG button.
    const QString e = extension.toLower();
    return e == QLatin1String("jpg")    ? m_pBtnJPG
           : e == QLatin1String("bmp")  ? m_pBtnBMP
           : e == QLatin1String("xlsx") ? m_pBtnXlsx
           : e == QLatin1String("csv")  ? m_pBtnCSV
                                        : m_pBtnPNG;
}

void YdExportFacePicDlg::toast(const QString &text, bool success, int kind)
{
    if (Model_MsgHelper *h = Model_MsgHelper::instance())
        h->showMessage(text, success, kind, false, 3000);
}

void YdExportFacePicDlg::showCount(int done, int total)
{
    m_pLabShowCount->setText(QStringLiteral("%1/%2").arg(done).arg(total));
}

QString YdExportFacePicDlg::pictureMsgId() const
{
    // These have to equal the MsgId that sendRequests() and sendPlateBatch() put into their
    // bodies: GetPicbyID() recognises its replies by it, and the destructor and onCancel() use it
    // to take this dialog's requests out of the device's queue.
    return m_fetchKind == Faces     ? QStringLiteral("Face_GetById_ZEZ")
           : m_fetchKind == Objects ? QStringLiteral("HV_GetById_ZEZ")
                                    : QStringLiteral("LPD_GetById_ZEZ");
}

bool YdExportFacePicDlg::listChosen() const
{
    // isHidden() tells whether the button itself was hidden, whereas isVisible() would also be
    // false while the dialog is not on screen. A list type that was not offered thus never counts
    // as chosen.
    return (!m_pBtnXlsx->isHidden() && m_pBtnXlsx->isChecked()) || (!m_pBtnCSV->isHidden() && m_pBtnCSV->isChecked());
}

void YdExportFacePicDlg::setFolder(const QString &folder)
{
    // A new folder starts the display afresh. m_folder, where fetched pictures are written,
    // follows at the next Start.
    m_resultCount = m_successCount = 0;
    m_pProgressBar->setValue(0);
    m_pLineeditPath->setText(folder);
    m_pLineeditPath->setToolTip(folder);
}

void YdExportFacePicDlg::onChooseFolder()
{
    YdFileDialog chooser;
    chooser.fileMode = QFileDialog::Directory;
    chooser.useOption = true;
    chooser.option = QFileDialog::ShowDirsOnly;
    chooser.directory = m_pLineeditPath->text();
    chooser.exec();
    // Closing the chooser without a choice keeps the folder as it was.
    if (chooser.selectedFiles.isEmpty())
        return;
    const QString folder = chooser.selectedFiles.first();
    if (folder.isNull()) {
        toast(languageText(kTextNoFileChosen), false);
        return;
    }
    setFolder(folder);
}

void YdExportFacePicDlg::onStart()
{
    const QString folder = m_pLineeditPath->text();
    if (folder.isEmpty()) {
        toast(languageText(kTextChooseFolder), false);
        return;
    }
    // Tested before any run state changes, so a refused Start leaves the buttons and counters
    // alone.
    if (fetchUnsupported()) {
        toast(languageText(kTextUnsupported), false);
        return;
    }
    m_cancelled = false;
    m_ended = false;
    m_stopRequested = false;
    // The notice tells how this run went: results of a cancelled run before
    // it are not this run's failures.
    m_resultCount = m_successCount = 0;
    QString base;
    if (m_exportKind == LibraryMember) {
        m_extension = QStringLiteral("png");
    } else {
        // One time stamp names the whole run for records, snapshots and files; indexedName() adds
        // the item's index to it. Library members need none, as they are named after the person.
        base = nowMs();
        m_extension = m_pBtnJPG->isChecked()                            ? QStringLiteral("jpg")
                      : m_pBtnBMP->isChecked()                          ? QStringLiteral("bmp")
                      : !m_pBtnXlsx->isHidden() && m_pBtnXlsx->isChecked() ? QStringLiteral("xlsx")
                      : !m_pBtnCSV->isHidden() && m_pBtnCSV->isChecked()   ? QStringLiteral("csv")
                                                                          : QStringLiteral("png");
    }
    // The folder and the extension are fixed for the run here, because the replies of an id run
    // are written long after this method has returned.
    m_folder = folder;
    m_pStart->setEnabled(false);
    m_pSelPath->setEnabled(false);
    m_pBtnCancel->setEnabled(true);
    run(base, m_extension, folder);
}

faceexport::PlateListInput YdExportFacePicDlg::listInput() const
{
    // A snapshot of the dialog's data, built on the dialog's thread, so that a list written on the
    // worker does not read the members while they change. Group names come from the device when it
    // is still there; otherwise the group column stays empty.
    faceexport::PlateListInput in;
    in.snapshots = m_plateSnapshots;
    in.infos = m_plateInfos;
    if (m_device)
        in.groups = faceexport::groupNames(m_device->m_plateGroups.values());
    // The cast is needed because this method is const while the xlsx writers clear the flag when
    // they see it. The pointer leads into the dialog, so the input must not outlive it.
    in.stop = const_cast<std::atomic<bool> *>(&m_stopRequested);
    return in;
}

// Resets the counters and picks the first source that has items, in the order records, plate
// snapshots, files, ids. Snapshots gathered by an earlier id run therefore take precedence over
// fetching those ids again. fetchUnsupported() repeats this order and has to change with it.
void YdExportFacePicDlg::run(const QString &base, const QString &extension, const QString &folder)
{
    m_progressTimer->start();
    m_processedCount = 0;
    m_failedItems = 0;
    m_runResults = 0;
    m_runTotal = 0;
    m_tickEnds = false;
    m_idRun = false;
    m_listPending = false;
    m_running = true;
    // Jobs run off the dialog's thread and may not touch widgets, so the label and m_lastPath are
    // updated by a queued call, which is dropped if the dialog goes first. An empty path means the
    // item failed and leaves the last good path in place.
    auto report = [this](const QString &path, int done, int total) {
        QMetaObject::invokeMethod(
            this,
            [this, path, done, total] {
                if (!path.isEmpty())
                    m_lastPath = path;
                showCount(done, total);
            },
            Qt::QueuedConnection);
    };
    if (!m_records.isEmpty()) {
        const QList<QJsonObject> records = m_records;
        const int kind = m_exportKind;
        m_runTotal = records.size();
        // Each item of this job yields one result, so tick() can end the run once as many results
        // as items have arrived.
        m_tickEnds = true;
        m_worker->postWork([this, records, kind, base, extension, folder, report] {
            for (int i = 0; i < records.size(); ++i) {
                // The exchange reads and clears the flag in one step, so one stop request is taken
                // once. It is looked at between items: the picture being written is completed
                // first.
                if (m_stopRequested.exchange(false)) {
                    emit SendStopExport();
                    return;
                }
                const QString key = faceexport::pictureKey(kind, records[i]);
                bool ok = false;
                QString path;
                // An export kind without a picture key fails each item, yet the item is still
                // counted and reported; otherwise the results would never reach m_runTotal.
                if (!key.isEmpty()) {
                    const QByteArray bytes =
                        QByteArray::fromBase64(records[i].value(key).toString().toLatin1());
                    const QString name = kind == LibraryMember ? memberName(records[i]) : indexedName(base, i);
                    path = faceexport::freePath(folder, faceexport::safeBaseName(name), extension);
                    ok = faceexport::savePicture(bytes, path);
                }
                // Reported before the result is emitted: both are queued to the dialog in this
                // order, so m_lastPath is set by the time the result is counted and the notice
                // chosen.
                report(ok ? path : QString(), i + 1, records.size());
                ++m_processedCount;
                emit exportPicPro(ok);
            }
        });
        return;
    }
    if (!m_plateSnapshots.isEmpty()) {
        if (extension.contains(QLatin1String("xlsx")) || extension.contains(QLatin1String("csv"))) {
            writePlateList(folder, base, extension.contains(QLatin1String("xlsx")));
            return;
        }
        const QList<PlateSnapshotRecord> snapshots = m_plateSnapshots;
        // The bar was set up for the number of ids, which need not be the number of snapshots.
        m_pProgressBar->setRange(0, snapshots.size());
        // The snapshots kept from a plate run are the items now, not its ids.
        m_runTotal = snapshots.size();
        m_tickEnds = true;
        m_worker->postWork([this, snapshots, base, extension, folder, report] {
            for (int i = 0; i < snapshots.size(); ++i) {
                if (m_stopRequested.exchange(false)) {
                    emit SendStopExport();
                    return;
                }
                const QString path = faceexport::freePath(folder, indexedName(base, i), extension);
                const bool ok = faceexport::savePicture(snapshots[i].picture, path);
                report(ok ? path : QString(), i + 1, snapshots.size());
                ++m_processedCount;
                emit exportPicPro(ok);
            }
        });
        return;
    }
    if (!m_files.isEmpty()) {
        const QStringList files = m_files;
        m_runTotal = files.size();
        m_tickEnds = true;
        m_worker->postWork([this, files, base, extension, folder, report] {
            for (int i = 0; i < files.size(); ++i) {
                if (m_stopRequested.exchange(false)) {
                    emit SendStopExport();
                    return;
                }
                const QString path = faceexport::freePath(folder, indexedName(base, i), extension);
                const bool ok = faceexport::copyPicture(files[i], path);
                report(ok ? path : QString(), i + 1, files.size());
                ++m_processedCount;
                emit exportPicPro(ok);
            }
        });
        return;
    }
    if (!m_ids.isEmpty()) {
        m_processedCount = 0;
        m_requestedCount = 0;
        m_runTotal = m_ids.size();
        m_idRun = true;
        // Plate runs end with their last batch or their list.
        m_tickEnds = m_fetchKind != Plates;
        // A late reply of a cancelled run carries the same index and MsgId as those of this run
        // and could not be told apart. Nothing is sent until the late ones have come in;
        // staleReplyDropped() then starts the requests.
        if (m_staleReplies > 0 || m_staleDetails > 0) {
            m_waitingForStale = true;
            return;
        }
        sendRequests();
    }
}

bool YdExportFacePicDlg::fetchUnsupported() const
{
    // True when run() would get as far as the ids. Plates are not refused here, and neither is a
    // missing device, which sendRequests() turns into failed items.
    const bool idRun = m_records.isEmpty() && m_plateSnapshots.isEmpty() && m_files.isEmpty() && !m_ids.isEmpty();
    return idRun && m_fetchKind != Plates && m_device && m_device->apiProtocol() == kPortSdkOnly;
}

void YdExportFacePicDlg::staleReplyDropped()
{
    if (m_staleReplies > 0 || m_staleDetails > 0 || !m_waitingForStale)
        return;
    m_waitingForStale = false;
    // The waiting run may have been stopped meanwhile, so its state is checked again before
    // anything is sent.
    if (!m_cancelled && m_running && !m_ended)
        sendRequests();
}

// Writes the short list directly on the calling thread, unlike the detailed list, which goes to
// the worker.
void YdExportFacePicDlg::writePlateList(const QString &folder, const QString &base, bool xlsx)
{
    const QString path = faceexport::freePath(folder, base, xlsx ? QStringLiteral("xlsx") : QStringLiteral("csv"));
    m_lastPath = path;
    // Must be set before reportList(): on this thread exportPicPro runs onResult() at once, and
    // the flag is what makes that single result end the run.
    m_listPending = true;
    reportList(xlsx ? faceexport::writePlateXlsx(listInput(), path) : faceexport::writePlateCsv(listInput(), path));
}

// Does nothing but emit, so it can be called from the worker and from the dialog's thread alike. A
// stopped list ends in stopEnding(), a written or failed one in onResult().
void YdExportFacePicDlg::reportList(faceexport::ListResult result)
{
    if (result == faceexport::ListResult::Stopped)
        emit SendStopExport();
    else
        emit exportPicPro(result == faceexport::ListResult::Written);
}

void YdExportFacePicDlg::sendRequests()
{
    // Without a device or its HTTP client nothing can be fetched: every item
    // fails at once rather than leaving the export waiting for good.
    if (!m_device || !m_device->m_httpObj) {
        itemFailed(m_ids.size() - m_processedCount);
        return;
    }
    if (m_fetchKind == Plates) {
        sendPlateBatch();
        return;
    }
    const bool faces = m_fetchKind == Faces;
    // One request per id, so that a failed reply, which names no id, still stands for exactly one
    // item.
    for (const QVariant &id : m_ids) {
        QJsonObject data = faces ? QJsonObject{{"MsgId", "Face_GetById_ZEZ"}, {"Engine", selDevPicEngine},
                                               {"WithFaceImage", 1}, {"WithBodyImage", 0}, {"WithBackgroud", 0},
                                               {"WithFeature", 1}}
                                 : QJsonObject{{"MsgId", "HV_GetById_ZEZ"}, {"Engine", 0}, {"WithObjectImage", 1},
                                               {"WithBackgroud", 0}};
        data.insert(QStringLiteral("UUIds"), QJsonArray{id.toString()});
        m_device->postHttpRequest(faces ? QStringLiteral("/API/AI/SnapedFaces/GetById")
                                        : QStringLiteral("/API/AI/SnapedObjects/GetById"),
                                  QJsonObject{{"data", data}}, kPictureIndex, kTimeout);
    }
}

void YdExportFacePicDlg::sendPlateBatch()
{
    if (m_cancelled)
        return;
    if (!m_device || !m_device->m_httpObj) {
        itemFailed(m_ids.size() - m_processedCount);
        return;
    }
    QJsonArray ids;
    // The last batch may be smaller: with a kBatch of 50, 120 ids go out as 50, 50 and 20. The
    // next batch is sent from handlePlates(), so at most one is under way.
    const int n = qMin(kBatch, m_ids.size() - m_requestedCount);
    for (int i = 0; i < n; ++i)
        ids << m_ids[m_requestedCount + i].toString();
    m_requestedCount += n;
    // A CSV list has no picture column, so its request leaves the object images out.
    const QJsonObject body{{"version", "1.0"},
                           {"data", QJsonObject{{"Engine", 1}, {"MsgId", "LPD_GetById_ZEZ"}, {"WithBackgroud", 0},
                                                {"WithObjectImage", m_pBtnCSV->isChecked() && !m_pBtnCSV->isHidden() ? 0 : 1},
                                                {"UUIds", ids}}}};
    // Raised before posting because handlePlates() lowers it, also when the post fails and it is
    // called right here with an empty reply. m_requestedCount has moved on by then, so failing
    // posts work through the ids and come to an end.
    m_plateBatchOut = true;
    if (!m_device->m_httpObj->postJson(QStringLiteral("/API/AI/SnapedObjects/GetById"), body, kPictureIndex, kTimeout,
                                       -1))
        handlePlates(QJsonObject());
}

void YdExportFacePicDlg::itemFailed(int count)
{
    // The count is fixed by the caller before the loop starts, so raising m_processedCount inside
    // does not shorten it. The emits run onResult() directly, which brings m_runResults up to date
    // before the tick() below compares it.
    for (int i = 0; i < count; ++i) {
        ++m_failedItems;
        ++m_processedCount;
        emit exportPicPro(false);
    }
    if (m_processedCount >= m_ids.size())
        tick();
}

void YdExportFacePicDlg::GetPicbyID(int index, QJsonObject obj, int res)
{
    if (index != kPictureIndex)
        return;
    const QString msgId = obj.value(QLatin1String("data")).toObject().value(QLatin1String("MsgId")).toString();
    const QString mine = pictureMsgId();
    // Another page's reply on this request index is none of ours; a failed
    // request carries no MsgId and fails the item it was for.
    if (!msgId.isEmpty() && msgId != mine)
        return;
    // Comes before the test for a running export, because late replies also arrive while the
    // dialog is idle after a stop and must be counted off then too. The oldest requests are taken
    // to be answered first.
    if (m_staleReplies > 0) {
        --m_staleReplies;
        staleReplyDropped();
        return;
    }
    if (!m_running || !m_idRun || m_cancelled || m_ended)
        return;
    // A transport error, a reply without MsgId and a "fail" result are treated alike. For plates
    // the failure is passed on as an empty object, which handlePlates() takes for a failed batch.
    const bool failed = res != 0 || msgId.isEmpty() || obj.value(QLatin1String("result")).toString() == QLatin1String("fail");
    if (m_fetchKind == Plates) {
        handlePlates(failed ? QJsonObject() : obj);
        return;
    }
    if (failed) {
        itemFailed(1);
        return;
    }
    if (m_fetchKind == Faces)
        handlePictures(obj, QStringLiteral("SnapedFaceInfo"), QStringLiteral("FaceImage"));
    else
        handlePictures(obj, QStringLiteral("SnapedObjInfo"), QStringLiteral("ObjectImage"));
}

void YdExportFacePicDlg::handlePictures(const QJsonObject &reply, const QString &arrayKey, const QString &pictureKey)
{
    const QJsonArray items = reply.value(QLatin1String("data")).toObject().value(arrayKey).toArray();
    bool any = false;
    for (const QJsonValue &v : items) {
        const QByteArray bytes = QByteArray::fromBase64(v.toObject().value(pictureKey).toString().toLatin1());
        // Unlike the jobs, each picture takes the time of its own writing, with the number of ids
        // processed so far as index. Should two still get the same name, freePath() numbers the
        // second.
        const QString path =
            faceexport::freePath(m_folder, indexedName(nowMs(), m_processedCount), m_extension);
        const bool ok = faceexport::savePicture(bytes, path);
        if (ok)
            m_lastPath = path;
        any = any || ok;
    }
    showCount(m_processedCount, m_ids.size());
    // An id counts as processed even when its reply held no picture, since the run could not reach
    // its total otherwise. The result is emitted before tick() so that the last id is already in
    // m_runResults when tick() checks for the end.
    ++m_processedCount;
    if (m_processedCount >= m_ids.size())
        showCount(m_ids.size(), m_ids.size());
    // One result per id: written when a picture of its reply was.
    emit exportPicPro(any);
    if (m_processedCount >= m_ids.size())
        tick();
}

void YdExportFacePicDlg::handlePlates(const QJsonObject &reply)
{
    // Cleared first, since this method may send the next batch, which raises it again.
    m_plateBatchOut = false;
    const QJsonArray items = reply.value(QLatin1String("data")).toObject().value(QLatin1String("SnapedObjInfo")).toArray();
    const bool list = listChosen();
    if (reply.isEmpty()) {
        // The whole batch failed: its ids are processed, not written.
        const int batch = m_requestedCount - m_processedCount;
        for (int i = 0; i < batch; ++i)
            emit exportPicPro(false);
        m_failedItems += batch;
    }
    const QString stamp = nowMs();
    // Numbers run on across batches and end at m_requestedCount: with 40 ids asked for and 20
    // items in this reply they go from 21 to 40. A reply of 18 items starts at 23, leaving a gap
    // instead of reusing numbers.
    int number = m_requestedCount - items.size() + 1;
    for (const QJsonValue &v : items) {
        const PlateSnapshotRecord s = PlateSnapshotRecord::fromJson(v.toObject());
        if (list) {
            // For a list the records are just collected here; the file is written once the last
            // batch is in.
            m_plateSnapshots << s;
            continue;
        }
        const QString path = faceexport::freePath(m_folder, QStringLiteral("%1_%2").arg(stamp).arg(number++), m_extension);
        const bool ok = faceexport::savePicture(s.picture, path);
        if (ok)
            m_lastPath = path;
        emit exportPicPro(ok);
    }
    const bool tangerine = Model_Settings::instance() && Model_Settings::instance()->tangerineLook;
    // For an xlsx list with tangerineLook the count is left alone here, as the bar then follows
    // the rows of the workbook, counted from 0 in ParseLPHttpRes().
    if (!(m_extension.contains(QLatin1String("xlsx")) && tangerine)) {
        m_processedCount = m_requestedCount;
        showCount(m_requestedCount, m_ids.size());
    }
    if (m_cancelled || m_ended)
        return;
    if (m_requestedCount < m_ids.size()) {
        sendPlateBatch();
        return;
    }
    if (tangerine && list) {
        // From here m_requestedCount is the position in m_plateSnapshots and no longer in m_ids.
        m_requestedCount = 0;
        m_plateInfos.clear();
        sendDetailBatch();
        return;
    }
    if (list) {
        writePlateList(m_folder, stamp, m_extension.contains(QLatin1String("xlsx")));
        return;
    }
    finish();
}

void YdExportFacePicDlg::sendDetailBatch()
{
    if (m_cancelled)
        return;
    if (!m_device || !m_device->m_httpObj) {
        detailFailed();
        return;
    }
    QJsonArray plates;
    // The position moves by snapshots while the batch is filled by distinct plates: matches A, A,
    // none and B move it by 4 but ask for A and B. A batch left empty is posted as well, because
    // its reply is what leads on to writing the list.
    while (m_requestedCount < m_plateSnapshots.size() && plates.size() < kBatch) {
        const QString matched = m_plateSnapshots[m_requestedCount++].matchedPlate;
        if (!matched.isEmpty() && !plates.contains(matched))
            plates << matched;
    }
    m_detailOut = true;
    if (!m_device->m_httpObj->postJson(QStringLiteral("/API/AI/AddedPlates/GetById"),
                                       QJsonObject{{"data", QJsonObject{{"PlatesId", plates}}}}, kPlateDetailIndex,
                                       kTimeout, -1))
        detailFailed();
}

// Ends the attempt without doneRequest and enables Start again, so the user can go on in the same
// dialog.
void YdExportFacePicDlg::detailFailed()
{
    m_detailOut = false;
    // The snapshots stay: a new Start writes the short list from them.
    toast(languageText(kTextDetailFailed), false);
    m_pSelPath->setEnabled(true);
    m_pStart->setEnabled(true);
    m_pBtnCancel->setEnabled(false);
    m_running = false;
}

void YdExportFacePicDlg::ParseLPHttpRes(int index, QJsonObject obj, int Res)
{
    if (index != kPlateDetailIndex)
        return;
    // Late replies are counted off before the state is checked, as in GetPicbyID(), but with a
    // counter of their own because these arrive under another index.
    if (m_staleDetails > 0) {
        --m_staleDetails;
        staleReplyDropped();
        return;
    }
    if (!m_running || !m_idRun || m_cancelled || m_ended)
        return;
    m_detailOut = false;
    const QJsonValue status = obj.value(QLatin1String("htt_status"));
    // A reply without a status counts as 0 and so fails the test for 200.
    const int http = status.isUndefined() || status.isNull() ? 0 : status.toInt();
    if (Res != 0 || http != 200) {
        detailFailed();
        return;
    }
    for (const QJsonValue &v : obj.value(QLatin1String("data")).toObject().value(QLatin1String("PlateInfo")).toArray()) {
        LPInfo info = lpInfoFromJson(v.toObject());
        info.device = m_device.data();
        // detailValues() looks entries up by the matched plate, so Id has to be that plate's text.
        // A plate asked for in two batches replaces its earlier entry.
        m_plateInfos.insert(info.Id, info);
    }
    if (m_requestedCount < m_plateSnapshots.size()) {
        sendDetailBatch();
        return;
    }
    const bool xlsx = m_extension.contains(QLatin1String("xlsx"));
    const QString path = faceexport::freePath(m_pLineeditPath->text(), nowMs(), xlsx ? QStringLiteral("xlsx") : QStringLiteral("csv"));
    m_lastPath = path;
    faceexport::PlateListInput in = listInput();
    // From now on the count means rows written, so it and the range of the bar start over.
    m_processedCount = 0;
    m_pProgressBar->setRange(0, m_plateSnapshots.size());
    const int count = m_plateSnapshots.size();
    // Called on the worker after each row of the xlsx. The counter is atomic and may be raised
    // there; the label has to wait for the dialog's thread.
    in.rowWritten = [this, count](int done) {
        ++m_processedCount;
        QMetaObject::invokeMethod(this, [this, done, count] { showCount(done, count); }, Qt::QueuedConnection);
    };
    m_listPending = true;
    m_worker->postWork([this, in, path, xlsx] {
        reportList(xlsx ? faceexport::writePlateDetailXlsx(in, path) : faceexport::writePlateDetailCsv(in, path));
    });
}

void YdExportFacePicDlg::onResult(bool ok)
{
    if (ok)
        ++m_successCount;
    ++m_resultCount;
    ++m_runResults;
    // A list gives one result for the whole file, so that result ends the run. Results of single
    // pictures are just counted here, and tick() decides when all are in.
    if (m_listPending) {
        m_listPending = false;
        finish();
    }
}

void YdExportFacePicDlg::tick()
{
    // QProgressBar ignores a value beyond its range, so the count is cut to the maximum to let the
    // bar still reach its end.
    m_pProgressBar->setValue(qMin(m_processedCount.load(), m_pProgressBar->maximum()));
    // Only the files written count: a picture export ends once every item
    // has been processed, whatever its result.
    if (!listChosen() && m_running && !m_cancelled && m_tickEnds && m_runTotal > 0 && m_runResults >= m_runTotal)
        finish();
}

void YdExportFacePicDlg::finish()
{
    // Several paths lead here, among them the timer, the last result and the last plate batch. The
    // guard gives the run one notice and one doneRequest.
    if (m_ended)
        return;
    m_ended = true;
    m_running = false;
    m_progressTimer->stop();
    const bool list = m_extension == QLatin1String("xlsx") || m_extension == QLatin1String("csv");
    // The notice follows this run's results: 0 successes out of 5 reports a failed export, 3 out
    // of 5 that some failed, and 5 out of 5 shows the last path written, or a plain done text when
    // there is none.
    if (m_successCount == 0)
        toast(languageText(kTextExportFailed), false);
    else if (m_successCount < m_resultCount)
        toast(languageText(kTextSomeFailed), false);
    else if (m_lastPath.isEmpty())
        toast(languageText(kTextDone), true);
    else
        toast(m_lastPath, true, list ? kToastListPath : kToastPicturePath);
    emit doneRequest(1, nullptr);
}

void YdExportFacePicDlg::stopEnding()
{
    // A stop report that arrives after the run has ended is ignored, so no second notice appears.
    if (m_ended)
        return;
    m_ended = true;
    m_running = false;
    m_progressTimer->stop();
    toast(languageText(kTextStopped), false);
    emit doneRequest(1, nullptr);
}

void YdExportFacePicDlg::onCancel()
{
    // What of this run is on its way to the device answers later.
    if (m_running && m_idRun && !m_cancelled && !m_ended && !m_waitingForStale) {
        // Plate and detail batches are posted straight to the HTTP client and cannot be taken
        // back, so one under way adds one reply to discard.
        if (m_fetchKind == Plates) {
            m_staleReplies += m_plateBatchOut ? 1 : 0;
            m_staleDetails += m_detailOut ? 1 : 0;
        } else if (m_device && m_device->serialQueue() && !m_device->serialQueue()->isEmpty()) {
            // The queue sends one request at a time: only its head can be
            // out, and not while the answer of a head dropped before is due.
            const YdNetworkSerial *queue = m_device->serialQueue();
            const YdNetworkSerial::Entry &head = queue->entries().first();
            const QString headMsgId =
                head.body.value(QLatin1String("data")).toObject().value(QLatin1String("MsgId")).toString();
            // Just a head that has been sent and is this dialog's own is counted. Counting one
            // still waiting would make the next run discard a reply of its own, as the removal
            // below means it is never answered.
            if (queue->headOut() && head.index == kPictureIndex && headMsgId == pictureMsgId())
                ++m_staleReplies;
        }
    }
    m_plateBatchOut = m_detailOut = false;
    // A run still waiting for late replies has sent nothing, so it adds none of its own; the
    // earlier ones stay counted for the next Start.
    m_waitingForStale = false;
    // The two flags reach different parts: m_stopRequested is polled by the worker's jobs, while
    // m_cancelled makes the reply handlers and batch senders give up.
    m_stopRequested = true;
    m_cancelled = true;
    // Requests still in the device's queue are not sent any more.
    // Only this dialog's: other pages share the request index.
    if (m_device)
        m_device->removeQueuedRequests(kPictureIndex, pictureMsgId());
    m_pStart->setEnabled(true);
    m_pSelPath->setEnabled(true);
    m_pBtnCancel->setEnabled(false);
}
