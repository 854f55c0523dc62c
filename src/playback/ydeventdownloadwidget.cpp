#include "ydeventdownloadwidget.h"

#include "app_utils.h"
#include "date_text.h"
#include "language_text.h"
#include "localfilechannel.h"
#include "playbackcontrolsenv.h"
#include "playbackdownloadevents.h"
#include "playbackenv.h"
#include "settingreaders.h"
#include "ydcombobox.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>

namespace {

constexpr int kEventTextFormat = 2686;
constexpr int kEventTextSize = 2685;
constexpr int kEventTextPath = 1084;
constexpr int kEventTextDownloadProgress = 2581;
constexpr int kEventTextDownload = 73;
constexpr int kEventToastNoFolder = 2416;
constexpr int kEventToastNameTooLong = 2521;

} // namespace

recordInfo::recordInfo(qint32 first, qint32 second, const QString &localFile) : localFilePath(localFile)
{
    extra[0] = first;
    extra[1] = second;
}

QDateTime recordInfo::beginAt() const
{
    return QDateTime(parseDate(dateText, QStringLiteral("dd/MM/yyyy")),
                     parseTime(beginText, QStringLiteral("hh:mm:ss")));
}

QDateTime recordInfo::endAt() const
{
    const QDate day = parseDate(dateText, QStringLiteral("dd/MM/yyyy"));
    const QTime first = parseTime(beginText, QStringLiteral("hh:mm:ss"));
    const QTime last = parseTime(endText, QStringLiteral("hh:mm:ss"));
    return QDateTime(last < first ? day.addDays(1) : day, last);
}

YdEventDownloadWidget::YdEventDownloadWidget(QWidget *parent) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("YdEventDownloadWidget"));
    resize(450, 224);
    setMinimumWidth(450);
    auto *grid = new QGridLayout(this);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 2);

    auto *formatCaption = new QLabel(languageText(kEventTextFormat), this);
    formatCaption->setObjectName(QStringLiteral("m_labelRecordType"));
    auto *formats = new QHBoxLayout;
    formats->setSpacing(12);
    const char *names[3] = {"m_RFradio", "m_AVIradio", "m_MP4radio"};
    const char *texts[3] = {"RF", "AVI", "MP4"};
    for (int i = 0; i < 3; ++i) {
        m_formats[i] = new QRadioButton(QLatin1String(texts[i]), this);
        m_formats[i]->setObjectName(QLatin1String(names[i]));
        formats->addWidget(m_formats[i]);
    }
    formats->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    if (playbackControlFlags().privateFormatHidden)
        m_formats[0]->hide();
    grid->addWidget(formatCaption, 0, 0);
    grid->addLayout(formats, 0, 1);

    auto *sizeCaption = new QLabel(languageText(kEventTextSize), this);
    sizeCaption->setObjectName(QStringLiteral("m_labSize"));
    m_size = new QLabel(this);
    m_size->setObjectName(QStringLiteral("m_labRecSize"));
    grid->addWidget(sizeCaption, 1, 0);
    grid->addWidget(m_size, 1, 1);

    auto *folderCaption = new QLabel(languageText(kEventTextPath), this);
    folderCaption->setObjectName(QStringLiteral("m_labPath"));
    m_folder = new YdFileComboBox(this);
    m_folder->setObjectName(QStringLiteral("m_comboxfilepath"));
    m_folder->setMinimumHeight(35);
    grid->addWidget(folderCaption, 2, 0);
    grid->addWidget(m_folder, 2, 1);

    m_progressTitle = new QLabel(this);
    m_progressTitle->setObjectName(QStringLiteral("m_labVideoTitle"));
    m_progressTitle->hide();
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setValue(0);
    m_progress->hide();
    grid->addWidget(m_progressTitle, 3, 0, 1, 2);
    grid->addWidget(m_progress, 4, 0, 1, 2);

    auto *buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_confirm = new QPushButton(languageText(kEventTextDownload), this);
    m_confirm->setObjectName(QStringLiteral("tablebtn"));
    m_confirm->setFixedSize(75, 25);
    buttons->addWidget(m_confirm);
    grid->addLayout(buttons, 5, 0, 1, 2);

    const int format = playbackdownloads::savedRecordFormat();
    if (format >= 0 && format <= 2)
        m_formats[format]->setChecked(true);

    const QString video = playbackdownloads::videoFolder();
    m_folder->addItem(video);
    m_folder->setDialogMode(QFileDialog::ShowDirsOnly);
    m_folder->setFileMode(QFileDialog::Directory);
    m_folder->setDirectory(video);

    connect(m_folder, &YdFileComboBox::currentTextChanged, this, &YdEventDownloadWidget::doComboBoxTextChanged);
    connect(m_confirm, &QPushButton::clicked, this, &YdEventDownloadWidget::btnDownLoadOk);
}

YdEventDownloadWidget::~YdEventDownloadWidget() { setDownloadTargetDir(QString()); }

QString YdEventDownloadWidget::totalText(double mb)
{
    return mb > 900 ? QString::asprintf("%0.2fGB", mb / 1024.0) : QString::asprintf("%0.2fMB", mb);
}

void YdEventDownloadWidget::setRecords(const QList<ydChannelData *> &channels, const QList<recordInfo> &records)
{
    m_channels = channels;
    m_records = records;
    const QString progress = languageText(kEventTextDownloadProgress);
    m_progressTitle->setText(QStringLiteral("%1... %2/%3").arg(progress).arg(0).arg(records.size()));
    m_totalMb = 0;
    for (const recordInfo &r : m_records)
        m_totalMb += double(r.size) / 1048576.0;
    m_size->setText(totalText(m_totalMb));
}

void YdEventDownloadWidget::doComboBoxTextChanged() { m_folder->setToolTip(m_folder->currentText()); }

void YdEventDownloadWidget::btnDownLoadOk()
{
    const QString folder = m_folder->currentText();
    if (folder.isEmpty()) {
        YdPlaybackEnv::instance()->showMessage(languageText(kEventToastNoFolder), false);
        return;
    }
    m_targetDir = folder;
    setDownloadTargetDir(folder);
    for (int i = 0; i < 3; ++i)
        if (m_formats[i]->isChecked())
            m_format = i;
    EventRecordMap chosen;
    for (int i = 0; i < m_records.size() && i < m_channels.size(); ++i) {
        recordInfo copy = m_records.at(i);
        const QDate day = parseDate(copy.dateText, QStringLiteral("dd/MM/yyyy"));
        const QTime time = parseTime(copy.beginText, QStringLiteral("hh:mm:ss"));
        copy.targetPath = makeDownloadFileBase(QDateTime(day, time), localFileChannel(m_channels.at(i)),
                                               localfile::DownloadRecord, false) +
                          recordFileExtension(m_format);
        // A name the device layer would cut is refused, never shortened.
        if (!playbackdownloads::fileNameFits(copy.targetPath)) {
            YdPlaybackEnv::instance()->showMessage(languageText(kEventToastNameTooLong), false);
            return;
        }
        chosen.insert(m_channels.at(i), copy);
    }
    m_result = chosen;
    emit doneRequest(1, nullptr);
}
