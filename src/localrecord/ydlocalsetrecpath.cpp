#include "ydlocalsetrecpath.h"

#include "language_text.h"
#include "localrecoperatmodel.h"
#include "model_msghelper.h"
#include "model_settings.h"
#include "services_env.h"
#include "ydcombobox.h"
#include "ydequipmentheadview.h"
#include "ydfiledialog.h"
#include "ydlocaldiskinfo.h"
#include "ydlocalrecdiskmodel.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QSettings>
#include <QSpacerItem>
#include <QTableView>
#include <QVBoxLayout>

namespace setrecpath_impl {

constexpr int kPathOverwriteText = 994, kPathSaveText = 221, kOtherDriveText = 191;
// The customer flag that offers the two-day overwrite period.
constexpr int kPathProfileTwoDays = 5;

ydLocalSetRecPath::FolderChooser &chooser()
{
    static ydLocalSetRecPath::FolderChooser c = [](QWidget *, const QString &start) {
        YdFileDialog dialog;
        dialog.useOption = true;
        dialog.option = QFileDialog::ShowDirsOnly;
        dialog.fileMode = QFileDialog::Directory;
        dialog.directory = start;
        dialog.exec();
        return dialog.selectedFile;
    };
    return c;
}

// The folder a chooser starts at: the row's folder, or the nearest folder
// above it that still exists (the disk's own root at most).
QString startFolder(const QString &path)
{
    QString p = QDir::cleanPath(path);
    while (!p.isEmpty() && !QFileInfo(p).isDir()) {
        const int cut = p.lastIndexOf(QLatin1Char('/'));
        if (cut <= 0)
            return QStringLiteral("/");
        p = p.left(cut);
    }
    return p.isEmpty() ? QStringLiteral("/") : p;
}

} // namespace setrecpath_impl
using namespace setrecpath_impl;

QList<LocalRecordOverwriteItem> localRecordOverwriteItems()
{
    QList<LocalRecordOverwriteItem> items = {{995, -1}, {2183, 0}, {996, 1},   {997, 3},   {998, 7},  {999, 14},
                                             {1000, 30}, {1001, 90}, {1002, 180}, {1003, 365}};
    if (yd::services::customerFlag(kPathProfileTwoDays))
        items.insert(3, {1259, 2});
    return items;
}

void ydLocalSetRecPath::setFolderChooser(FolderChooser c) { chooser() = std::move(c); }

ydLocalSetRecPath::ydLocalSetRecPath(QWidget *parent, ydLocalRecDiskModel *disks)
    : Widget_DialogBase(parent), m_disks(disks ? disks : ydLocalRecDiskModel::instance())
{
    setObjectName(QStringLiteral("ydLocalSetRecPath"));
    resize(1015, 300);
    setMinimumSize(1015, 300);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto *column = new QVBoxLayout;
    column->setObjectName(QStringLiteral("verticalLayout"));
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->addItem(new QSpacerItem(108, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *label = new QLabel(languageText(kPathOverwriteText), this);
    label->setObjectName(QStringLiteral("m_pLabOverWrite"));
    row->addWidget(label);
    m_overwrite = new YdXPComboBox(this);
    m_overwrite->setObjectName(QStringLiteral("m_pComOverWrite"));
    m_overwrite->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_overwrite->setMinimumSize(120, 35);
    row->addWidget(m_overwrite);
    m_save = new QPushButton(languageText(kPathSaveText), this);
    m_save->setObjectName(QStringLiteral("tablebtn"));
    m_save->setMinimumHeight(35);
    row->addWidget(m_save);
    column->addLayout(row);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("m_pTableDisk"));
    column->addWidget(m_table);
    grid->addLayout(column, 0, 0);

    for (const LocalRecordOverwriteItem &item : localRecordOverwriteItems())
        // texts: 995 996 997 998 999 1000-1003 1259 2183
        m_overwrite->addItem(languageText(item.text), item.data);
    Model_Settings *s = Model_Settings::instance();
    const int stored = s ? settingIntValue(s->localRecordOverwriteIndex) : 0;
    m_overwrite->setCurrentIndex(m_overwrite->findData(stored, Qt::UserRole, Qt::MatchExactly));

    m_table->verticalHeader()->hide();
    m_table->setMouseTracking(true);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(false);
    m_header = new YdEquipmentHeadView(0, Qt::Horizontal, this);
    m_header->setMouseTracking(true);
    m_header->setMinimumSectionSize(20);
    m_header->setStretchLastSection(true);
    m_table->setHorizontalHeader(m_header);
    m_table->setModel(m_disks);
    connect(m_header, &YdEquipmentHeadView::checkStateChange, m_disks, &ydLocalRecDiskModel::onCheckStateChange);
    connect(m_disks, &ydLocalRecDiskModel::checkStateToHeaderView, m_header,
            &YdEquipmentHeadView::onCheckStateChangeToTable);
    {
        QMutexLocker lock(&diskListMutex);
        for (const SavePathRow &r : qAsConst(m_disks->rows()))
            m_shownRows.append({r.path, r.checkState});
        m_disks->refreshView();
    }
    m_table->resizeColumnsToContents();
    m_delegate = new ydlocaldiskdelegate(m_table);
    m_table->setItemDelegate(m_delegate);

    connect(m_save, &QPushButton::clicked, this, &ydLocalSetRecPath::SaveDiskChange);
    connect(m_delegate, &ydlocaldiskdelegate::ModifyPath, this, &ydLocalSetRecPath::ModifyVideoPath);
    connect(m_delegate, &ydlocaldiskdelegate::ChangePath, this, &ydLocalSetRecPath::ModifyVideoPath);
}

ydLocalSetRecPath::~ydLocalSetRecPath()
{
    if (m_saved)
        return;
    QMutexLocker lock(&diskListMutex);
    QList<SavePathRow> &rows = m_disks->rows();
    // Rows rebuilt meanwhile came from the records again: nothing to undo.
    if (rows.size() != m_shownRows.size())
        return;
    for (int i = 0; i < rows.size(); ++i) {
        rows[i].path = m_shownRows.at(i).first;
        rows[i].checkState = m_shownRows.at(i).second;
    }
    m_disks->refreshView();
}

void ydLocalSetRecPath::ModifyVideoPath(int Row)
{
    QString folder;
    bool custom = false;
    {
        QMutexLocker lock(&diskListMutex);
        if (Row < 0 || Row >= m_disks->rows().size())
            return;
        folder = m_disks->rows().at(Row).path;
        custom = m_disks->rows().at(Row).custom;
    }
    const QString chosen = chooser() ? chooser()(this, startFolder(folder)) : QString();
    if (chosen.isEmpty())
        return;
    // A disk's folder stays on that disk's filesystem.
    if (!custom && !localdisk::sameDrive(chosen, folder)) {
        if (Model_MsgHelper *m = Model_MsgHelper::instance())
            m->showMessage(languageText(kOtherDriveText), false, 0, false, 3000);
        return;
    }
    QMutexLocker lock(&diskListMutex);
    if (Row < m_disks->rows().size())
        m_disks->rows()[Row].path = chosen;
    m_disks->refreshView();
}

void ydLocalSetRecPath::SaveDiskChange()
{
    QMutexLocker lock(&diskListMutex);
    Model_Settings *s = Model_Settings::instance();
    // A stored value that no row offers (another build's choice) shows no
    // row; it stays as stored until the operator picks one.
    if (s && Model_Settings::qsettings() && m_overwrite->currentIndex() >= 0)
        Model_Settings::qsettings()->setValue(s->localRecordOverwriteIndex.key, m_overwrite->currentData().toInt());
    m_saved = m_disks->applyRows();
    emit doneRequest(1, nullptr);
}

void ydLocalSetRecPath::resizeEvent(QResizeEvent *event)
{
    Widget_DialogBase::resizeEvent(event);
    const int n = m_header->count();
    const int w = m_table->width();
    const int widths[] = {20, 40, 150, 150};
    for (int c = 0; c < n; ++c)
        m_table->setColumnWidth(c, c < 4 ? widths[c] : (n > 3 ? (w - 360) / (n - 3) : 0));
}
