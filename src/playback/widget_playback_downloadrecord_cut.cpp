#include "widget_playback_downloadrecord_cut.h"

#include "app_utils.h"
#include "date_text.h"
#include "language_text.h"
#include "localfilechannel.h"
#include "playbackcontrolsenv.h"
#include "playbackdownloadevents.h"
#include "playbackenv.h"
#include "settingreaders.h"
#include "ydcutbackuprecordwidget.h"
#include "ydfiledialog.h"
#include "ydlocaldiskinfo.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QTimeEdit>

namespace {

constexpr int kCutTextStart = 753, kCutTextEnd = 755;
constexpr int kCutTextSelected = 771, kCutTextFree = 899, kCutTextDownloadTo = 2687;
constexpr int kCutTextDownload = 73, kCutTextStop = 266;
constexpr int kCutToastNoFolder = 1058;
constexpr int kCutToastNothing = 623;
constexpr int kCutToastNoSpace = 1059;
constexpr int kCutToastNameTooLong = 2521;

const QString &cut_format()
{
    static const QString f = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    return f;
}

quint64 cut_packed(const QDateTime &t) { return dateTimeTextToDevTime(formatDateTime(t, cut_format())); }

} // namespace

Widget_Playback_DownloadRecord_Cut::Widget_Playback_DownloadRecord_Cut(const QTime &lowerBound,
                                                                       const QTime &upperBound, QWidget *parent)
    : Widget_DialogBase(parent), m_lower(lowerBound), m_upper(upperBound)
{
    setObjectName(QStringLiteral("Widget_Playback_DownloadRecord_Cut"));
    resize(450, 400);
    setMinimumSize(450, 220);
    auto *outer = new QGridLayout(this);

    auto label = [this](const QString &name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        return l;
    };
    auto *startCaption = label(QStringLiteral("m_pLabStart"), languageText(kCutTextStart));
    auto *endCaption = label(QStringLiteral("m_pLabEnd"), languageText(kCutTextEnd));
    startCaption->setMinimumWidth(100);
    endCaption->setMinimumWidth(100);
    m_startTime = new QTimeEdit(this);
    m_startTime->setObjectName(QStringLiteral("m_pStartTime"));
    m_endTime = new QTimeEdit(this);
    m_endTime->setObjectName(QStringLiteral("m_pEndTime"));
    for (QTimeEdit *e : {m_startTime, m_endTime})
        e->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    m_startHint = label(QStringLiteral("m_pStartLab"), QString());
    m_endHint = label(QStringLiteral("m_pEndLab"), QString());
    outer->addWidget(startCaption, 0, 0);
    outer->addWidget(endCaption, 0, 1);
    outer->addWidget(m_startTime, 1, 0);
    outer->addWidget(m_endTime, 1, 1);
    outer->addWidget(m_startHint, 2, 0);
    outer->addWidget(m_endHint, 2, 1);

    auto *list = new QScrollArea(this);
    list->setObjectName(QStringLiteral("scrollArea"));
    list->hide();
    outer->addWidget(list, 3, 0, 1, 2);

    auto *formats = new QHBoxLayout;
    const char *names[3] = {"m_RFradio", "m_AVIradio", "m_Mp4radio"};
    const char *texts[3] = {"RF", "AVI", "MP4"};
    for (int i = 0; i < 3; ++i) {
        m_formats[i] = new QRadioButton(QLatin1String(texts[i]), this);
        m_formats[i]->setObjectName(QLatin1String(names[i]));
        formats->addWidget(m_formats[i]);
    }
    formats->addStretch();
    if (playbackControlFlags().privateFormatHidden)
        m_formats[0]->hide();
    outer->addLayout(formats, 4, 0, 1, 2);
    outer->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed), 5, 0);

    auto *grid = new QGridLayout;
    auto *selectCaption = label(QStringLiteral("m_pLabSelect"), languageText(kCutTextSelected));
    selectCaption->setMinimumSize(100, 23);
    m_selectSize = label(QStringLiteral("m_pLabSelectSize"), QStringLiteral("0M"));
    m_selectSize->setMinimumSize(75, 23);
    m_freeCaption = label(QStringLiteral("m_pLabFree"), languageText(kCutTextFree));
    m_freeCaption->setMinimumSize(100, 23);
    m_freeSize = label(QStringLiteral("m_pLabFreeSize"), QString());
    m_freeSize->setMinimumSize(75, 23);
    grid->addWidget(selectCaption, 0, 0);
    grid->addWidget(m_selectSize, 0, 1);
    grid->addWidget(m_freeCaption, 1, 0);
    grid->addWidget(m_freeSize, 1, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    auto *folderRow = new QHBoxLayout;
    auto *folderCaption = label(QStringLiteral("m_pLabDownload"), languageText(kCutTextDownloadTo));
    folderCaption->setMinimumSize(75, 23);
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("m_pLineEditDownload"));
    m_folder->setMinimumSize(125, 23);
    m_folder->setReadOnly(true);
    m_folderButton = new QPushButton(QStringLiteral("..."), this);
    m_folderButton->setObjectName(QStringLiteral("tablebtn"));
    m_folderButton->setFixedSize(50, 25);
    folderRow->addWidget(folderCaption);
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_folderButton);
    grid->addLayout(folderRow, 2, 0, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_download = new QPushButton(languageText(kCutTextDownload), this);
    m_download->setObjectName(QStringLiteral("tablebtn"));
    m_download->setMinimumSize(75, 25);
    m_stop = new QPushButton(languageText(kCutTextStop), this);
    m_stop->setObjectName(QStringLiteral("tablebtn"));
    m_stop->setMinimumSize(75, 25);
    m_stop->hide();
    m_stop->setEnabled(false);
    buttons->addWidget(m_download);
    buttons->addWidget(m_stop);
    grid->addLayout(buttons, 3, 0, 1, 3);
    outer->addLayout(grid, 6, 0, 1, 2);

    const int format = playbackdownloads::savedRecordFormat();
    if (format >= 0 && format <= 2)
        m_formats[format]->setChecked(true);

    m_recalc.setSingleShot(true);
    m_recalc.setInterval(kRecalcDelayMs);
    connect(&m_recalc, &QTimer::timeout, this, [this] {
        InitDownloadWnd(false);
        m_recalcAllowed = true;
    });
    connect(m_download, &QPushButton::clicked, this, &Widget_Playback_DownloadRecord_Cut::downloadFile);
    connect(m_folderButton, &QPushButton::clicked, this, &Widget_Playback_DownloadRecord_Cut::selectCustomDirectory);
    connect(m_startTime, &QTimeEdit::userTimeChanged, this, &Widget_Playback_DownloadRecord_Cut::onStartEdited);
    connect(m_endTime, &QTimeEdit::userTimeChanged, this, &Widget_Playback_DownloadRecord_Cut::onEndEdited);

    setTargetDir(playbackdownloads::videoFolder());
}

Widget_Playback_DownloadRecord_Cut::~Widget_Playback_DownloadRecord_Cut() { setDownloadTargetDir(QString()); }

void Widget_Playback_DownloadRecord_Cut::addDownloadItem(const YdDownload_Cut &item, int key)
{
    m_items[key] = item;
    m_asked[key] = {devTimeToDateTime(item.beginTime), devTimeToDateTime(item.endTime)};
}

void Widget_Playback_DownloadRecord_Cut::toast(int textId)
{
    YdPlaybackEnv::instance()->showMessage(languageText(textId), false);
}

quint64 Widget_Playback_DownloadRecord_Cut::estimateRangeSize(const QList<PlaybackRecordSegment> &records,
                                                              QDateTime &begin, QDateTime &end)
{
    QList<playbackdownloads::SizedSpan> spans;
    for (const PlaybackRecordSegment &r : records)
        spans.append({r.beginTime(), r.endTime(), r.rsp.recordSize});
    return playbackdownloads::estimateSpanBytes(spans, begin, end);
}

QString Widget_Playback_DownloadRecord_Cut::sizeText(double mb)
{
    return mb > 1000 ? QString::asprintf("%0.2fG", mb / 1024.0) : QString::asprintf("%0.2fM", mb);
}

double Widget_Playback_DownloadRecord_Cut::InitDownloadWnd(bool binit)
{
    ++m_recalcCount;
    m_selectedMb = 0;
    if (m_items.isEmpty())
        return 0;
    // Every window is narrowed from its own asked range (or, once the
    // operator typed, from the typed times on its own dates) to its own
    // recordings: one window's records never cut another's range.
    const bool typed = !binit && (m_startTime->time() != m_openedBegin || m_endTime->time() != m_openedEnd);
    QTime shownBegin, shownEnd;
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        YdDownload_Cut &item = it.value();
        const QPair<QDateTime, QDateTime> asked = m_asked.value(it.key());
        QDateTime begin = asked.first, end = asked.second;
        if (typed) {
            begin = QDateTime(begin.date(), m_startTime->time());
            end = QDateTime(end.date(), m_endTime->time());
        }
        const quint64 bytes = estimateRangeSize(item.segments, begin, end);
        item.beginTime = cut_packed(begin);
        item.endTime = cut_packed(end);
        // The backup task hands the estimate to the device with the range.
        item.size = bytes;
        m_selectedMb += double(bytes) / 1048576.0;
        if (!shownBegin.isValid() || begin.time() < shownBegin)
            shownBegin = begin.time();
        if (!shownEnd.isValid() || end.time() > shownEnd)
            shownEnd = end.time();
    }
    if (binit) {
        m_openedBegin = shownBegin;
        m_openedEnd = shownEnd;
    }
    showRange(shownBegin, shownEnd, m_selectedMb, binit);
    return m_selectedMb;
}

void Widget_Playback_DownloadRecord_Cut::showRange(const QTime &begin, const QTime &end, double mb, bool binit)
{
    // The fields open on the span that holds every window's range.
    if (binit) {
        const bool a = m_startTime->blockSignals(true);
        m_startTime->setTime(begin);
        m_startTime->blockSignals(a);
        const bool b = m_endTime->blockSignals(true);
        m_endTime->setTime(end);
        m_endTime->blockSignals(b);
    }
    updateRangeHints();
    m_selectSize->setText(sizeText(mb));
}

void Widget_Playback_DownloadRecord_Cut::updateRangeHints()
{
    const QString f = QStringLiteral("hh:mm:ss");
    if (m_lower.isValid())
        m_startHint->setText(QStringLiteral("%1~%2").arg(formatTime(m_lower, f), formatTime(m_endTime->time(), f)));
    if (m_upper.isValid())
        m_endHint->setText(QStringLiteral("%1~%2").arg(formatTime(m_startTime->time(), f), formatTime(m_upper, f)));
}

void Widget_Playback_DownloadRecord_Cut::onStartEdited(const QTime &t0)
{
    QTime t = t0;
    if (m_lower.isValid() && t0 < m_lower)
        t = m_lower;
    if (!(t0 < m_endTime->time()))
        t = m_endTime->time().addSecs(-1);
    if (t != t0) {
        const bool b = m_startTime->blockSignals(true);
        m_startTime->setTime(t);
        m_startTime->blockSignals(b);
    }
    scheduleRecalc();
}

void Widget_Playback_DownloadRecord_Cut::onEndEdited(const QTime &t0)
{
    QTime t = t0;
    if (m_upper.isValid() && t0 > m_upper)
        t = m_upper;
    if (!(m_startTime->time() < t0))
        t = m_startTime->time().addSecs(1);
    if (t != t0) {
        const bool b = m_endTime->blockSignals(true);
        m_endTime->setTime(t);
        m_endTime->blockSignals(b);
    }
    scheduleRecalc();
}

void Widget_Playback_DownloadRecord_Cut::scheduleRecalc()
{
    updateRangeHints();
    if (!m_recalcAllowed)
        return;
    m_recalcAllowed = false;
    m_recalc.start();
}

void Widget_Playback_DownloadRecord_Cut::setTargetDir(const QString &dir)
{
    m_targetDir = dir;
    m_folder->setText(dir);
    refreshFreeSpace();
}

void Widget_Playback_DownloadRecord_Cut::refreshFreeSpace()
{
    m_freeSpaceMb = m_targetDir.isEmpty() ? 0 : YdLocalDiskInfo::instance()->getFreeSpaceMB(m_targetDir);
    const bool known = m_freeSpaceMb != 0;
    m_freeCaption->setVisible(known);
    m_freeSize->setVisible(known);
    if (known)
        m_freeSize->setText(ydCutBackupRecordWidget::freeText(quint64(m_freeSpaceMb)));
}

void Widget_Playback_DownloadRecord_Cut::selectCustomDirectory()
{
    YdFileDialog dialog;
    dialog.useOption = true;
    dialog.option = QFileDialog::ShowDirsOnly;
    dialog.fileMode = QFileDialog::Directory;
    dialog.directory = m_targetDir;
    dialog.exec();
    if (!dialog.selectedFiles.isEmpty())
        setTargetDir(dialog.selectedFiles.first());
}

void Widget_Playback_DownloadRecord_Cut::downloadFile()
{
    if (!QFileInfo(m_targetDir).isDir())
        return toast(kCutToastNoFolder);
    if (InitDownloadWnd(false) <= 0)
        return toast(kCutToastNothing);
    if (!(m_selectedMb + 10 < double(m_freeSpaceMb)))
        return toast(kCutToastNoSpace);
    setDownloadTargetDir(m_targetDir);
    for (int i = 0; i < 3; ++i)
        if (m_formats[i]->isChecked())
            m_format = i;
    ClipMap chosen;
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        const YdDownload_Cut &item = it.value();
        const QString path = makeDownloadFileBase(devTimeToDateTime(item.beginTime), localFileChannel(item.channel),
                                                  localfile::DownloadRecord, false) +
                             recordFileExtension(m_format);
        // A name the device layer would cut is refused, never shortened.
        if (!playbackdownloads::fileNameFits(path))
            return toast(kCutToastNameTooLong);
        chosen.insert(path, item);
    }
    m_result = chosen;
    emit doneRequest(1, nullptr);
}
