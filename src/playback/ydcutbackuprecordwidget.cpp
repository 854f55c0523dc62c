#include "ydcutbackuprecordwidget.h"

#include "app_utils.h"
#include "date_text.h"
#include "language_text.h"
#include "localfilechannel.h"
#include "playbackcontrolsenv.h"
#include "playbackdownloadevents.h"
#include "playbackenv.h"
#include "settingreaders.h"
#include "ydfiledialog.h"
#include "ydlocaldiskinfo.h"

#include <QDateTimeEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>

namespace {

constexpr int kClipBackupTextStart = 753, kClipBackupTextEnd = 755;
constexpr int kClipBackupTextSelected = 771, kClipBackupTextFree = 899, kClipBackupTextDownloadTo = 2687;
constexpr int kClipBackupTextConfirm = 715;
constexpr int kClipBackupToastNoFolder = 1058;
constexpr int kClipBackupToastNothing = 623;
constexpr int kClipBackupToastNoSpace = 1059;

const QString &clipBackup_format()
{
    static const QString f = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    return f;
}

} // namespace

ydCutBackupRecordWidget::ydCutBackupRecordWidget(const QDateTime &searchBegin, const QDateTime &searchEnd,
                                                 const QDateTime &downloadStart, const QDateTime &downloadEnd,
                                                 const QList<BackupChannelRecord> &records, QWidget *parent)
    : Widget_DialogBase(parent), m_searchBegin(searchBegin), m_searchEnd(searchEnd), m_records(records)
{
    setObjectName(QStringLiteral("ydCutBackupRecordWidget"));
    resize(531, 236);
    auto *outer = new QGridLayout(this);
    outer->setVerticalSpacing(10);
    auto label = [this](const QString &name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        return l;
    };
    m_start = new QDateTimeEdit(this);
    m_start->setObjectName(QStringLiteral("m_pStartTime"));
    m_end = new QDateTimeEdit(this);
    m_end->setObjectName(QStringLiteral("m_pEndTime"));
    for (QDateTimeEdit *e : {m_start, m_end})
        e->setDisplayFormat(clipBackup_format());
    m_start->setDateTime(downloadStart);
    m_end->setDateTime(downloadEnd);
    m_startHint = label(QStringLiteral("m_pStartLab"), QStringLiteral("TextLabel"));
    m_endHint = label(QStringLiteral("m_pEndLab"), QStringLiteral("TextLabel"));
    outer->addWidget(label(QStringLiteral("m_pLabStart"), languageText(kClipBackupTextStart)), 0, 0);
    outer->addWidget(label(QStringLiteral("m_pLabEnd"), languageText(kClipBackupTextEnd)), 0, 1);
    outer->addWidget(m_start, 1, 0);
    outer->addWidget(m_end, 1, 1);
    outer->addWidget(m_startHint, 2, 0);
    outer->addWidget(m_endHint, 2, 1);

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
    outer->addLayout(formats, 3, 0, 1, 2);

    auto *grid = new QGridLayout;
    auto *selectCaption = label(QStringLiteral("m_pLabSelect"), languageText(kClipBackupTextSelected));
    selectCaption->setMinimumSize(100, 23);
    m_size = label(QStringLiteral("m_pLabSelectSize"), QStringLiteral("0M"));
    m_size->setMinimumSize(75, 23);
    m_freeCaption = label(QStringLiteral("m_pLabFree"), languageText(kClipBackupTextFree));
    m_freeCaption->setMinimumSize(100, 23);
    m_freeSize = label(QStringLiteral("m_pLabFreeSize"), QString());
    m_freeSize->setMinimumSize(75, 23);
    grid->addWidget(selectCaption, 0, 0);
    grid->addWidget(m_size, 0, 1);
    grid->addWidget(m_freeCaption, 1, 0);
    grid->addWidget(m_freeSize, 1, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    auto *folderRow = new QHBoxLayout;
    auto *folderCaption = label(QStringLiteral("m_pLabDownload"), languageText(kClipBackupTextDownloadTo));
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
    m_confirm = new QPushButton(languageText(kClipBackupTextConfirm), this);
    m_confirm->setObjectName(QStringLiteral("tablebtn"));
    m_confirm->setMinimumSize(75, 25);
    buttons->addWidget(m_confirm);
    grid->addLayout(buttons, 3, 0, 1, 3);
    outer->addLayout(grid, 4, 0, 1, 2);
    outer->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding), 5, 0);

    const int format = playbackdownloads::savedRecordFormat();
    if (format >= 0 && format <= 2)
        m_formats[format]->setChecked(true);

    m_recalc.setSingleShot(true);
    m_recalc.setInterval(kRecalcDelayMs);
    connect(&m_recalc, &QTimer::timeout, this, [this] {
        updateSelectedSize();
        m_recalcAllowed = true;
    });
    connect(m_confirm, &QPushButton::clicked, this, &ydCutBackupRecordWidget::downloadFile);
    connect(m_folderButton, &QPushButton::clicked, this, &ydCutBackupRecordWidget::selectCustomDirectory);
    connect(m_start, &QDateTimeEdit::dateTimeChanged, this, &ydCutBackupRecordWidget::onStartChanged);
    connect(m_end, &QDateTimeEdit::dateTimeChanged, this, &ydCutBackupRecordWidget::onEndChanged);

    setTargetDir(playbackdownloads::videoFolder());
    updateSelectedSize();
}

void ydCutBackupRecordWidget::toast(int textId)
{
    YdPlaybackEnv::instance()->showMessage(languageText(textId), false);
}

QString ydCutBackupRecordWidget::sizeText(double mb)
{
    return mb > 1000 ? QString::asprintf("%0.2fG", mb / 1024.0) : QString::asprintf("%0.2fM", mb);
}

QString ydCutBackupRecordWidget::freeText(quint64 mb)
{
    return mb <= 1000 ? QString::asprintf("%02dM", int(mb)) : QString::asprintf("%0.2fG", double(mb) / 1024.0);
}

double ydCutBackupRecordWidget::updateSelectedSize()
{
    m_total = 0;
    if (m_records.isEmpty())
        return 0;
    for (BackupChannelRecord &r : m_records) {
        QDateTime begin = m_start->dateTime(), end = m_end->dateTime();
        QList<playbackdownloads::SizedSpan> spans;
        for (const BackupTimeSegment &s : r.segments)
            spans.append({s.begin, s.end, s.size});
        const quint64 bytes = playbackdownloads::estimateSpanBytes(spans, begin, end);
        r.size = bytes;
        r.begin = begin;
        r.end = end;
        m_total += double(bytes) / 1048576.0;
    }
    updateRangeHints();
    m_size->setText(sizeText(m_total));
    return m_total;
}

void ydCutBackupRecordWidget::updateRangeHints()
{
    if (m_searchBegin.isValid())
        m_startHint->setText(QStringLiteral("%1~%2").arg(formatDateTime(m_searchBegin, clipBackup_format()),
                                                         formatDateTime(m_end->dateTime(), clipBackup_format())));
    if (m_searchEnd.isValid())
        m_endHint->setText(QStringLiteral("%1~%2").arg(formatDateTime(m_start->dateTime(), clipBackup_format()),
                                                       formatDateTime(m_searchEnd, clipBackup_format())));
}

void ydCutBackupRecordWidget::onStartChanged(const QDateTime &t0)
{
    QDateTime t = t0;
    if (m_searchBegin.isValid() && t0 < m_searchBegin)
        t = m_searchBegin;
    if (!(t0 < m_end->dateTime()))
        t = m_end->dateTime().addSecs(-1);
    if (t != t0) {
        const bool b = m_start->blockSignals(true);
        m_start->setDateTime(t);
        m_start->blockSignals(b);
    }
    scheduleRecalc();
}

void ydCutBackupRecordWidget::onEndChanged(const QDateTime &t0)
{
    QDateTime t = t0;
    if (m_searchEnd.isValid() && m_searchEnd < t0)
        t = m_searchEnd;
    if (!(m_start->dateTime() < t0))
        t = m_start->dateTime().addSecs(1);
    if (t != t0) {
        const bool b = m_end->blockSignals(true);
        m_end->setDateTime(t);
        m_end->blockSignals(b);
    }
    scheduleRecalc();
}

void ydCutBackupRecordWidget::scheduleRecalc()
{
    updateRangeHints();
    if (!m_recalcAllowed)
        return;
    m_recalcAllowed = false;
    m_recalc.start();
}

void ydCutBackupRecordWidget::setTargetDir(const QString &dir)
{
    m_targetDir = dir;
    m_folder->setText(dir);
    refreshFreeSpace();
}

void ydCutBackupRecordWidget::refreshFreeSpace()
{
    m_freeMb = m_targetDir.isEmpty() ? 0 : YdLocalDiskInfo::instance()->getFreeSpaceMB(m_targetDir);
    const bool known = m_freeMb != 0;
    m_freeCaption->setVisible(known);
    m_freeSize->setVisible(known);
    if (known)
        m_freeSize->setText(freeText(m_freeMb));
}

void ydCutBackupRecordWidget::selectCustomDirectory()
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

void ydCutBackupRecordWidget::downloadFile()
{
    if (!QFileInfo(m_targetDir).isDir())
        return toast(kClipBackupToastNoFolder);
    if (updateSelectedSize() <= 0)
        return toast(kClipBackupToastNothing);
    if (!(double(m_freeMb) > m_total + 10))
        return toast(kClipBackupToastNoSpace);
    setDownloadTargetDir(m_targetDir);
    for (int i = 0; i < 3; ++i)
        if (m_formats[i]->isChecked())
            m_format = i;
    emit doneRequest(1, nullptr);
}

BackupClipMap ydCutBackupRecordWidget::resultMap() const
{
    BackupClipMap map;
    const QString extension = recordFileExtension(m_format);
    for (const BackupChannelRecord &r : m_records)
        map.insert(makeDownloadFileBase(r.begin, localFileChannel(r.channel), localfile::DownloadRecord, false) +
                       extension,
                   r);
    return map;
}
