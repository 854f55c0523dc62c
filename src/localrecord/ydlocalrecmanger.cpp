/*
 * Wires two table models to their views, headers and buttons, and puts the result in a tabbed
 * page. Header ticks go to the models and come back from them; start and stop go by the record
 * header's check state, and a start first asks the disk job for the current path. Disk edits enter
 * the disk model under diskListMutex, while the overwrite period goes straight to the settings.
 * The tabbed page turns one hot key into alternating starts and stops of the enrolled channels.
 */
#include "ydlocalrecmanger.h"

#include "language_text.h"
#include "localrecordhooks.h"
#include "localrecoperatmodel.h"
#include "model_msghelper.h"
#include "model_settings.h"
#include "widgets_env.h"
#include "ydcombobox.h"
#include "ydequipmentheadview.h"
#include "ydlocaldiskmng.h"
#include "ydlocalrecdiskmodel.h"
#include "ydlocalsetrecpath.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QSettings>
#include <QSpacerItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace recmanger_impl {

constexpr int kRecordingInfoText = 2018, kOverwriteText = 994, kSaveText = 221;
// The start and stop entries read as every recording's start and stop.
constexpr int kStartText = kStartRecordingText, kStopText = kStopRecordingText;
// The first text answers a start with no current disk, the second a start or stop with nothing
// ticked, and the third the hot key when no channel is enrolled.
constexpr int kNoDiskText = 1021, kNothingTickedText = 2237, kCannotStartText = 1361;
constexpr int kLocalRecordingTabText = 840, kScheduleTabText = 1040;

void recManagerToast(int text)
{
    if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(languageText(text), false, 0, false, 3000);
}

// Without a settings object the period reads as 0, which is then looked up among the offered
// choices like a stored value.
int storedOverwrite()
{
    Model_Settings *s = Model_Settings::instance();
    return s ? settingIntValue(s->localRecordOverwriteIndex) : 0;
}

} // namespace recmanger_impl
using namespace recmanger_impl;

// The models and the disk job are used, not owned: a view does not take over its model, so objects
// passed in must outlive the page. The body first fills the controls, then connects, then
// refreshes, so that filling them triggers no slot and the refresh finds its connections in place.
ydLocalRecManger::ydLocalRecManger(QWidget *parent, LocalRecOperatModel *records, ydLocalRecDiskModel *disks,
                                   ydLocalDiskMng *diskJob)
    : QWidget(parent),
      m_records(records ? records : LocalRecOperatModel::instance()),
      m_disks(disks ? disks : ydLocalRecDiskModel::instance()),
      m_diskJob(diskJob ? diskJob : ydLocalDiskMng::instance())
{
    setObjectName(QStringLiteral("ydLocalRecManger"));
    resize(666, 453);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(2);
    layout->setContentsMargins(2, 2, 2, 2);

    auto *top = new QHBoxLayout;
    top->setObjectName(QStringLiteral("horizontalLayout"));
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("m_Labinfo"));
    // Shown only with its text, while channels record.
    m_info->hide();
    top->addWidget(m_info);
    top->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *overwriteLabel = new QLabel(languageText(kOverwriteText), this);
    overwriteLabel->setObjectName(QStringLiteral("m_pLabOverWrite"));
    top->addWidget(overwriteLabel);
    m_overwrite = new YdXPComboBox(this);
    m_overwrite->setObjectName(QStringLiteral("m_pComOverWrite"));
    m_overwrite->setMinimumSize(120, 35);
    top->addWidget(m_overwrite);
    m_save = new QPushButton(languageText(kSaveText), this);
    m_save->setObjectName(QStringLiteral("tablebtn"));
    m_save->setMinimumSize(80, 35);
    m_save->hide();
    top->addWidget(m_save);
    layout->addLayout(top);

    m_diskTable = new QTableView(this);
    m_diskTable->setObjectName(QStringLiteral("m_pTableDisk"));
    layout->addWidget(m_diskTable);
    m_recordTable = new QTableView(this);
    m_recordTable->setObjectName(QStringLiteral("m_pTableRecord"));
    layout->addWidget(m_recordTable);

    auto *bottom = new QHBoxLayout;
    bottom->setObjectName(QStringLiteral("horizontalLayout_2"));
    bottom->setSpacing(20);
    bottom->addItem(new QSpacerItem(448, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // texts: 260
    m_start = new QPushButton(languageText(kStartText), this);
    m_start->setObjectName(QStringLiteral("tablebtn"));
    m_start->setMinimumSize(90, 35);
    // texts: 3503
    m_stop = new QPushButton(languageText(kStopText), this);
    m_stop->setObjectName(QStringLiteral("tablebtn"));
    m_stop->setMinimumHeight(35);
    bottom->addWidget(m_start);
    bottom->addWidget(m_stop);
    layout->addLayout(bottom);

    for (const LocalRecordOverwriteItem &item : localRecordOverwriteItems())
        // texts: 995 996 997 998 999 1000-1003 1259 2183
        m_overwrite->addItem(languageText(item.text), item.data);
    // Selected before the choice is connected: opening the page writes nothing.
    m_overwrite->setCurrentIndex(m_overwrite->findData(storedOverwrite(), Qt::UserRole, Qt::MatchExactly));

    m_recordHeader = new YdEquipmentHeadView(0, Qt::Horizontal, m_recordTable);
    m_diskHeader = new YdEquipmentHeadView(0, Qt::Horizontal, m_diskTable);
    setupTable(m_recordTable, m_recordHeader);
    setupTable(m_diskTable, m_diskHeader);
    m_recordTable->setModel(m_records);
    // A view does not own its item delegate, so the table is made the parent and deletes it. The
    // disk delegate is also kept in a member because its ModifyPath signal is connected below.
    m_recordTable->setItemDelegate(new LocalRecDelegate(m_recordTable));
    m_diskTable->setModel(m_disks);
    m_diskDelegate = new ydlocaldiskdelegate(m_diskTable);

    connect(m_recordHeader, &YdEquipmentHeadView::checkStateChange, m_records,
            &LocalRecOperatModel::onCheckStateChange);
    connect(m_records, &LocalRecOperatModel::checkStateToHeaderView, m_recordHeader,
            &YdEquipmentHeadView::onCheckStateChangeToTable);
    connect(m_save, &QPushButton::clicked, this, &ydLocalRecManger::SaveDiskChange);
    connect(m_diskDelegate, &ydlocaldiskdelegate::ModifyPath, this, &ydLocalRecManger::ModifyVideoPath);
    connect(m_start, &QPushButton::clicked, this, &ydLocalRecManger::OnStartCheckedRecord);
    connect(m_stop, &QPushButton::clicked, this, &ydLocalRecManger::OnStopCheckedRecord);
    // OnStopCheckedRecord disables both buttons, and this is where they come back: they stay
    // disabled until the model reports that the stop is complete.
    connect(m_records, &LocalRecOperatModel::StopRecordComplete, this, [this] {
        m_start->setEnabled(true);
        m_stop->setEnabled(true);
    });
    connect(m_diskHeader, &YdEquipmentHeadView::checkStateChange, m_disks, &ydLocalRecDiskModel::onCheckStateChange);
    connect(m_disks, &ydLocalRecDiskModel::checkStateToHeaderView, m_diskHeader,
            &YdEquipmentHeadView::onCheckStateChangeToTable);
    connect(m_disks, &ydLocalRecDiskModel::SendRecordStatus, this, &ydLocalRecManger::SetViewStatus);
    connect(m_overwrite, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int) { writeOverwriteChoice(); });
    connect(m_disks, &ydLocalRecDiskModel::CheckPathModify, this, &ydLocalRecManger::SaveDiskChange);
    {
        QMutexLocker lock(&diskListMutex);
        m_disks->refreshView();
    }
    m_diskTable->setItemDelegate(m_diskDelegate);
    m_diskTable->resizeColumnsToContents();
    m_recordTable->resizeColumnsToContents();
    m_records->updateHeaderCheckState();
}

void ydLocalRecManger::setupTable(QTableView *table, YdEquipmentHeadView *header)
{
    table->verticalHeader()->hide();
    // Mouse moves now arrive with no button pressed; without this, nothing in the table could
    // react to hovering.
    table->setMouseTracking(true);
    table->setFocusPolicy(Qt::NoFocus);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setAlternatingRowColors(true);
    table->setShowGrid(false);
    table->setHorizontalHeader(header);
    header->setMouseTracking(true);
    header->setMinimumSectionSize(20);
    // Sized to contents once; the widths of resizeEvent take over from there.
    header->setStretchLastSection(true);
}

// Stores the number kept as the item's data, not its position in the box, so the choices can be
// reordered without changing the meaning of a saved value.
void ydLocalRecManger::writeOverwriteChoice()
{
    Model_Settings *s = Model_Settings::instance();
    QSettings *store = Model_Settings::qsettings();
    // A stored value that matches no offered item makes findData return -1, which leaves the box
    // without a selection. Nothing is written then, so that value survives until the operator
    // picks another.
    if (!s || !store || m_overwrite->currentIndex() < 0)
        return;
    store->setValue(s->localRecordOverwriteIndex.key, m_overwrite->currentData().toInt());
}

// Also the slot for the model's CheckPathModify, so a changed path stores the overwrite period
// along with the disk choices. The lock is needed because the disk job works on the same records.
void ydLocalRecManger::SaveDiskChange()
{
    QMutexLocker lock(&diskListMutex);
    writeOverwriteChoice();
    m_disks->SaveDiskChangeState();
}

bool ydLocalRecManger::OnStartCheckedRecord()
{
    // The path is copied under the lock, and the lock is released before any toast or start, so
    // the disk job does not wait for either. The disk is checked before the ticks: when both are
    // missing, the operator sees the message about the disk.
    QString path;
    {
        QMutexLocker lock(&diskListMutex);
        path = m_diskJob->currentRecordPath();
    }
    if (path.isEmpty()) {
        recManagerToast(kNoDiskText);
        return false;
    }
    if (m_recordHeader->checkState() == 0) {
        recManagerToast(kNothingTickedText);
        return false;
    }
    m_records->startCheckedChannels(path);
    return true;
}

void ydLocalRecManger::OnStopCheckedRecord()
{
    if (m_recordHeader->checkState() == 0) {
        recManagerToast(kNothingTickedText);
        return;
    }
    // The buttons are disabled before the stop is requested. If the model reports completion
    // during the call itself, the slot enables them again; in the reverse order they would end up
    // disabled for good.
    m_start->setEnabled(false);
    m_stop->setEnabled(false);
    m_records->stopCheckedChannels(false);
}

// While channels record, the disk table and the overwrite choice are locked. The channel table and
// its buttons stay enabled, so that recording can still be stopped.
void ydLocalRecManger::SetViewStatus(bool disable)
{
    m_info->setText(disable ? languageText(kRecordingInfoText) : QString());
    m_info->setVisible(disable);
    m_diskTable->setEnabled(!disable);
    m_overwrite->setEnabled(!disable);
}

bool ydLocalRecManger::recordAll(bool start)
{
    // Both steps are needed: the first ticks the rows, the second sets the header, whose state the
    // start and stop read. With a header still at 0 they would refuse. The ticks remain even when
    // the start is then refused.
    m_records->onCheckStateChange(2);
    emit m_records->checkStateToHeaderView(2);
    if (start)
        return OnStartCheckedRecord();
    OnStopCheckedRecord();
    return true;
}

bool ydLocalRecManger::hasRecordChannels() const { return m_records->rowCount() > 0; }

void ydLocalRecManger::ModifyVideoPath(int Row)
{
    // The dialog edits a copy: the table row takes it only when the disk
    // list accepts it, so a reserve refused while channels record never
    // shows in the table (nor reaches the saved list at a later apply).
    SavePathRow edited, before;
    {
        // The lock is taken twice, before and after the dialog, and not held while it is open,
        // because the operator may take any time and the disk job needs the records meanwhile.
        // That is why the row number and path are checked again afterwards.
        QMutexLocker lock(&diskListMutex);
        if (Row < 0 || Row >= m_disks->rows().size())
            return;
        edited = before = m_disks->rows().at(Row);
    }
    LocalRecordDiskRowEditor &editor = localRecordDiskRowEditor();
    // With no editor installed, or with any answer but 1, the row and the settings stay untouched.
    if (!editor || editor(&edited, m_disks, this) != 1)
        return;
    QMutexLocker lock(&diskListMutex);
    QList<SavePathRow> &rows = m_disks->rows();
    if (Row >= rows.size() || rows.at(Row).path != before.path)
        return;   // the list was rebuilt while the dialog was open
    // Only the path and the reserve are taken from the edited copy. Sizes, ticks and flags keep
    // what the row holds now, since they may have changed while the dialog was open.
    SavePathRow &row = rows[Row];
    row.path = edited.path;
    row.reservedSize = edited.reservedSize;
    row.retainSize = edited.retainSize;
    writeOverwriteChoice();
    // A refusal puts the three old values back and redraws the table. The overwrite period written
    // just above stays stored in either case.
    if (!m_disks->applyRows()) {
        row.path = before.path;
        row.reservedSize = before.reservedSize;
        row.retainSize = before.retainSize;
        m_disks->refreshView();
    }
}

void ydLocalRecManger::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (QTableView *table : {m_diskTable, m_recordTable}) {
        const int n = table->model() ? table->model()->columnCount() : 0;
        const int w = table->width();
        // The four fixed widths add up to the 360 subtracted below. With 8 columns and a width of
        // 1000, each of columns 4 to 7 is set to (1000 - 360) / 5 = 128, and the stretched last
        // section takes the space left over. A table without a model has no columns to set.
        const int widths[] = {20, 40, 150, 150};
        for (int c = 0; c < n; ++c)
            table->setColumnWidth(c, c < 4 ? widths[c] : (n > 3 ? (w - 360) / (n - 3) : 0));
    }
}

// ------------------------------------------------------------------- page

ydLocalRecordSchedule::ydLocalRecordSchedule(QWidget *parent, ydLocalRecManger *manager, QWidget *schedulePage)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ydLocalRecordSchedule"));
    resize(1045, 697);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(2);
    layout->setContentsMargins(2, 2, 2, 2);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(m_tabs);

    const ThemeFlags theme = wTheme();
    LocalRecordLooks looks = LocalRecordLooks::get();
    // Either source can turn the dark look on. They are combined before the style sheet is built,
    // because the white label text depends on the result.
    looks.darkTheme = looks.darkTheme || theme.darkTheme;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, looks.pageBackground());
    setPalette(pal);
    // A child widget paints its palette's window colour only when this is set.
    setAutoFillBackground(true);

    // A manager passed in is taken over: it becomes a child of this page and is deleted with it.
    m_manager = manager ? manager : new ydLocalRecManger(this);
    m_manager->setParent(this);
    QString sheet = QStringLiteral("QTabBar::tab{min-width:200}");
    if (looks.darkTheme)
        sheet += QStringLiteral("QLabel{color:#ffffff;}");
    m_tabs->setStyleSheet(sheet);
    m_tabs->addTab(m_manager, languageText(kLocalRecordingTabText));
    // With no schedule page given, the recording tab is the only one.
    if (schedulePage) {
        schedulePage->setParent(this);
        m_tabs->addTab(schedulePage, languageText(kScheduleTabText));
    }
    m_tabs->tabBar()->setObjectName(QStringLiteral("tabbar"));
}

// m_recordAll remembers what this key did last, not whether channels are recording: the start and
// stop buttons do not change it. From false, a successful recordAll(true) sets it; the next press
// calls recordAll(false), which returns true in every case, and clears it.
void ydLocalRecordSchedule::toggleRecordAll()
{
    if (!m_manager->hasRecordChannels()) {
        recManagerToast(kCannotStartText);
        return;
    }
    // A refused start leaves the key's state as it was: the next press
    // starts again rather than stopping what never began.
    if (m_manager->recordAll(!m_recordAll))
        m_recordAll = !m_recordAll;
}
