/*
 * Edits one recording-path row, its folder and its reserved size, in a small dialog. The fields
 * start as copies of the row, browsing changes only the path field, and onSave() checks the input
 * before writing it back to the row. The dialog reports its end through doneRequest, with 1 after
 * a save and -1 after a cancel. A custom row has only a path to edit, while a disk row is also
 * held to its own drive and to a size range.
 */
#include "ydmodifylocalrecconfigwidget.h"

#include "configenv.h"
#include "language_text.h"
#include "localrecordhooks.h"
#include "ydlocaldiskinfo.h"
#include "ydlocalrecdiskmodel.h"
#include "model_msghelper.h"
#include "skin_paths.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
// The system drive keeps at least this much free (GiB).
constexpr double kSystemDriveMinGiB = 3;
constexpr int kBadSizeText = 2017, kOtherDriveText = 191;

void failRecordEdit(int text)
{
    if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(languageText(text), false, 0, false, 3000, true);
}
} // namespace

// The row is borrowed, not copied: browsing and saving use it later, so it must outlive the
// dialog.
ydModifyLocalRecConfigWidget::ydModifyLocalRecConfigWidget(SavePathRow *entry, QWidget *parent)
    : Widget_DialogBase(parent), m_entry(entry)
{
    setMinimumSize(400, 300);
    m_pathEdit = new QLineEdit(entry->path, this);
    // Read-only, so that a new path can come only from onBrowsePath() and its drive check.
    m_pathEdit->setReadOnly(true);
    m_pathEdit->setMinimumHeight(35);
    m_sizeEdit = new QLineEdit(entry->retainSize, this);
    m_sizeEdit->setMinimumHeight(35);
    m_sizeLabel = new QLabel(languageText(1014), this);
    m_pathLabel = new QLabel(languageText(1010), this);
    m_browse = new QToolButton(this);
    m_browse->setObjectName(QStringLiteral("emapButton"));
    m_browse->setIcon(QIcon(imagePath(QStringLiteral("emap/folderEmap"), true)));
    m_browse->setMinimumHeight(35);
    m_save = new QPushButton(languageText(221), this);
    m_cancel = new QPushButton(languageText(28), this);
    for (QPushButton *b : {m_save, m_cancel}) {
        b->setObjectName(QStringLiteral("tablebtn"));
        b->setMinimumSize(80, 35);
    }
    auto *column = new QVBoxLayout(this);
    column->setSpacing(30);
    column->addStretch();
    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(m_sizeLabel);
    sizeRow->addWidget(m_sizeEdit);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(m_pathLabel);
    pathRow->addWidget(m_pathEdit);
    pathRow->addWidget(m_browse);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    column->addLayout(sizeRow);
    column->addLayout(pathRow);
    column->addLayout(buttons);
    column->addStretch();
    // onSave() ignores the size of a custom row, so the field is not offered.
    if (entry->custom) {
        m_sizeLabel->hide();
        m_sizeEdit->hide();
    }
    // The disk job reports the recorder's state every 3 s; until its first
    // report the recorder itself says whether Save may change the disk.
    setdisenable(LocalRecordHooks::get().recording());
    connect(m_browse, &QToolButton::clicked, this, &ydModifyLocalRecConfigWidget::onBrowsePath);
    connect(m_save, &QPushButton::clicked, this, &ydModifyLocalRecConfigWidget::onSave);
    // Nothing has been written to the row before a save, so cancelling has nothing to undo.
    connect(m_cancel, &QPushButton::clicked, this, [this] { emit doneRequest(-1, nullptr); });
}

// True disables Save alone; browsing and cancelling remain possible.
void ydModifyLocalRecConfigWidget::setdisenable(bool disable) { m_save->setEnabled(!disable); }

void ydModifyLocalRecConfigWidget::onBrowsePath()
{
    QString start = m_entry->path;
    // When the folder no longer exists the chooser opens at the drive root: "D:/video" becomes
    // "D:/".
    if (!QDir(start).exists())
        start = start.left(3);
    const QString chosen = ConfigEnv::instance()->chooseFolderOnly(this, start);
    if (chosen.isEmpty())
        return;
    // A disk's folder stays on that disk's filesystem.
    if (!m_entry->custom && !localdisk::sameDrive(chosen, m_entry->path)) {
        failRecordEdit(kOtherDriveText);
        return;
    }
    // The row itself keeps its old path until onSave().
    m_pathEdit->setText(chosen);
}

void ydModifyLocalRecConfigWidget::onSave()
{
    if (m_entry->custom) {
        m_entry->path = m_pathEdit->text();
        emit doneRequest(1, nullptr);
        return;
    }
    bool ok = false;
    // Empty text, or text that is not a number, leaves ok false and is refused below. The decimal
    // separator is a point whatever the system locale.
    const double gib = m_sizeEdit->text().toDouble(&ok);
    // Both limits are inclusive. A system drive takes 3 but refuses 2.9, another drive may reserve
    // 0, and a disk of 512000 MB allows up to 500.
    const double minimum = m_entry->isSystemDrive ? kSystemDriveMinGiB : 0;
    // "nan" parses as a number but compares as neither small nor large.
    if (!ok || !std::isfinite(gib) || gib < minimum || gib > double(m_entry->totalSizeMB) / 1024.0) {
        failRecordEdit(kBadSizeText);
        return;
    }
    // The same number is kept twice, as GiB text with three decimals and as whole MB with the
    // fraction cut off: 2.3 gives "2.300" and 2355.
    m_entry->retainSize = QString::number(gib, 'f', 3);
    m_entry->reservedSize = qint64(gib * 1024);
    m_entry->path = m_pathEdit->text();
    emit doneRequest(1, nullptr);
}
