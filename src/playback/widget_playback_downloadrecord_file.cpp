#include "widget_playback_downloadrecord_file.h"

#include "app_utils.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "localfilechannel.h"
#include "model_settings.h"
#include "outside_text.h"
#include "playbackcontrolsenv.h"
#include "playbackdownloadevents.h"
#include "playbackenv.h"
#include "settingreaders.h"
#include "ydchanneldata.h"
#include "ydfiledialog.h"
#include "ydlocaldiskinfo.h"
#include "ydpbdownloadfilemodel.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QTableView>

namespace {

constexpr int kFileTextSelected = 771, kFileTextSelectedAlt = 772;
constexpr int kFileTextFree = 899, kFileTextAvailable = 2770;
constexpr int kFileTextDownloadTo = 2687;
constexpr int kFileTextDownload = 73;
constexpr int kFileTextStop = 266;
constexpr int kFileToastNoneTicked = 905;
constexpr int kFileToastNoFolder = 1058;
constexpr int kFileToastNoSpace = 1059;
constexpr int kFileToastOffline = 1720;
constexpr int kFileToastNameTooLong = 2521;


} // namespace

Widget_Playback_DownloadRecord_File::Widget_Playback_DownloadRecord_File(QWidget *parent) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("Widget_Playback_DownloadRecord_File"));
    resize(650, 498);
    setMinimumSize(645, 630);
    const PlaybackControlFlags &flags = playbackControlFlags();

    auto *outer = new QGridLayout(this);
    auto *titleRow = new QHBoxLayout;
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("m_pLabTitle"));
    m_title->setMinimumSize(125, 23);
    titleRow->addStretch();
    titleRow->addWidget(m_title);
    titleRow->addStretch();
    outer->addLayout(titleRow, 0, 0);

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("tableWiew"));
    outer->addWidget(m_table, 1, 0);

    auto *grid = new QGridLayout;
    auto *sizes = new QGridLayout;
    m_selectCaption = new QLabel(languageText(flags.altDownloadTexts ? kFileTextSelectedAlt : kFileTextSelected), this);
    m_selectCaption->setObjectName(QStringLiteral("m_pLabSelect"));
    m_selectCaption->setMinimumSize(125, 23);
    m_selectSize = new QLabel(QStringLiteral("0M"), this);
    m_selectSize->setObjectName(QStringLiteral("m_pLabSelectSize"));
    m_selectSize->setMinimumSize(75, 23);
    m_freeCaption = new QLabel(languageText(flags.altDownloadTexts ? kFileTextAvailable : kFileTextFree), this);
    m_freeCaption->setObjectName(QStringLiteral("m_pLabFree"));
    m_freeCaption->setMinimumSize(125, 23);
    m_freeSize = new QLabel(this);
    m_freeSize->setObjectName(QStringLiteral("m_pLabFreeSize"));
    m_freeSize->setMinimumSize(125, 23);
    sizes->addWidget(m_selectCaption, 0, 0);
    sizes->addWidget(m_selectSize, 0, 1);
    sizes->addWidget(m_freeCaption, 0, 2);
    sizes->addWidget(m_freeSize, 0, 3);
    sizes->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 4);
    grid->addLayout(sizes, 0, 0, 1, 2);

    auto *formats = new QHBoxLayout;
    const char *formatNames[3] = {"m_Rfradio", "m_Aviradio", "m_Mp4radio"};
    const char *formatTexts[3] = {"rf", "AVI", "Mp4"};
    for (int i = 0; i < 3; ++i) {
        m_formats[i] = new QRadioButton(QLatin1String(formatTexts[i]), this);
        m_formats[i]->setObjectName(QLatin1String(formatNames[i]));
        formats->addWidget(m_formats[i]);
    }
    formats->addStretch();
    if (flags.privateFormatHidden)
        m_formats[0]->hide();
    grid->addLayout(formats, 1, 0, 1, 2);

    auto *folderRow = new QHBoxLayout;
    auto *folderCaption = new QLabel(languageText(kFileTextDownloadTo), this);
    folderCaption->setObjectName(QStringLiteral("m_pLabDownload"));
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("m_pLineEditDownload"));
    m_folder->setMinimumSize(125, 23);
    m_folder->setReadOnly(true);
    m_folderButton = new QPushButton(QStringLiteral("..."), this);
    m_folderButton->setObjectName(QStringLiteral("tablebtn"));
    m_folderButton->setMinimumSize(75, 25);
    folderRow->addWidget(folderCaption);
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_folderButton);
    grid->addLayout(folderRow, 2, 0, 1, 2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_download = new QPushButton(languageText(kFileTextDownload), this);
    m_download->setObjectName(QStringLiteral("tablebtn"));
    m_download->setMinimumSize(75, 25);
    m_stop = new QPushButton(languageText(kFileTextStop), this);
    m_stop->setObjectName(QStringLiteral("tablebtn"));
    m_stop->setMinimumSize(75, 25);
    m_stop->hide();
    m_stop->setEnabled(false);
    for (QPushButton *b : {m_download, m_stop, m_folderButton})
        b->setAttribute(Qt::WA_LayoutUsesWidgetRect);
    buttons->addWidget(m_download);
    buttons->addWidget(m_stop);
    grid->addLayout(buttons, 3, 0, 1, 2);
    outer->addLayout(grid, 2, 0);

    m_model = new YdPBDownloadFileModel(this);
    m_delegate = new YdPBDownloadFileDelegate(this);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->horizontalHeader()->setFixedHeight(30);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(50);
    m_table->setShowGrid(true);
    m_table->setModel(m_model);
    m_table->setItemDelegate(m_delegate);
    const int widths[6] = {80, 140, 140, 110, 110, 110};
    for (int c = 0; c < 6; ++c)
        m_table->setColumnWidth(c, widths[c]);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    QWidget *headerViewport = m_table->horizontalHeader()->viewport();
    m_headerBox = new QCheckBox(headerViewport);
    m_headerBox->setTristate(true);
    m_headerBox->setCheckState(Qt::Unchecked);
    m_headerBox->setMinimumSize(20, 20);
    m_headerBox->move(6, 6);

    const int format = playbackdownloads::savedRecordFormat();
    if (format >= 0 && format <= 2)
        m_formats[format]->setChecked(true);

    connect(m_headerBox, &QCheckBox::clicked, this, &Widget_Playback_DownloadRecord_File::headerCheckBoxRsp);
    connect(m_download, &QPushButton::clicked, this, &Widget_Playback_DownloadRecord_File::downloadFile);
    connect(m_model, &YdPBDownloadFileModel::checkStateToHeaderView, this,
            &Widget_Playback_DownloadRecord_File::tableItemChangedRsp);
    connect(this, &Widget_Playback_DownloadRecord_File::headerViewStateChange, m_model,
            &YdPBDownloadFileModel::headerViewStateToTable);
    connect(m_model, &YdPBDownloadFileModel::updateSelectFileSizeReq, this,
            &Widget_Playback_DownloadRecord_File::updateSelectFileSizeRes);
    connect(m_folderButton, &QPushButton::clicked, this, &Widget_Playback_DownloadRecord_File::selectCustomDirectory);

    setTargetDir(playbackdownloads::videoFolder());
}

Widget_Playback_DownloadRecord_File::~Widget_Playback_DownloadRecord_File() { setDownloadTargetDir(QString()); }

void Widget_Playback_DownloadRecord_File::setDownloadSource(ydChannelData *channel,
                                                            const QList<recfile_info_t> &records, session_id sessid)
{
    m_channel = channel;
    m_sessid = sessid;
    if (DeviceIteminfo *device = channel ? YdPlaybackEnv::instance()->deviceOfChannel(channel) : nullptr) {
        m_device = device;
        connect(device, &DeviceIteminfo::DevLogout, this, &Widget_Playback_DownloadRecord_File::onDevLogout,
                Qt::UniqueConnection);
    }
    m_model->setRecords(records);
    setPlainLabelText(m_title, channel ? channel->name() : QString());
}

void Widget_Playback_DownloadRecord_File::onDevLogout(qulonglong, int reason)
{
    if (reason != -1)
        return;
    m_device = nullptr;
    refreshFreeSpace();
    toast(kFileToastOffline);
}

void Widget_Playback_DownloadRecord_File::toast(int textId)
{
    YdPlaybackEnv::instance()->showMessage(languageText(textId), false);
}

QString Widget_Playback_DownloadRecord_File::selectedSizeText(double mb)
{
    return mb > 900 ? QString::asprintf("%0.2fG", mb / 1024.0) : QString::asprintf("%0.2fM", mb);
}

QString Widget_Playback_DownloadRecord_File::freeSpaceText(quint64 mb)
{
    return mb <= 1000 ? QString::asprintf("%02dM", int(mb)) : QString::asprintf("%02dG", int(mb / 1024));
}

void Widget_Playback_DownloadRecord_File::setTargetDir(const QString &dir)
{
    m_targetDir = dir;
    m_folder->setText(dir);
    refreshFreeSpace();
}

void Widget_Playback_DownloadRecord_File::refreshFreeSpace()
{
    m_freeSpaceMb = m_targetDir.isEmpty() ? 0 : YdLocalDiskInfo::instance()->getFreeSpaceMB(m_targetDir);
    const bool known = m_freeSpaceMb != 0;
    m_freeCaption->setVisible(known);
    m_freeSize->setVisible(known);
    if (known)
        m_freeSize->setText(freeSpaceText(m_freeSpaceMb));
}

void Widget_Playback_DownloadRecord_File::headerCheckBoxRsp()
{
    Qt::CheckState state = m_headerBox->checkState();
    if (state == Qt::PartiallyChecked) {
        state = Qt::Checked;
        m_headerBox->setCheckState(Qt::Checked);
    }
    emit headerViewStateChange(state == Qt::Checked ? 2 : 0);
}

void Widget_Playback_DownloadRecord_File::tableItemChangedRsp(int state)
{
    const bool blocked = m_headerBox->blockSignals(true);
    m_headerBox->setCheckState(state == 0 ? Qt::Unchecked : state == 2 ? Qt::Checked : Qt::PartiallyChecked);
    m_headerBox->blockSignals(blocked);
    updateSelectFileSizeRes(m_model->checkedMiB());
}

void Widget_Playback_DownloadRecord_File::updateSelectFileSizeRes(double mb)
{
    m_selectedMb = mb;
    m_selectSize->setText(selectedSizeText(mb));
}

void Widget_Playback_DownloadRecord_File::selectCustomDirectory()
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

void Widget_Playback_DownloadRecord_File::downloadFile()
{
    const QList<int> rows = m_model->checkedRows();
    if (rows.isEmpty())
        return toast(kFileToastNoneTicked);
    if (!QFileInfo(m_targetDir).isDir())
        return toast(kFileToastNoFolder);
    if (!(m_selectedMb + 10 < double(m_freeSpaceMb)))
        return toast(kFileToastNoSpace);
    setDownloadTargetDir(m_targetDir);
    for (int i = 0; i < 3; ++i)
        if (m_formats[i]->isChecked())
            m_format = i;
    RecordFileMap chosen;
    const LocalFileChannel channel = localFileChannel(m_channel);
    for (int row : rows) {
        const recfile_info_t &r = m_model->records().at(row);
        const QDateTime begin = r.rsp.start();
        if (!begin.isValid())
            continue;
        const QString path = makeDownloadFileBase(begin, channel, localfile::DownloadRecord, false) +
                             recordFileExtension(m_format);
        // A name the device layer would cut is refused, never shortened.
        if (!playbackdownloads::fileNameFits(path))
            return toast(kFileToastNameTooLong);
        chosen.insert(path, r);
    }
    m_result = chosen;
    emit doneRequest(1, nullptr);
}
