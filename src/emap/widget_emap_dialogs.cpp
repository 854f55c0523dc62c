/*
 * Builds the contents of two dialogs for map objects, and the colour table they share. Colour
 * boxes are filled from that table, and a chosen entry is turned back into an English name through
 * its swatch index. The link dialog copies what is typed or picked in a cell editor into the row
 * at once, so its row getters can be read while an editor is open. The object editor loads its
 * record before its signals are connected, then signals each change; its colour and angle getters
 * prefer the stored value until the field is touched. Both end by emitting doneRequest, with
 * different codes for acceptance.
 */
#include "widget_emap_dialogs.h"

#include "item_icons.h"
#include "language_text.h"
#include "model_settings.h"
#include "skin_paths.h"
#include "ydcombobox.h"
#include "ydemap.h"
#include "ydlineedit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace emapcolours {

namespace {
// A colour's position in kColours is its swatch index, the number that box entries and m_rowColour
// hold. Reordering the table changes what those numbers mean, and linkDialogOrder() would have to
// follow.
struct Colour {
    int text;
    const char *capital;
    const char *lower;
};
// By swatch index.
const Colour kColours[] = {
    {1098, "Red", "red"},     {1096, "Green", "green"}, {1100, "Gray", "gray"},  {1102, "Black", "black"},
    {1099, "Yellow", "yellow"}, {1101, "Blue", "blue"}, {1097, "White", "white"},
};
} // namespace

int count()
{
    // Follows the table, so an added colour widens the range checks below and shows up in the
    // object editor's boxes. linkDialogOrder() lists its swatches by hand and does not grow with
    // it.
    return int(sizeof(kColours) / sizeof(kColours[0]));
}

int textNumber(int swatch)
{
    // An index outside the table, such as the -1 that swatchOf() returns for an unknown name,
    // gives 0 instead of a read past the end.
    return swatch >= 0 && swatch < count() ? kColours[swatch].text : 0;
}

QString capitalName(int swatch)
{
    // Out of range gives a null string, which is what rowColorName() returns for a row that does
    // not exist.
    return swatch >= 0 && swatch < count() ? QString::fromLatin1(kColours[swatch].capital) : QString();
}

QString lowerName(int swatch)
{
    return swatch >= 0 && swatch < count() ? QString::fromLatin1(kColours[swatch].lower) : QString();
}

QList<int> linkDialogOrder()
{
    // Green comes first, and the link dialog takes the first entry as the starting colour of its
    // rows. In a box filled in this order, position 2 holds swatch 0 (red), so a position must not
    // be used as a swatch.
    return {1, 6, 0, 4, 2, 5, 3};
}

int swatchOf(const QString &name)
{
    // Only names match: "RED" gives 0, while a code such as "#ff0000" gives -1.
    for (int i = 0; i < count(); ++i) {
        if (name.compare(QLatin1String(kColours[i].lower), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace emapcolours

namespace {

QTableWidgetItem *cell(const QString &text)
{
    // The item has no owner until the caller hands it to the table.
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return item;
}

void fillColourBox(YdXPComboBox *box, const QList<int> &order)
{
    // The swatch is stored as the entry's data, so it can be read back whatever order the box was
    // filled in.
    for (int swatch : order)
        box->addItem(colorIndexIcon(swatch), languageText(emapcolours::textNumber(swatch)), swatch);
}

} // namespace

// ---- map links ----

Widget_emap_addHotRegion::Widget_emap_addHotRegion(YdEmap *map, const QList<YdEmap *> &maps, QWidget *parent)
    : Widget_DialogBase(parent), m_maps(maps)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("Widget_emap_addHotRegion"));
    resize(480, 300);
    setFixedWidth(480);
    auto *layout = new QVBoxLayout(this);
    m_pMapsList = new QTableWidget(this);
    m_pMapsList->setObjectName(QStringLiteral("m_pMapsList"));
    layout->addWidget(m_pMapsList);
    auto *row = new QHBoxLayout;
    row->addItem(new QSpacerItem(268, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pYes = new QPushButton(languageText(312), this);
    m_pYes->setObjectName(QStringLiteral("tablebtn"));
    row->addWidget(m_pYes);
    m_pCancel = new QPushButton(languageText(28), this);
    m_pCancel->setObjectName(QStringLiteral("tablebtn"));
    row->addWidget(m_pCancel);
    row->addItem(new QSpacerItem(18, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    layout->addLayout(row);

    QTableWidget *t = m_pMapsList;
    t->setColumnCount(3);
    // One row for each entry of m_maps, in the same order: a row number is also an index into
    // linkableMaps().
    t->setRowCount(m_maps.size());
    t->verticalHeader()->hide();
    t->horizontalHeader()->show();
    t->setShowGrid(false);
    t->setFocusPolicy(Qt::NoFocus);
    // The table's own editing stays off, because clickItemResponse() puts its own editors into the
    // name and colour columns.
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    const int widths[] = {150, 150, 159};
    const int heads[] = {1103, 1104, 1105};
    for (int c = 0; c < 3; ++c) {
        QTableWidgetItem *h = cell(languageText(heads[c]));
        h->setBackground(QColor(QStringLiteral("#DEDEDE")));
        if (c == 0)
            h->setCheckState(Qt::Unchecked);
        t->setHorizontalHeaderItem(c, h);
        t->setColumnWidth(c, widths[c]);
    }
    const int green = emapcolours::linkDialogOrder().first();
    for (int r = 0; r < m_maps.size(); ++r) {
        // A null map still gets a row, with an empty name, so that rows and m_maps stay in step.
        const QString name = m_maps.at(r) ? m_maps.at(r)->Name : QString();
        QTableWidgetItem *tick = cell(name);
        tick->setFlags(tick->flags() | Qt::ItemIsUserCheckable);
        tick->setCheckState(Qt::Unchecked);
        t->setItem(r, 0, tick);
        // Column 1 starts as a copy of the map's name and is the one the operator can change;
        // column 0 goes on showing the map's own name beside the tick.
        t->setItem(r, 1, cell(name));
        QTableWidgetItem *colour = cell(languageText(emapcolours::textNumber(green)));
        colour->setIcon(colorIndexIcon(green));
        t->setItem(r, 2, colour);
        // Appended once for each row, so m_rowColour has the same length and order as the table.
        m_rowColour.append(green);
    }

    connect(m_pYes, &QPushButton::clicked, this, &Widget_emap_addHotRegion::yes);
    connect(m_pCancel, &QPushButton::clicked, this, &Widget_emap_addHotRegion::cancel);
    connect(t, &QTableWidget::itemClicked, this, &Widget_emap_addHotRegion::clickItemResponse);
    connect(t, &QTableWidget::currentItemChanged, this, &Widget_emap_addHotRegion::currentItemChangedResponse);
}

bool Widget_emap_addHotRegion::isRowChecked(int row) const
{
    // A row outside the table has no item and counts as not ticked.
    QTableWidgetItem *i = m_pMapsList->item(row, 0);
    return i && i->checkState() == Qt::Checked;
}

QString Widget_emap_addHotRegion::rowName(int row) const
{
    // Reads the cell, not an open editor. That is enough because getHotRegionName() copies each
    // keystroke into the cell.
    QTableWidgetItem *i = m_pMapsList->item(row, 1);
    return i ? i->text() : QString();
}

QString Widget_emap_addHotRegion::rowColorName(int row) const
{
    // The name comes from the swatch and not from the cell's text, which is in the operator's
    // language.
    return emapcolours::capitalName(m_rowColour.value(row, -1));
}

void Widget_emap_addHotRegion::yes()
{
    // Acceptance is 1 here but 0 in the object editor, so a receiver cannot use one test for both
    // dialogs. Cancelling is -1 in both.
    emit doneRequest(1, nullptr);
}

void Widget_emap_addHotRegion::cancel()
{
    emit doneRequest(-1, nullptr);
}

// Opens an editor over a clicked name or colour cell; a click in column 0 opens nothing, as the
// tick is handled by the table. The table owns the editor from setCellWidget() on, and
// currentItemChangedResponse() removes it when another cell becomes current.
void Widget_emap_addHotRegion::clickItemResponse(QTableWidgetItem *pItem)
{
    if (!pItem)
        return;
    QTableWidget *t = m_pMapsList;
    const int row = pItem->row();
    if (pItem->column() == 1) {
        auto *edit = new QLineEdit(pItem->text());
        t->setCellWidget(row, 1, edit);
        // textEdited is emitted for the operator's typing only, not for text set by the program.
        connect(edit, &QLineEdit::textEdited, this, &Widget_emap_addHotRegion::getHotRegionName);
    } else if (pItem->column() == 2) {
        auto *box = new YdXPComboBox;
        const QList<int> order = emapcolours::linkDialogOrder();
        fillColourBox(box, order);
        box->setCurrentIndex(0);
        // The box opens on its first entry, so the cell's text, its icon and m_rowColour are all
        // set to that same swatch. This comes before the connection below, so no change is
        // reported for it.
        pItem->setText(box->currentText());
        pItem->setIcon(colorIndexIcon(order.first()));
        m_rowColour[row] = order.first();
        t->setCellWidget(row, 2, box);
        // The row is captured because the box knows nothing of its place in the table. The
        // position is turned into a swatch through the entry's data: choosing position 1 records
        // swatch 6, white. An index of -1, which means no selection, leaves the recorded colour
        // alone.
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this, box, row](int index) {
            if (index >= 0 && row < m_rowColour.size())
                m_rowColour[row] = box->itemData(index).toInt();
            getHotRegionColor(box->itemText(index));
        });
    }
}

void Widget_emap_addHotRegion::currentItemChangedResponse(QTableWidgetItem *current, QTableWidgetItem *previous)
{
    // There is no previous cell the first time one becomes current, and so no editor to close.
    if (!previous || current == previous)
        return;
    QTableWidget *t = m_pMapsList;
    QWidget *editor = t->cellWidget(previous->row(), previous->column());
    if (!editor)
        return;
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        // The text must be taken over before removeCellWidget() below, which disposes of the
        // editor.
        if (previous->column() == 1 && edit->isVisible())
            previous->setText(edit->text());
    } else if (auto *box = qobject_cast<YdXPComboBox *>(editor)) {
        if (previous->column() == 2 && box->isVisible()) {
            // The icon is brought up to date here, since getHotRegionColor() writes only the text
            // while the box is open.
            previous->setIcon(box->itemIcon(box->currentIndex()));
            previous->setText(box->currentText());
        }
    }
    t->removeCellWidget(previous->row(), previous->column());
}

void Widget_emap_addHotRegion::getHotRegionName(const QString &hotRegionName)
{
    // The cell being edited is taken to be the current one; with no current cell the text is
    // dropped.
    if (QTableWidgetItem *i = m_pMapsList->currentItem())
        i->setText(hotRegionName);
}

void Widget_emap_addHotRegion::getHotRegionColor(const QString &colorName)
{
    if (QTableWidgetItem *i = m_pMapsList->currentItem())
        i->setText(colorName);
}

// ---- object editor ----

Widget_emap_modify_object::Widget_emap_modify_object(YdEmapObject *record, QWidget *parent)
    : Widget_DialogBase(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("Widget_emap_modify_object"));
    resize(400, 334);
    setMinimumSize(400, 300);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->setVerticalSpacing(20);
    m_objectNamelable = new QLabel(this);
    m_objectname_edit = new ydBaseLineEdit(this);
    m_objectname_edit->setObjectName(QStringLiteral("m_objectname_edit"));
    m_objectname_edit->setMinimumHeight(36);
    form->addRow(m_objectNamelable, m_objectname_edit);
    m_linkLanle = new QLabel(this);
    form->addRow(m_linkLanle);
    layout->addLayout(form);

    listWidget = new QListWidget(this);
    listWidget->setObjectName(QStringLiteral("listWidget"));
    listWidget->setStyleSheet(QStringLiteral("QListView::indicator:unchecked{image:url(%1);}"
                                             "QListView::indicator:checked{image:url(%2);}"
                                             "QListView::indicator:indeterminate{image:url(%3);}")
                                  .arg(imagePath(QStringLiteral("playback/checkbox_unselected")),
                                       imagePath(QStringLiteral("playback/checkbox_selected")),
                                       imagePath(QStringLiteral("playback/checkbox_partially"))));
    layout->addWidget(listWidget);

    auto *colours = new QHBoxLayout;
    m_colorLable = new QLabel(this);
    colours->addWidget(m_colorLable);
    m_comboBox = new YdXPComboBox(this);
    m_comboBox->setObjectName(QStringLiteral("m_comboBox"));
    m_comboBox->setFixedWidth(120);
    colours->addWidget(m_comboBox);
    m_picLabel = new QLabel(this);
    colours->addWidget(m_picLabel);
    m_picComBox = new YdXPComboBox(this);
    m_picComBox->setObjectName(QStringLiteral("m_picComBox"));
    colours->addWidget(m_picComBox);
    layout->addLayout(colours);

    auto *background = new QHBoxLayout;
    background->setSpacing(6);
    background->setContentsMargins(0, 0, 0, 0);
    m_backgroundlabel = new QLabel(this);
    m_backgroundlabel->setMinimumWidth(90);
    background->addWidget(m_backgroundlabel);
    background->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_comboBoxBackGround = new YdXPComboBox(this);
    m_comboBoxBackGround->setObjectName(QStringLiteral("m_comboBoxBackGround"));
    m_comboBoxBackGround->setFixedWidth(120);
    background->addWidget(m_comboBoxBackGround);
    layout->addLayout(background);

    auto *angle = new QHBoxLayout;
    m_pLabAngle = new QLabel(this);
    angle->addWidget(m_pLabAngle);
    angle->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pSpinBoxAngle = new QSpinBox(this);
    m_pSpinBoxAngle->setObjectName(QStringLiteral("m_pSpinBoxAngle"));
    m_pSpinBoxAngle->setMinimumWidth(120);
    angle->addWidget(m_pSpinBoxAngle);
    layout->addLayout(angle);

    auto *buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton = new QPushButton(languageText(312), this);
    pushButton_2 = new QPushButton(languageText(148), this);
    for (QPushButton *b : {pushButton, pushButton_2}) {
        b->setObjectName(QStringLiteral("tablebtn"));
        b->setFixedWidth(75);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    // Entries go in by swatch index, so in these two boxes the position is the swatch. The colour
    // getters and slots rely on this when they pass currentIndex() straight to lowerName().
    QList<int> bySwatch;
    for (int i = 0; i < emapcolours::count(); ++i)
        bySwatch.append(i);
    fillColourBox(m_comboBox, bySwatch);
    fillColourBox(m_comboBoxBackGround, bySwatch);
    m_picComBox->addItem(QIcon(imagePath(QStringLiteral("emap/emap-hotspot"))), QString(), 0);
    m_picComBox->addItem(QIcon(imagePath(QStringLiteral("emap/emap-hotspot_ball"))), QString(), 1);

    // Must run before the connections below. Otherwise setting the boxes from the record would
    // mark the colours and angle as touched and send out changes the operator never made.
    fill(record);

    connect(m_comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &Widget_emap_modify_object::textColor);
    connect(m_comboBoxBackGround, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Widget_emap_modify_object::backGroundColor);
    connect(m_objectname_edit, &QLineEdit::textEdited, this, &Widget_emap_modify_object::objectNameChange);
    connect(pushButton, &QPushButton::clicked, this, &Widget_emap_modify_object::yes);
    connect(pushButton_2, &QPushButton::clicked, this, &Widget_emap_modify_object::cancel);
    connect(m_picComBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Widget_emap_modify_object::setTypeChange);
    // valueChanged also fires when the program sets a new value, so the 90 set in setTypeChange()
    // is passed on through here too.
    connect(m_pSpinBoxAngle, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int v) {
        m_angleTouched = true;
        emit ipcAngleChange(v);
    });
}

void Widget_emap_modify_object::fill(YdEmapObject *record)
{
    // Without a record the labels stay blank, the stored colours stay null and the stored angle
    // stays -1, so the getters read the boxes.
    if (!record)
        return;
    m_storedColour = record->ColorName;
    m_storedBackground = record->backGroundColor;
    m_storedAngle = record->angle;
    // Symbol and angle are hidden first and shown again only for a hot spot, the angle only with
    // directional hot spots switched on.
    m_picLabel->hide();
    m_picComBox->hide();
    m_pLabAngle->hide();
    m_pSpinBoxAngle->hide();
    m_objectname_edit->setText(record->Name);
    if (record->Type == YdEmapObject::HotSpot) {
        m_objectNamelable->setText(languageText(1106));
        m_linkLanle->setText(languageText(1107));
        m_colorLable->setText(languageText(1108));
        m_backgroundlabel->setText(languageText(1134));
        m_picLabel->setText(languageText(1109));
        m_picLabel->show();
        m_picComBox->show();
        if (Model_Settings *s = Model_Settings::instance(); s && s->directionalHotSpots) {
            m_pLabAngle->setText(QStringLiteral("Hot spot rotation angle"));
            m_pLabAngle->show();
            m_pSpinBoxAngle->show();
            // The range has to be set before the value: a spin box starts with a maximum of 99 and
            // would cut an angle of 270 down to 99.
            m_pSpinBoxAngle->setRange(0, 360);
            m_pSpinBoxAngle->setValue(record->angle);
        }
    } else {
        m_objectNamelable->setText(languageText(1104));
        m_linkLanle->setText(languageText(1111));
        m_colorLable->setText(languageText(1112));
        m_backgroundlabel->setText(languageText(1134));
    }
    // A colour outside the table gives -1 and is shown as entry 0, red. The stored text is kept
    // apart in m_storedColour, so "#00ff00" shows as red but is still returned unchanged if the
    // box is left alone.
    m_comboBox->setCurrentIndex(qMax(0, emapcolours::swatchOf(record->ColorName)));
    m_comboBoxBackGround->setCurrentIndex(qMax(0, emapcolours::swatchOf(record->backGroundColor)));
    m_picComBox->setCurrentIndex(record->picType != 0 ? 1 : 0);
    // Giving listWidget as the parent both inserts the entry and hands over its ownership.
    auto *entry = new QListWidgetItem(record->Name, listWidget);
    entry->setFlags(entry->flags() | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    entry->setCheckState(Qt::Checked);
    entry->setSizeHint(QSize(entry->sizeHint().width(), 20));
}

QString Widget_emap_modify_object::nameText() const
{
    return m_objectname_edit->text();
}

// A colour the operator left alone is handed back as the record had it, so
// that a code such as "#ff0000" or a name in capitals survives an edit of
// the name.
QString Widget_emap_modify_object::textColorName() const
{
    // Only a null stored name falls through to the box; one that is empty but not null is returned
    // as it is.
    if (!m_colourTouched && !m_storedColour.isNull())
        return m_storedColour;
    return emapcolours::lowerName(m_comboBox->currentIndex());
}

QString Widget_emap_modify_object::backgroundColorName() const
{
    // The background has its own flag, so a new text colour does not replace a stored background
    // code.
    if (!m_backgroundTouched && !m_storedBackground.isNull())
        return m_storedBackground;
    return emapcolours::lowerName(m_comboBoxBackGround->currentIndex());
}

int Widget_emap_modify_object::picTypeIndex() const
{
    return m_picComBox->currentIndex();
}

// Likewise the angle: the hidden spin box of the plain style holds no angle
// of the record until the symbol changes.
int Widget_emap_modify_object::angleValue() const
{
    // With a stored 270 in the plain style the hidden box holds 0, yet 270 is returned. A negative
    // stored angle counts as none, and the box's value is used.
    return m_angleTouched || m_storedAngle < 0 ? m_pSpinBoxAngle->value() : m_storedAngle;
}

void Widget_emap_modify_object::yes()
{
    emit doneRequest(0, nullptr);
}

void Widget_emap_modify_object::cancel()
{
    emit doneRequest(-1, nullptr);
}

void Widget_emap_modify_object::textColor()
{
    // The flag is never cleared: with "RED" stored, choosing blue and then red again returns
    // "red".
    m_colourTouched = true;
    emit textColorChange(emapcolours::lowerName(m_comboBox->currentIndex()));
}

void Widget_emap_modify_object::backGroundColor()
{
    m_backgroundTouched = true;
    emit backGroundColorChange(emapcolours::lowerName(m_comboBoxBackGround->currentIndex()));
}

void Widget_emap_modify_object::setTypeChange(int type)
{
    // Set here as well as in the spin box's handler, because setValue() emits nothing when the box
    // already holds 90.
    m_angleTouched = true;
    // At 90 the right-hand arrow of a directional hot spot is drawn unturned. If the value
    // changes, ipcAngleChange goes out before picTypeChange.
    m_pSpinBoxAngle->setValue(90);
    if (Model_Settings *s = Model_Settings::instance(); s && s->directionalHotSpots) {
        // Entry 1, the ball symbol, is drawn without an arrow, so it has no angle to set. In the
        // plain style the angle stays hidden, as fill() left it.
        m_pLabAngle->setVisible(type != 1);
        m_pSpinBoxAngle->setVisible(type != 1);
    }
    emit picTypeChange(type);
}
