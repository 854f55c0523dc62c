/*
 * Shows two check lists, one for face groups and one for plate groups, and saves which groups are
 * ticked for a device. Data comes in through setSelection, which only remembers the maps, and then
 * setGroups, which builds rows from them, so the calls must come in that order. Clicks go through
 * rowClicked, which keeps the head row of a list and its group rows in step. Saving reads the rows
 * back into maps, passes them to the device and announces them before asking for the dialog to be
 * closed; cancelling only asks for the close.
 */
#include "ydaialarmgroup.h"

#include "deviceiteminfo.h"
#include "language_text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpacerItem>

namespace {

// Shared by all dialogs of this kind and read while one is being constructed, so a change does not
// restyle a dialog that already exists.
bool g_pngCheckBoxes = false;
constexpr int kAllType = -1;

QString checkBoxSheet()
{
    QString sheet = QStringLiteral(
        "QListWidget:indicator{image: url(:/png/res/darkgreen/png/playback/Checkbox_unselected.png);}"
        "QListWidget:indicator:checked{image: url(:/png/res/darkgreen/png/playback/Checkbox_selected.png);}"
        "QListWidget:indicator:indeterminate{image: "
        "url(:/png/res/darkgreen/png/playback/Checkbox_partialselected.png);}");
    // The pattern includes the dot, so only the file endings change: "Checkbox_selected.png"
    // becomes "Checkbox_selected.svg", while the "/png/" folders in the path stay.
    if (!g_pngCheckBoxes)
        sheet.replace(QStringLiteral(".png"), QStringLiteral(".svg"));
    return sheet;
}

// Some ticked and some not, or neither: partly; otherwise all or none.
Qt::CheckState headState(bool someTicked, bool someUnticked)
{
    if (someTicked == someUnticked)
        return Qt::PartiallyChecked;
    return someTicked ? Qt::Checked : Qt::Unchecked;
}

QPushButton *button(int text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(languageText(text), parent);
    // Both buttons share this object name, so the name that tells them apart goes into the
    // "formName" property.
    b->setObjectName(QStringLiteral("tablebtn"));
    b->setProperty("formName", QString::fromLatin1(name));
    b->setMinimumSize(80, 35);
    return b;
}

} // namespace

void ydAIAlarmGroup::setPngCheckBoxImages(bool on) { g_pngCheckBoxes = on; }

ydAIAlarmGroup::ydAIAlarmGroup(QWidget *parent)
    : Widget_DialogBase(parent)
{
    // Sets a name only if the base class has not already given one.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ydAIAlarmGroup"));
    resize(571, 383);
    auto *grid = new QGridLayout(this);
    m_faceCaption = new QLabel(languageText(2358), this);
    m_faceCaption->setObjectName(QStringLiteral("m_pLabFRGroup"));
    m_faceList = new QListWidget(this);
    m_faceList->setObjectName(QStringLiteral("m_plistWidgetFace"));
    m_plateCaption = new QLabel(languageText(2359), this);
    m_plateCaption->setObjectName(QStringLiteral("m_pLabLPGroup"));
    m_plateList = new QListWidget(this);
    m_plateList->setObjectName(QStringLiteral("m_plistWidgetLP"));
    auto *faceColumn = new QVBoxLayout;
    faceColumn->addWidget(m_faceCaption);
    faceColumn->addWidget(m_faceList);
    auto *plateColumn = new QVBoxLayout;
    plateColumn->addWidget(m_plateCaption);
    plateColumn->addWidget(m_plateList);
    grid->addLayout(faceColumn, 0, 0);
    grid->addLayout(plateColumn, 0, 1);
    m_save = button(221, "m_pBtnSave", this);
    m_cancel = button(28, "m_pBtnCancel", this);
    auto *buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 1, 0, 1, 2);
    for (QListWidget *l : {m_faceList, m_plateList}) {
        l->setStyleSheet(checkBoxSheet());
        addAllRow(l);
    }
    connect(m_save, &QPushButton::clicked, this, &ydAIAlarmGroup::onSaveData);
    connect(m_cancel, &QPushButton::clicked, this, &ydAIAlarmGroup::onCancelClicked);
    // itemClicked reports clicks by the user and not changes made by setCheckState. The handlers
    // can therefore change any row without calling themselves again.
    connect(m_faceList, &QListWidget::itemClicked, this, &ydAIAlarmGroup::FacecheckboxStateChanged);
    connect(m_plateList, &QListWidget::itemClicked, this, &ydAIAlarmGroup::LPcheckboxStateChanged);
}

ydAIAlarmGroup::~ydAIAlarmGroup() = default;

// Appends the row that stands for all groups. It is recognised by its AllRowRole mark, not by its
// text, which depends on the language.
void ydAIAlarmGroup::addAllRow(QListWidget *list)
{
    auto *all = new QListWidgetItem(languageText(14), list, QListWidgetItem::UserType);
    all->setData(AllRowRole, true);
    all->setFlags(all->flags() | Qt::ItemIsUserCheckable);
    all->setCheckState(Qt::Checked);
    all->setSizeHint(QSize(60, 23));
}

bool ydAIAlarmGroup::isAllRow(const QListWidgetItem *item) { return item && item->data(AllRowRole).toBool(); }

qint64 ydAIAlarmGroup::groupId(const QListWidgetItem *item)
{
    // Returns 0 both for a null item and for a row without an id, such as the head row, so callers
    // need isAllRow to tell that row from a group.
    return item ? item->data(GroupIdRole).toLongLong() : 0;
}

void ydAIAlarmGroup::setSelection(const Selection &face, const Selection &plate)
{
    // Only keeps the maps; rows already in the lists do not change until setGroups runs.
    m_face = face;
    m_plate = plate;
}

void ydAIAlarmGroup::setGroups(const Groups &face, const Groups &plate)
{
    fill(m_faceList, face, m_face);
    fill(m_plateList, plate, m_plate);
}

// Adds one row per group and ticks it from the selection. With group 1 mapped to true and group 2
// to false, row 1 is ticked, row 2 is clear and the head row becomes partly checked.
void ydAIAlarmGroup::fill(QListWidget *list, const Groups &groups, const Selection &selection)
{
    if (selection.isEmpty())
        list->clear();
    bool ticked = false, unticked = false;
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
        // The device's text names the group: shown as it is.
        auto *row = new QListWidgetItem(it.value().value(QStringLiteral("Name")).toString(), list,
                                        QListWidgetItem::UserType);
        row->setData(GroupIdRole, it.key());
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setSizeHint(QSize(60, 23));
        row->setCheckState(Qt::Unchecked);
        const auto sel = selection.constFind(it.key());
        // A group the selection does not mention keeps its unticked row and has no influence on
        // the head row's state.
        if (sel == selection.constEnd())
            continue;
        if (sel.value()) {
            row->setCheckState(Qt::Checked);
            ticked = true;
        } else {
            unticked = true;
        }
    }
    if (QListWidgetItem *first = list->item(0))
        first->setCheckState(headState(ticked, unticked));
}

// Runs after the view has already switched the clicked box, so checkState gives the new state. A
// click on the head row is copied to all rows; a click on a group row recomputes the head row.
void ydAIAlarmGroup::rowClicked(QListWidget *list, QListWidgetItem *item)
{
    if (!item)
        return;
    if (isAllRow(item)) {
        // Anything but unticked means all on, so a partly checked head row ticks every group and
        // becomes fully checked itself.
        const Qt::CheckState to = item->checkState() == Qt::Unchecked ? Qt::Unchecked : Qt::Checked;
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(to);
        return;
    }
    // Counts over all group rows, since one click cannot tell the overall state: clearing one of
    // three ticked groups leaves both flags true, and the head row becomes partly checked.
    bool ticked = false, unticked = false;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem *row = list->item(i);
        if (isAllRow(row))
            continue;
        (row->checkState() == Qt::Unchecked ? unticked : ticked) = true;
    }
    if (QListWidgetItem *first = list->item(0))
        first->setCheckState(headState(ticked, unticked));
}

void ydAIAlarmGroup::FacecheckboxStateChanged(QListWidgetItem *item) { rowClicked(m_faceList, item); }

void ydAIAlarmGroup::LPcheckboxStateChanged(QListWidgetItem *item) { rowClicked(m_plateList, item); }

// Keeps unticked groups in the map as false instead of dropping them, so a group switched off
// differs from one never listed. The head row is left out; it has no id and would be stored under
// key 0.
ydAIAlarmGroup::Selection ydAIAlarmGroup::selectionOf(const QListWidget *list)
{
    Selection out;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem *row = list->item(i);
        if (!isAllRow(row))
            out.insert(groupId(row), row->checkState() != Qt::Unchecked);
    }
    return out;
}

void ydAIAlarmGroup::onSaveData()
{
    // Without a device the ticks are not read and nothing is announced, but the dialog still asks
    // to be closed with result 1.
    if (m_device) {
        m_face = selectionOf(m_faceList);
        m_plate = selectionOf(m_plateList);
        // The live AI alarm intake filters on the device's own maps: a group
        // switched off here is silent from now on, not from the next login.
        m_device->setAiGroupMap(m_face);
        m_device->setAiGroupMap2(m_plate);
        // Sent after the device has both maps, so a receiver finds the device and the signal's
        // arguments in agreement.
        emit selectionSaved(m_device, m_face, m_plate);
    }
    emit doneRequest(1, nullptr);
}

// Leaves the device and the remembered maps as they were; the result -1 tells the receiver that
// nothing was saved.
void ydAIAlarmGroup::onCancelClicked() { emit doneRequest(-1, nullptr); }
