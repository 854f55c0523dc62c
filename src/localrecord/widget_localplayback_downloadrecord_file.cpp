#include "widget_localplayback_downloadrecord_file.h"

#include "app_utils.h"
#include "date_text.h"
#include "language_text.h"
#include "localfilenames.h"
#include "model_msghelper.h"
#include "model_settings.h"
#include "outside_text.h"
#include "skin_paths.h"
#include "ydchanneldata.h"
#include "ydfiledialog.h"
#include "ydlocaldiskinfo.h"
#include "ydlocalrecordfileinfo.h"

#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QUuid>
#include <QVBoxLayout>

namespace {

LocalRecordExportIntake *lpx_g_intake = nullptr;

const QString lpx_kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
constexpr double lpx_kMiB = 1.0 / 1048576.0;

void lpx_toast(int text)
{
    if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(languageText(text), false, 0, false, 3000, true);
}

// The file's size in MiB; false when it cannot be opened for reading.
bool lpx_fileMiB(const QString &path, double *mib)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *mib = double(f.size()) * lpx_kMiB;
    return true;
}

} // namespace

LocalRecordExportIntake *LocalRecordExportIntake::instance() { return lpx_g_intake; }
void LocalRecordExportIntake::install(LocalRecordExportIntake *intake) { lpx_g_intake = intake; }

// ---- the table model ------------------------------------------------------------------------

YdLoDownloadFileModel::YdLoDownloadFileModel(QObject *parent) : YdTableModel(parent)
{
    for (int t : {ColumnNo, ColumnStart, ColumnEnd, ColumnSize, ColumnState, ColumnProgress})
        m_headers << languageText(t);
}

YdLoDownloadFileModel::~YdLoDownloadFileModel()
{
    // The marks belong to the table only while it lists the records.
    for (YdLocalRecordFileInfo *r : qAsConst(m_records)) {
        r->exportMark = 0;
        r->exportProgress = 0;
    }
}

void YdLoDownloadFileModel::setRecordFiles(const QList<YdLocalRecordFileInfo *> &records)
{
    beginResetModel();
    m_records = records;
    m_selected.clear();
    m_sizes.clear();
    for (YdLocalRecordFileInfo *r : qAsConst(m_records)) {
        r->exportMark = 0;
        r->exportProgress = 0;
        double mib = 0;
        m_sizes << (lpx_fileMiB(r->filePath, &mib) ? mib : -1.0);
    }
    endResetModel();
}

int YdLoDownloadFileModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_records.size(); }
int YdLoDownloadFileModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_headers.size(); }

QModelIndex YdLoDownloadFileModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= m_records.size() || column < 0 || column >= m_headers.size())
        return QModelIndex();
    return createIndex(row, column, m_records.at(row));
}

QVariant YdLoDownloadFileModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_records.size())
        return QVariant();
    const YdLocalRecordFileInfo *r = m_records.at(index.row());
    if (index.column() == 0 && role == SelectedRole)
        return m_selected.contains(index.row());
    if (role != Qt::DisplayRole)
        return QVariant();
    const bool saved = r->saveStartTime.isValid();
    switch (index.column()) {
    case 1: return formatDateTimeForLanguage(saved ? r->saveStartTime : r->startTime, lpx_kTimeFormat);
    case 2: return formatDateTimeForLanguage(saved ? r->saveTime : r->endTime, lpx_kTimeFormat);
    case 3: {
        const double mib = sizeOf(index.row());
        if (mib < 0)
            return 1;
        return QString::asprintf("%0.2fM", mib);
    }
    case 4: return languageText(r->exportMark == 1 ? WaitingText : NotDownloadedText);
    default: return QVariant();
    }
}

QVariant YdLoDownloadFileModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QVariant();
}

Qt::ItemFlags YdLoDownloadFileModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool YdLoDownloadFileModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != SelectedRole || index.row() >= m_records.size())
        return false;
    const int row = index.row();
    // A file that could not be read cannot be exported: it is not chosen.
    if (value.toInt() == 2 && sizeOf(row) < 0)
        return false;
    if (value.toInt() == 2) {
        if (m_selected.contains(row))
            return true;
        m_selected << row;
        m_records.at(row)->exportMark = 1;
    } else {
        m_selected.removeOne(row);
        m_records.at(row)->exportMark = 0;
    }
    beginResetModel();
    endResetModel();
    // "All" is every row that can be chosen.
    int choosable = 0;
    for (int r = 0; r < m_records.size(); ++r)
        choosable += sizeOf(r) >= 0 ? 1 : 0;
    emit checkStateToHeaderView(m_selected.isEmpty() ? 0 : m_selected.size() == choosable ? 2 : 1);
    return true;
}

void YdLoDownloadFileModel::headerViewStateToTable(int state)
{
    m_selected.clear();
    double total = state == 2 ? 0 : -1;
    for (int row = 0; row < m_records.size(); ++row) {
        YdLocalRecordFileInfo *r = m_records.at(row);
        // A file that could not be read is passed over, and the rest are
        // still chosen and counted.
        const bool chosen = state == 2 && sizeOf(row) >= 0;
        if (chosen)
            total += sizeOf(row);
        r->exportMark = chosen ? 1 : 0;
        if (chosen)
            m_selected << row;
    }
    emit updateSelectFileSizeReq(total > 0 ? total : 0);
    beginResetModel();
    endResetModel();
    if (state == 2 && m_selected.isEmpty())
        emit checkStateToHeaderView(0);
}

// ---- the delegate -------------------------------------------------------------------------------

QRect YdLoDownloadFileDelegate::checkRect(const QRect &cell)
{
    const QStyle *style = QApplication::style();
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight);
    return QRect(cell.left() + cell.width() / 4 - w / 2, cell.top() + (cell.height() - h) / 2, w, h);
}

void YdLoDownloadFileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    if (index.column() != 0)
        return;
    const QRect box = checkRect(option.rect);
    const bool selected = index.data(YdLoDownloadFileModel::SelectedRole).toBool();
    const QPixmap icon = skinIcon(selected ? QStringLiteral("playback/Checkbox_selected")
                                           : QStringLiteral("playback/Checkbox_unselected"))
                             .pixmap(14, 14);
    painter->drawPixmap(QRect(box.topLeft(), QSize(14, 14)), icon);
    painter->setPen(Qt::black);
    painter->drawText(QRect(box.right() + 1 + 5, box.top() - 2, 50, 20), Qt::AlignLeft | Qt::AlignVCenter,
                      QString::number(index.row() + 1));
}

bool YdLoDownloadFileDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                           const QModelIndex &index)
{
    if (index.column() == 0 && event->type() == QEvent::MouseButtonPress) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton && checkRect(option.rect).contains(me->pos())) {
            const bool selected = index.data(YdLoDownloadFileModel::SelectedRole).toBool();
            model->setData(index, selected ? 0 : 2, YdLoDownloadFileModel::SelectedRole);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ---- the dialog ------------------------------------------------------------------------------------

std::function<qint64(const QString &)> &widget_localplayback_downloadrecord_file::freeSpaceReader()
{
    static std::function<qint64(const QString &)> reader = [](const QString &folder) {
        quint64 free = 0;
        return YdLocalDiskInfo::instance()->readFreeSpaceMB(folder, &free) ? qint64(free) : qint64(-1);
    };
    return reader;
}

widget_localplayback_downloadrecord_file::widget_localplayback_downloadrecord_file(QWidget *parent)
    : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("widget_localplayback_downloadrecord_file"));
    setMinimumSize(760, 520);
    auto *v = new QVBoxLayout(this);
    auto *titleRow = new QHBoxLayout;
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("m_pLabTitle"));
    m_title->setMinimumWidth(125);
    titleRow->addStretch(1);
    titleRow->addWidget(m_title);
    titleRow->addStretch(1);
    v->addLayout(titleRow);

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("tableWiew"));
    m_table->verticalHeader()->setDefaultSectionSize(50);
    v->addWidget(m_table, 1);

    auto *gridRow = new QHBoxLayout;
    auto *grid = new QGridLayout;
    auto *select = new QLabel(languageText(SelectedSizeText), this);
    select->setObjectName(QStringLiteral("m_pLabSelect"));
    m_selectSize = new QLabel(QStringLiteral("0M"), this);
    m_selectSize->setObjectName(QStringLiteral("m_pLabSelectSize"));
    m_free = new QLabel(languageText(FreeText), this);
    m_free->setObjectName(QStringLiteral("m_pLabFree"));
    m_freeSize = new QLabel(this);
    m_freeSize->setObjectName(QStringLiteral("m_pLabFreeSize"));
    for (QLabel *l : {select, m_selectSize, m_free, m_freeSize})
        l->setMinimumSize(125, 23);
    grid->addWidget(select, 0, 0);
    grid->addWidget(m_selectSize, 0, 1);
    grid->addWidget(m_free, 1, 0);
    grid->addWidget(m_freeSize, 1, 1);
    auto *radios = new QHBoxLayout;
    m_rf = new QRadioButton(QStringLiteral("rf"), this);
    m_rf->setObjectName(QStringLiteral("m_rfradio"));
    m_avi = new QRadioButton(QStringLiteral("AVI"), this);
    m_avi->setObjectName(QStringLiteral("m_aviradio"));
    m_mp4 = new QRadioButton(QStringLiteral("Mp4"), this);
    m_mp4->setObjectName(QStringLiteral("m_mp4radio"));
    radios->addWidget(m_rf);
    radios->addWidget(m_avi);
    radios->addWidget(m_mp4);
    grid->addLayout(radios, 2, 0, 1, 2);
    gridRow->addLayout(grid);
    gridRow->addStretch(1);
    v->addLayout(gridRow);

    auto *dirRow = new QHBoxLayout;
    auto *dirLabel = new QLabel(languageText(DownloadToText), this);
    dirLabel->setObjectName(QStringLiteral("m_pLabDownload"));
    dirLabel->setMinimumWidth(125);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("m_pLineEditDownload"));
    m_dirButton = new QPushButton(QStringLiteral("..."), this);
    m_dirButton->setObjectName(QStringLiteral("m_pBtnDownloadDir"));
    m_dirButton->setFixedSize(75, 23);
    dirRow->addWidget(dirLabel);
    dirRow->addWidget(m_edit, 1);
    dirRow->addWidget(m_dirButton);
    v->addLayout(dirRow);
    auto *exportRow = new QHBoxLayout;
    m_download = new QPushButton(languageText(DownloadText), this);
    m_download->setObjectName(QStringLiteral("m_pBtnDownload"));
    exportRow->addStretch(1);
    exportRow->addWidget(m_download);
    v->addLayout(exportRow);

    // Format from the settings (0 own, 1 AVI, 2 MP4).
    m_rf->setChecked(true);
    Model_Settings *settings = Model_Settings::instance();
    const int kind = settings ? settingIntValue(settings->fileRecordType) : 0;
    if (kind == 1)
        m_avi->setChecked(true);
    else if (kind == 2)
        m_mp4->setChecked(true);

    m_model = new YdLoDownloadFileModel(this);
    m_delegate = new YdLoDownloadFileDelegate(this);
    m_download->setEnabled(true);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->horizontalHeader()->setFixedHeight(30);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->setShowGrid(true);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->setModel(m_model);
    m_table->setItemDelegate(m_delegate);
    const int widths[] = {80, 140, 140, 110, 110, 110};
    for (int c = 0; c < 6; ++c)
        m_table->setColumnWidth(c, widths[c]);
    m_table->horizontalHeader()->setStretchLastSection(true);

    m_header = new QCheckBox(m_table->horizontalHeader());
    m_header->setTristate(true);
    m_header->setCheckState(Qt::Unchecked);
    m_header->move(6, 6);
    m_header->setMinimumSize(20, 20);

    connect(m_header, &QCheckBox::clicked, this, &widget_localplayback_downloadrecord_file::headerCheckBoxRsp);
    connect(m_download, &QPushButton::clicked, this, &widget_localplayback_downloadrecord_file::downloadFile);
    connect(m_model, &YdLoDownloadFileModel::checkStateToHeaderView, this,
            &widget_localplayback_downloadrecord_file::tableItemChangedRsp);
    connect(this, &widget_localplayback_downloadrecord_file::headerViewStateChange, m_model,
            &YdLoDownloadFileModel::headerViewStateToTable);
    connect(m_model, &YdLoDownloadFileModel::updateSelectFileSizeReq, this,
            &widget_localplayback_downloadrecord_file::updateSelectFileSizeRes);
    connect(m_dirButton, &QPushButton::clicked, this, &widget_localplayback_downloadrecord_file::selectCustomDirectory);

    setDestinationFolder(settings ? settings->videoPath() : QString());
}

widget_localplayback_downloadrecord_file::~widget_localplayback_downloadrecord_file()
{
    delete m_model;
    m_model = nullptr;
    delete m_delegate;
    m_delegate = nullptr;
    // The folder named downloads only while this export was being chosen.
    setDownloadTargetDir(QString());
}

QRadioButton *widget_localplayback_downloadrecord_file::radio(Format f) const
{
    return f == AviFormat ? m_avi : f == Mp4Format ? m_mp4 : m_rf;
}

void widget_localplayback_downloadrecord_file::setChannelFiles(ydChannelData *channel,
                                                               const QList<YdLocalRecordFileInfo *> &files)
{
    m_channel = channel;
    m_files = files;
    m_model->setRecordFiles(files);
    setPlainLabelText(m_title, channel ? channel->name() : QString());
}

void widget_localplayback_downloadrecord_file::setDestinationFolder(const QString &folder)
{
    m_folder = folder;
    m_edit->setText(folder);
    updateFreeSpace();
}

QString widget_localplayback_downloadrecord_file::freeText(quint64 mib)
{
    // Gibibytes with two decimals: a whole-number form read 1001 MiB as "00G".
    if (mib > 1000)
        return QString::asprintf("%0.2fG", double(mib) / 1024.0);
    return QString::asprintf("%02dM", int(mib));
}

QString widget_localplayback_downloadrecord_file::selectedText(double mib)
{
    if (mib > 900)
        return QString::asprintf("%0.2fG", mib / 1024.0);
    return QString::asprintf("%0.2fM", mib);
}

void widget_localplayback_downloadrecord_file::updateFreeSpace()
{
    const qint64 read = m_folder.isEmpty() ? -1 : freeSpaceReader()(m_folder);
    m_freeKnown = read >= 0;
    m_freeMiB = m_freeKnown ? quint64(read) : 0;
    m_free->setVisible(m_freeKnown);
    m_freeSize->setVisible(m_freeKnown);
    if (m_freeKnown)
        m_freeSize->setText(freeText(m_freeMiB));
}

void widget_localplayback_downloadrecord_file::headerCheckBoxRsp()
{
    Qt::CheckState state = m_header->checkState();
    if (state == Qt::PartiallyChecked) {
        state = Qt::Checked;
        const bool blocked = m_header->blockSignals(true);
        m_header->setCheckState(state);
        m_header->blockSignals(blocked);
    }
    emit headerViewStateChange(int(state));
}

void widget_localplayback_downloadrecord_file::tableItemChangedRsp(int state)
{
    const bool blocked = m_header->blockSignals(true);
    m_header->setCheckState(state == 0 ? Qt::Unchecked : state == 2 ? Qt::Checked : Qt::PartiallyChecked);
    m_header->blockSignals(blocked);
    double total = 0;
    for (int row : m_model->selectedRows()) {
        if (row >= m_files.size())
            continue;
        const double mib = m_model->sizeOf(row);
        if (mib > 0)
            total += mib;
    }
    updateSelectFileSizeRes(total);
}

void widget_localplayback_downloadrecord_file::updateSelectFileSizeRes(double mib)
{
    m_selectedMiB = mib;
    m_selectSize->setText(selectedText(mib));
}

void widget_localplayback_downloadrecord_file::selectCustomDirectory()
{
    YdFileDialog dialog;
    dialog.fileMode = QFileDialog::Directory;
    dialog.directory = m_folder;
    dialog.exec();
    if (dialog.selectedFiles.isEmpty())
        return;
    setDestinationFolder(dialog.selectedFiles.first());
}

void widget_localplayback_downloadrecord_file::downloadFile()
{
    const QList<int> rows = m_model->selectedRows();
    if (rows.isEmpty()) {
        lpx_toast(NothingSelectedText);
        return;
    }
    // The folder is the one the edit shows, typed or chosen.
    const QString typed = QDir::fromNativeSeparators(m_edit->text().trimmed());
    if (typed != m_folder)
        setDestinationFolder(typed);
    if (m_folder.isEmpty() || !QFileInfo(m_folder).isDir()) {
        lpx_toast(NoFolderText);
        return;
    }
    // Free space that could not be read is no full disk: the operator is
    // told which it is.
    if (!m_freeKnown) {
        lpx_toast(FreeSpaceUnknownText);
        return;
    }
    if (!(double(m_freeMiB) > m_selectedMiB + 10)) {
        lpx_toast(NoFreeSpaceText);
        return;
    }
    // Downloads made meanwhile are named into the chosen folder.
    setDownloadTargetDir(m_folder);
    if (m_rf->isChecked())
        m_format = OwnFormat;
    else if (m_avi->isChecked())
        m_format = AviFormat;
    else if (m_mp4->isChecked())
        m_format = Mp4Format;
    const QString extension = m_format == AviFormat ? QStringLiteral(".avi")
                            : m_format == Mp4Format ? QStringLiteral(".mp4")
                                                    : recordFileExtension(0);
    destinationMap.clear();
    for (int row : rows) {
        if (row < 0 || row >= m_files.size())
            continue;
        YdLocalRecordFileInfo *record = m_files.at(row);
        const QString name = QUuid::createUuid().toString(QUuid::Id128) + extension;
        QString destination = QDir(m_folder).absoluteFilePath(name);
        if (QDir::separator() == QLatin1Char('\\'))
            destination.replace(QLatin1Char('/'), QLatin1Char('\\'));
        if (destination == record->filePath)
            continue;
        QFile::remove(destination);
        destinationMap.insert(destination, record);
        qInfo() << "str = " << name;
        qInfo() << "desfile111 = " << destination;
    }
    emit doneRequest(ResultType(1), nullptr);
}
