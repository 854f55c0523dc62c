/*
 * Combo boxes whose popup or field works differently from the stock one: a read-only base, a file
 * picker, a check list that edits a bit mask, and a list with removable rows. The last two use a
 * QListWidget as both model and view, with a widget in each row. Those widgets signal the box,
 * which updates its own data and writes the field text itself, since the list items carry no text.
 */
#include "ydcombobox.h"

#include "dialog_base.h"
#include "widget_dialogbase.h"
#include "widgets_env.h"
#include "ydclientsvgpushbtn.h"
#include "yddatetimeedit.h"
#include "ydfiledialog.h"
#include "ydswitchcontrol.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QStyledItemDelegate>

// ---- base ----

ydBaseComboBox::ydBaseComboBox(QWidget *parent)
    : QComboBox(parent)
{
    // Being editable gives the box a line edit to style and fill; read-only keeps the user from
    // typing in it.
    setEditable(true);
    lineEdit()->setReadOnly(true);
    lineEdit()->setTextMargins(5, 3, 0, 3);
    // Setting a text leaves the cursor at its end, so a long one would show its tail; going home
    // shows its beginning.
    m_homeConnection = connect(lineEdit(), &QLineEdit::textChanged, this, [this] { lineEdit()->home(false); });
}

void ydBaseComboBox::enableTextEditing()
{
    lineEdit()->setReadOnly(false);
    // The jump home must go once typing is allowed: with the cursor back at the start after each
    // key, "abc" would come out as "cba".
    disconnect(m_homeConnection);
}

YdXPComboBox::YdXPComboBox(QWidget *parent)
    : ydBaseComboBox(parent)
{
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::HighlightedText, QBrush(QColor(0, 0, 0), Qt::SolidPattern));
    setPalette(pal);
    setView(new QListView(this));
}

// The integer has no effect; both constructors give the same box.
YdXPComboBox::YdXPComboBox(int, QWidget *parent)
    : YdXPComboBox(parent)
{
}

// ---- file path ----

YdFileComboBox::YdFileComboBox(QWidget *parent)
    : YdXPComboBox(parent)
{
    // The read-only text covers most of the field and takes the presses on
    // it; they pick a file like a press on the arrow.
    lineEdit()->installEventFilter(this);
}

bool YdFileComboBox::eventFilter(QObject *watched, QEvent *e)
{
    // Presses of the other buttons are consumed too, without opening the chooser.
    if (watched == lineEdit() && e->type() == QEvent::MouseButtonPress) {
        if (static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton)
            pickFile();
        return true;
    }
    return YdXPComboBox::eventFilter(watched, e);
}

void YdFileComboBox::setDirectory(const QString &dir)
{
    if (dir != m_directory)
        m_directory = dir;
}

void YdFileComboBox::setDialogMode(int option)
{
    m_option = option;
    // The flag tells an option set to 0 from one never set; pickFile passes the option on only
    // when it is set.
    m_optionSet = true;
}

// The base class is not called, so the press opens the file chooser instead of the popup.
void YdFileComboBox::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        pickFile();
}

void YdFileComboBox::pickFile()
{
    YdFileDialog chooser;
    chooser.fileMode = fileMode;
    chooser.directory = m_directory;
    chooser.title = m_dialogTitle;
    if (m_optionSet) {
        chooser.useOption = true;
        chooser.option = QFileDialog::Option(m_option);
    }
    if (!m_nameFilter.isEmpty())
        chooser.nameFilter = m_nameFilter;
    chooser.exec();
    const QString pick = chooser.selectedFile;
    // Without a selection the items, the field and the directory stay as they were.
    if (pick.isEmpty())
        return;
    // Drives are compared by the first character alone: with the directory on "D:/", a pick of
    // "C:/a" is refused with a toast and nothing changes.
    if (sameDriveOnly && pick.left(1) != m_directory.left(1)) {
        WidgetsEnv::instance().toast(wText(191), false, 3000);
        return;
    }
    // Earlier picks stay below as items, and picking the same path again adds it again.
    insertItem(0, pick);
    setCurrentIndex(0);
    const QFileInfo info(pick);
    // The next chooser starts here: "D:/rec/a.mp4" leaves "D:/rec", while a picked folder is kept
    // whole.
    m_directory = info.isDir() ? pick : info.absolutePath();
    emit currentTextChanged();
}

// ---- record-type check list ----

namespace {

// setBits are written when a row is toggled; the counted lists are used to read a mask from
// outside, one for each bit layout. Within a layout no bit belongs to two groups, so toggling one
// row cannot disturb another.
struct MaskGroup {
    QList<int> setBits;
    QList<int> countedStandard;
    QList<int> countedAlternative;
};

const MaskGroup kGroupA{{0, 18}, {0, 18}, {0, 13}};
const MaskGroup kGroupB{{2, 3, 16, 22}, {2, 3, 16, 22}, {1, 2, 10, 14}};
// Bit 6 is written with this group but not counted in the standard layout: 13 bits are set, 12 are
// counted.
const MaskGroup kGroupC{{4, 5, 6, 9, 12, 13, 14, 17, 20, 23, 24, 25, 26},
                        {4, 5, 9, 12, 13, 14, 17, 20, 23, 24, 25, 26},
                        {3, 4, 6, 7, 8, 9, 12, 15, 16, 17, 18, 20}};

int countBits(int mask, const QList<int> &bits)
{
    int n = 0;
    for (int b : bits)
        n += (mask >> b) & 1;
    return n;
}

// For group A, bits 0 and 18 give 0x40001.
int groupMask(const MaskGroup &g)
{
    int m = 0;
    for (int b : g.setBits)
        m |= 1 << b;
    return m;
}

} // namespace

CheckComboBox::CheckComboBox(QWidget *parent)
    : ydBaseComboBox(parent)
{
    m_list = new RecordTypeListWidget(this);
    const struct {
        Row row;
        int text;
        QColor color;
        bool tristate;
        int height;
    } rows[] = {{AllRow, 14, QColor(16, 170, 16), true, 35},
                {ARow, 156, QColor(0, 128, 0), false, 35},
                {BRow, 1, QColor(255, 120, 0), false, 35},
                {CRow, 2028, QColor(0, 180, 255), false, 25}};
    for (const auto &r : rows) {
        auto *box = new Widget_Playback_CheckBox;
        box->setItem(wText(r.text), r.color, r.tristate);
        box->setFixedWidth(180);
        box->setCheckState(Qt::Checked);
        auto *item = new QListWidgetItem(m_list);
        item->setSizeHint(QSize(180, r.height));
        // The list takes ownership of the row widget, which is created without a parent.
        m_list->setItemWidget(item, box);
        m_rows[r.row] = box;
    }
    setModel(m_list->model());
    setView(m_list);
    setItemDelegate(new QStyledItemDelegate(this));
    setCurrentIndex(0);
    // Connected after the rows got their initial checks, so building the list runs neither slot.
    connect(m_rows[AllRow], &Widget_Playback_CheckBox::checkAll, this, &CheckComboBox::recvChkAll);
    for (Row r : {ARow, BRow, CRow})
        connect(m_rows[r], &Widget_Playback_CheckBox::checked, this, &CheckComboBox::recvChkOne);
}

void CheckComboBox::showEvent(QShowEvent *e)
{
    if (!m_shownOnce) {
        m_shownOnce = true;
        lineEdit()->setText(wText(14));
    }
    ydBaseComboBox::showEvent(e);
}

void CheckComboBox::showPopup()
{
    // The field stays blank while the list is open; hidePopup writes the summary back.
    lineEdit()->clear();
    ydBaseComboBox::showPopup();
}

QString CheckComboBox::summaryText() const
{
    if (m_rows[AllRow]->isChecked())
        return wText(14);
    QString s;
    if (m_rows[BRow]->isChecked())
        s += wText(1) + QStringLiteral("; ");
    if (m_rows[ARow]->isChecked())
        s += wText(156) + QStringLiteral("; ");
    if (m_rows[CRow]->isChecked())
        s += wText(2028);
    return s;
}

void CheckComboBox::hidePopup()
{
    lineEdit()->setText(summaryText());
    lineEdit()->setReadOnly(true);
    // Goes out on closing, changed or not, and not on each toggle. A mask of -1 leaves as
    // 0xFFFFFFFF.
    emit chkChange(uint(m_mask));
    ydBaseComboBox::hidePopup();
}

void CheckComboBox::recvChkAll(bool b)
{
    // All bits are set or cleared, including those of no group, which joining the group masks
    // would miss.
    m_mask = b ? -1 : 0;
    for (Row r : {BRow, CRow, ARow}) {
        m_rows[r]->setChecked(b);
        m_rows[r]->update();
    }
}

void CheckComboBox::updateAllRow()
{
    int full = 0;
    // Only fully checked rows count: one or two make the all row partial, and a partial row counts
    // like an unchecked one.
    for (Row r : {BRow, CRow, ARow})
        full += m_rows[r]->checkState() == Qt::Checked;
    m_rows[AllRow]->setCheckState(full == 0 ? Qt::Unchecked : full == 3 ? Qt::Checked : Qt::PartiallyChecked);
}

void CheckComboBox::recvChkOne(bool b)
{
    const QObject *s = sender();
    // The row is known only through sender(), so this has to run from a row's signal; called
    // directly, it finds no group and changes no group bits.
    const MaskGroup *g = s == m_rows[ARow] ? &kGroupA : s == m_rows[BRow] ? &kGroupB : s == m_rows[CRow] ? &kGroupC
                                                                                                         : nullptr;
    if (g) {
        if (b)
            m_mask |= groupMask(*g);
        else
            m_mask &= ~groupMask(*g);
    }
    updateAllRow();
    // With no group left the box means no type, with every group every
    // type, as its all row says: the bits of no group (the record type
    // page's network and ANR boxes) follow that row, so that the page that
    // takes the mask shows what the box shows.
    const Qt::CheckState all = m_rows[AllRow]->checkState();
    if (all == Qt::Unchecked)
        m_mask = 0;
    else if (all == Qt::Checked)
        m_mask = -1;
}

void CheckComboBox::setCheckedMask(int mask, bool alternativeLayout)
{
    m_mask = mask;
    // The two extreme masks skip the counting, as they mean every type or none in either layout.
    if (mask == -1 || mask == 0) {
        m_rows[AllRow]->setCheckState(mask ? Qt::Checked : Qt::Unchecked);
        recvChkAll(mask != 0);
        lineEdit()->setText(mask ? wText(14) : QStringLiteral(" "));
        return;
    }
    // The layouts place the same row on different bits: row A is 0 and 18 in the standard one, 0
    // and 13 in the alternative.
    auto counted = [alternativeLayout](const MaskGroup &g) {
        return alternativeLayout ? g.countedAlternative : g.countedStandard;
    };
    // A group reads as checked from its threshold on: a mask this box sent
    // with the group checked holds all of the group's bits.
    auto stateFor = [](int count, int threshold) {
        if (count >= threshold)
            return Qt::Checked;
        return count > 0 ? Qt::PartiallyChecked : Qt::Unchecked;
    };
    m_rows[CRow]->setCheckState(stateFor(countBits(mask, counted(kGroupC)), cThreshold));
    m_rows[BRow]->setCheckState(stateFor(countBits(mask, counted(kGroupB)), bThreshold));
    // Row A needs both its bits: in the standard layout mask 0x1 counts one and reads as partial,
    // 0x40001 counts two and reads as checked.
    m_rows[ARow]->setCheckState(stateFor(countBits(mask, counted(kGroupA)), 2));
    updateAllRow();
    lineEdit()->setText(summaryText());
}

// ---- removable rows ----

YdComboBoxItem::YdComboBoxItem(const QString &text, qint64 id, QWidget *parent, bool removable)
    : QWidget(parent)
    , m_id(id)
{
    m_label = new QLabel(text, this);
    m_remove = new YdClientSvgPushBtn(this);
    m_remove->setIconSize(QSize(16, 16));
    m_remove->setFixedSize(16, 16);
    m_remove->setStyleSheet(QStringLiteral("background:transparent;"));
    // Four states side by side, left to right: normal, hover, pressed, disabled.
    m_remove->setImage(wImage(QStringLiteral("common/tab_close")), QString(), 4, 2);
    m_remove->setVisible(removable);
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(2, 2, 2, 2);
    l->setSpacing(5);
    l->addWidget(m_label);
    l->addStretch();
    l->addWidget(m_remove);
    // Rows are named by id, since their numbers shift when one above is removed.
    connect(m_remove, &QPushButton::clicked, this, [this] { emit SignalRemoveItem(m_id); });
}

QString YdComboBoxItem::text() const
{
    return m_label->text();
}

void YdComboBoxItem::mousePressEvent(QMouseEvent *e)
{
    // A left press on the remove button is handled by that button and does not select the row.
    emit SignalShowItem(m_id);
    QWidget::mousePressEvent(e);
}

YdComboBox::YdComboBox(QWidget *parent)
    : ydBaseComboBox(parent)
{
    m_list = new QListWidget(this);
    setModel(m_list->model());
    setView(m_list);
    enableTextEditing();
}

// Null for a row that holds no such widget, so callers test the result unless rowOf just found the
// row.
YdComboBoxItem *YdComboBox::itemAt(int row) const
{
    return qobject_cast<YdComboBoxItem *>(m_list->itemWidget(m_list->item(row)));
}

int YdComboBox::itemCount() const
{
    return m_list->count();
}

void YdComboBox::addItem(const QString &text, qint64 id, bool removable)
{
    auto *w = new YdComboBoxItem(text, id, nullptr, removable);
    connect(w, SIGNAL(SignalRemoveItem(qint64)), this, SLOT(SlotRemoveItem(qint64)));
    connect(w, SIGNAL(SignalShowItem(qint64)), this, SLOT(SlotShowItem(qint64)));
    // The item is added without text; the caption lives in the row widget. The combo box therefore
    // has nothing of its own to show for a row.
    auto *item = new QListWidgetItem(m_list);
    m_list->setItemWidget(item, w);
}

// Gives the first row with the id, or -1.
int YdComboBox::rowOf(qint64 id) const
{
    for (int r = 0; r < m_list->count(); ++r)
        if (YdComboBoxItem *w = itemAt(r); w && w->id() == id)
            return r;
    return -1;
}

QString YdComboBox::itemTextById(qint64 id) const
{
    const int r = rowOf(id);
    return r < 0 ? QString() : itemAt(r)->text();
}

void YdComboBox::removeRow(int row)
{
    QListWidgetItem *item = m_list->item(row);
    // Fetched before the item lets go of it, as the list cannot return it afterwards.
    QWidget *w = m_list->itemWidget(item);
    m_list->removeItemWidget(item);
    // takeItem hands the item over to the caller, so it is deleted here.
    delete m_list->takeItem(row);
    // The row is removed from its own remove button's click, while that
    // button is still inside its mouse handler: it goes once the handler
    // has returned.
    if (w) {
        w->hide();
        w->deleteLater();
    }
}

void YdComboBox::SlotShowItem(qint64 id)
{
    int r = rowOf(id);
    const QString text = r < 0 ? QString() : itemAt(r)->text();
    // An unknown id selects row 0 but leaves the field empty.
    if (r < 0)
        r = 0;
    m_list->setCurrentRow(r);
    setCurrentIndex(r);
    // Has to follow setCurrentIndex, which fills the field from the item's empty text.
    setEditText(text);
    hidePopup();
}

void YdComboBox::SlotRemoveItem(qint64 id)
{
    // The box with this object name removes without asking, and reopens its popup so that the list
    // shows the remaining rows.
    if (objectName() == QLatin1String("License_Plate_Dection Combobox")) {
        const QString text = itemTextById(id);
        removeItemByText(text);
        hidePopup();
        showPopup();
        return;
    }
    // Closed first, because an open popup holds the mouse and would get in the way of the modal
    // dialog.
    hidePopup();
    auto *box = new Widget_ConfirmBox(wText(21));
    Dialog_Base frame(box, wText(107), this);
    frame.setStaysOnTop(true);
    // Only a result of 0 goes on to the removal.
    if (frame.exec() != 0)
        return;
    // The row is looked up after the dialog, as the list may have changed while it was open.
    const int r = rowOf(id);
    if (r < 0)
        return;
    removeRow(r);
    emit removeItemReq(id);
}

void YdComboBox::removeItemByText(const QString &text)
{
    for (int r = 0; r < m_list->count(); ++r) {
        YdComboBoxItem *w = itemAt(r);
        if (w && w->text() == text) {
            // Sent while the row still exists, because its widget supplies the id; SlotRemoveItem
            // signals after the removal.
            emit removeItemReq(w->id());
            removeRow(r);
            // Stops at the first match; the rows behind it have moved up by one.
            return;
        }
    }
}

void YdComboBox::setCurrentItem(int index)
{
    setCurrentIndex(index);
    // With -1 nothing is selected, and there is no row to take a caption from.
    if (index == -1)
        return;
    if (YdComboBoxItem *w = itemAt(index))
        setEditText(w->text());
    hidePopup();
}

void YdComboBox::showPopup()
{
    m_list->setCurrentRow(currentIndex());
    // Comes after setCurrentRow, which can itself scroll the list to the chosen row.
    m_list->scrollToTop();
    ydBaseComboBox::showPopup();
}

void YdComboBox::hidePopup()
{
    ydBaseComboBox::hidePopup();
    m_list->scrollToTop();
}
