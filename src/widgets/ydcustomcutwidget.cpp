/*
 * Runs the layout editor dialog on top of a process-wide map of layout records. Making a list item
 * current copies its record to the canvas; canvas edits go back to the record only through
 * commitCurrentLayout, which the save button calls before saveLayoutFile writes the whole map.
 * Adding and deleting change the map at once, but the file only changes on a save. loadLayoutFile
 * works in the other direction, from file to map and sink, and has to run before a dialog is
 * built, because the constructor reads the map once to fill its list.
 */
#include "ydcustomcutwidget.h"

#include "widgets_env.h"
#include "ydaddcustomlayout.h"
#include "ydcombobox.h"
#include "ydcustomscreen.h"
#include "ydlineedit.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Returns a reference to the static pointer so that setLayoutSink can assign through it. The sink
// is not owned here: whoever installs one must set null again before destroying it.
YdCustomLayoutSink *&installedSink()
{
    static YdCustomLayoutSink *sink = nullptr;
    return sink;
}

// Fills in the two corner indexes only. ydCustomScreen::loadLayout works out each area's rectangle
// and cell list from them.
QList<SelScreen> areasOf(const QList<ScreenSelection> &selections)
{
    QList<SelScreen> areas;
    for (const ScreenSelection &s : selections) {
        SelScreen area;
        area.leftTop = s.topLeft;
        area.rightBottom = s.bottomRight;
        areas.append(area);
    }
    return areas;
}

} // namespace

// Built on the first call, so it does not depend on the order of static initialisation. The map
// holds plain pointers, and its own destruction at exit frees no record; clearCustomScreens does
// that.
QMap<int, ydCustomScreen *> &customScreens()
{
    static QMap<int, ydCustomScreen *> registry;
    return registry;
}

void clearCustomScreens()
{
    QMap<int, ydCustomScreen *> &registry = customScreens();
    // The records are widgets, so this has to happen while the application object still exists.
    // qDeleteAll leaves the dead pointers in the map, hence the clear that follows.
    qDeleteAll(registry);
    registry.clear();
}

ydcustomcutwidget::ydcustomcutwidget(const QString &, QWidget *parent)
    : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("ydcustomcutwidget"));
    resize(896, 582);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));

    auto *h3 = new QHBoxLayout;
    h3->setObjectName(QStringLiteral("horizontalLayout_3"));
    auto *h2 = new QHBoxLayout;
    h2->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_addBtn = new QPushButton(wText(720), this);
    m_deleteBtn = new QPushButton(wText(54), this);
    for (QPushButton *b : {m_addBtn, m_deleteBtn}) {
        b->setMinimumWidth(90);
        h2->addWidget(b);
    }
    h3->addLayout(h2);
    h3->addItem(new QSpacerItem(598, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(h3, 0, 0, 1, 2);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("listWidget"));
    m_list->setFixedSize(200, 500);
    grid->addWidget(m_list, 1, 0);

    auto *v = new QVBoxLayout;
    v->setObjectName(QStringLiteral("verticalLayout"));
    auto *h = new QHBoxLayout;
    h->setObjectName(QStringLiteral("horizontalLayout"));
    h->setContentsMargins(0, 0, 0, 4);
    m_nameLabel = new QLabel(wText(1179), this);
    m_nameLabel->setObjectName(QStringLiteral("CutName"));
    m_nameLabel->setMinimumWidth(100);
    m_nameLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_nameEdit = new ydBaseLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("CutNameEdit"));
    m_nameEdit->setReadOnly(true);
    m_sizeBox = new YdXPComboBox(this);
    m_sizeBox->setObjectName(QStringLiteral("CutLayOutBox"));
    m_sizeBox->setMinimumSize(150, 35);
    m_mergeBtn = new QPushButton(wText(1178), this);
    m_unmergeBtn = new QPushButton(wText(1177), this);
    h->addWidget(m_nameLabel);
    h->addWidget(m_nameEdit);
    h->addWidget(m_sizeBox);
    h->addWidget(m_mergeBtn);
    h->addWidget(m_unmergeBtn);
    v->addLayout(h);
    m_canvas = new ydCustomScreen(this);
    m_canvas->setObjectName(QStringLiteral("CustomWidget"));
    m_canvas->setMinimumSize(670, 450);
    // Lifts the upper bound that the ydCustomScreen constructor set with its fixed 670 x 450, so
    // the canvas can grow with the dialog.
    m_canvas->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    v->addWidget(m_canvas);
    grid->addLayout(v, 1, 1);

    auto *h4 = new QHBoxLayout;
    h4->setObjectName(QStringLiteral("horizontalLayout_4"));
    h4->addItem(new QSpacerItem(728, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_saveBtn = new QPushButton(wText(221), this);
    h4->addWidget(m_saveBtn);
    grid->addLayout(h4, 2, 0, 1, 2);

    for (QPushButton *b : {m_addBtn, m_deleteBtn, m_saveBtn, m_unmergeBtn, m_mergeBtn})
        b->setObjectName(QStringLiteral("tablebtn"));
    {
        const QSignalBlocker block(m_sizeBox);
        // Entry i stands for side kMinSide + i. SwitchScreen hands the bare index to setGridSize,
        // which adds kMinSide, and ChangeLayout subtracts it again, so the entries must stay
        // consecutive and start at kMinSide.
        for (int side = ydCustomScreen::kMinSide; side <= ydCustomScreen::kMaxEditorSide; ++side)
            m_sizeBox->addItem(QStringLiteral("%1x%1").arg(side));
        m_sizeBox->setCurrentIndex(0);
    }

    connect(m_sizeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ydcustomcutwidget::SwitchScreen);
    connect(m_mergeBtn, &QPushButton::clicked, this, &ydcustomcutwidget::MergeScreen);
    connect(m_unmergeBtn, &QPushButton::clicked, this, &ydcustomcutwidget::UnmergeScreen);
    // The previous item is ignored, so the outgoing record is not updated: canvas edits not yet
    // committed are replaced by the newly chosen layout.
    connect(m_list, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem *current, QListWidgetItem *) { ChangeLayout(current); });
    connect(m_addBtn, &QPushButton::clicked, this, &ydcustomcutwidget::AddLayout);
    connect(m_deleteBtn, &QPushButton::clicked, this, &ydcustomcutwidget::DelLayout);
    connect(m_saveBtn, &QPushButton::clicked, this, [this] {
        // storedLayouts reads the records and not the canvas, so without this commit the file
        // would miss the edits on screen.
        commitCurrentLayout();
        saveLayoutFile(false);
    });
    // Comes last because it enables or disables the buttons and loads the canvas, all of which
    // must exist by now.
    fillLayoutList();
}

QListWidgetItem *ydcustomcutwidget::appendItem(int layoutIndex, const QString &name)
{
    auto *item = new QListWidgetItem(name);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setSizeHint(QSize(item->sizeHint().width(), 25));
    // The mapping must exist before the item becomes current, since ChangeLayout ignores items it
    // does not find in m_indexOfItem. The list widget takes ownership of the item on the next
    // line.
    m_indexOfItem.insert(item, layoutIndex);
    m_list->addItem(item);
    return item;
}

// Appends without clearing the list first, so it is meant to run once per dialog.
void ydcustomcutwidget::fillLayoutList()
{
    m_canvas->resetPixmap();
    const QMap<int, ydCustomScreen *> &registry = customScreens();
    if (registry.isEmpty()) {
        setEditEnabled(false);
        m_canvas->setGridSize(0);
        return;
    }
    {
        // The first item is loaded once, below, not by each insertion.
        const QSignalBlocker block(m_list);
        for (auto it = registry.cbegin(); it != registry.cend(); ++it) {
            if (it.value())
                appendItem(it.key(), it.value()->name);
        }
        m_list->setCurrentRow(0);
    }
    ChangeLayout(m_list->currentItem());
    // With indexes 21 to 25, kMaxLayouts is 25 - 21 + 1 = 5; a full map leaves AddLayout no free
    // index.
    if (registry.size() == kMaxLayouts)
        m_addBtn->setEnabled(false);
}

int ydcustomcutwidget::currentLayoutIndex() const
{
    return m_indexOfItem.value(m_list->currentItem(), -1);
}

// The add button is left out on purpose of this list's use: it must work while there is no layout
// to edit, and its own state follows the number of layouts.
void ydcustomcutwidget::setEditEnabled(bool enabled)
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_mergeBtn, m_unmergeBtn, m_saveBtn, m_deleteBtn, m_canvas})
        w->setEnabled(enabled);
}

void ydcustomcutwidget::SwitchScreen(int index)
{
    // The pixmap has to take the canvas's present size first, because setGridSize derives the cell
    // rectangles from it. The new grid starts without merged blocks; the record keeps its old ones
    // until the next commit.
    m_canvas->resetPixmap();
    m_canvas->setGridSize(index);
}

void ydcustomcutwidget::MergeScreen()
{
    m_canvas->mergeSelection();
}

void ydcustomcutwidget::UnmergeScreen()
{
    m_canvas->unmergeSelection();
}

void ydcustomcutwidget::ChangeLayout(QListWidgetItem *current)
{
    if (!current || !m_indexOfItem.contains(current))
        return;
    ydCustomScreen *record = customScreens().value(m_indexOfItem.value(current), nullptr);
    if (!record)
        return;
    int rows = 0, columns = 0;
    record->getSize(rows, columns);
    if (rows >= ydCustomScreen::kMinSide && rows <= ydCustomScreen::kMaxEditorSide) {
        // Without the blocker, the index change would run SwitchScreen and build an empty grid
        // just before loadLayout builds the real one. A side outside the editor's range leaves the
        // box as it was.
        const QSignalBlocker block(m_sizeBox);
        m_sizeBox->setCurrentIndex(rows - ydCustomScreen::kMinSide);
    }
    // The canvas and the record may differ in pixel size. loadLayout takes over values, spans,
    // line flags and corner indexes, and computes the rectangles anew for its own pixmap.
    m_canvas->loadLayout(record->cells, record->name, rows, columns, record->areas);
    m_nameEdit->setText(record->name);
}

void ydcustomcutwidget::commitCurrentLayout()
{
    // With no current item this is -1, which is no layout index, so the lookup gives null and
    // nothing is written.
    const int index = currentLayoutIndex();
    ydCustomScreen *record = customScreens().value(index, nullptr);
    if (!record)
        return;
    int rows = 0, columns = 0;
    m_canvas->getSize(rows, columns);
    record->loadLayout(m_canvas->cells, m_canvas->name, rows, columns, m_canvas->areas);
}

void ydcustomcutwidget::AddLayout()
{
    auto *prompt = new YdAddCustomLayout;
    Dialog_Base frame(prompt, wText(1176), this);
    frame.activateWindow();
    frame.setModal(true);
    // The result codes differ between the two dialogs: this prompt goes ahead on 1, the
    // confirmation box in DelLayout on 0.
    if (frame.exec() != 1)
        return;
    QMap<int, ydCustomScreen *> &registry = customScreens();
    int index = -1;
    // Takes the lowest free index, so gaps left by deletions are reused: with 21 and 23 taken, the
    // new layout gets 22.
    for (int i = YdScreenLayoutFile::kFirstCustomIndex; i <= YdScreenLayoutFile::kLastCustomIndex; ++i) {
        if (!registry.contains(i)) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return;
    auto *record = new ydCustomScreen;
    record->index = index;
    record->name = prompt->layoutName();
    // The record keeps its own canvas-sized pixmap, so the cell rectangles
    // it stores do not depend on how large the editor window was.
    record->resetPixmap();
    record->setGridSize(m_sizeBox->currentIndex());
    // The record must be in the map before setCurrentItem, whose signal runs ChangeLayout, which
    // looks it up there to fill the canvas.
    registry.insert(index, record);
    QListWidgetItem *item = appendItem(index, record->name);
    m_list->setCurrentItem(item);
    setEditEnabled(true);
    if (m_list->count() > kMaxLayouts - 1)
        m_addBtn->setEnabled(false);
}

void ydcustomcutwidget::DelLayout()
{
    QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    auto *box = new Widget_ConfirmBox(wText(1180));
    Dialog_Base frame(box, wText(1181), this);
    if (frame.exec() != 0)
        return;
    // Mapping and record go before the item does. Deleting the item takes it out of the list,
    // which can make a neighbour current and run ChangeLayout, and a stale key could later match a
    // new item at the same address.
    const int index = m_indexOfItem.take(item);
    delete customScreens().take(index);
    delete item;
    if (m_list->count() > 0) {
        m_addBtn->setEnabled(true);
        ChangeLayout(m_list->currentItem());
    } else {
        setEditEnabled(false);
    }
}

QString ydcustomcutwidget::layoutFilePath()
{
    QSettings *settings = WidgetsEnv::instance().settings();
    return settings ? YdScreenLayoutFile::pathBesideSettings(settings->fileName()) : QString();
}

QList<CustomScreenLayout> ydcustomcutwidget::storedLayouts()
{
    QList<CustomScreenLayout> layouts;
    const QMap<int, ydCustomScreen *> &registry = customScreens();
    for (auto it = registry.cbegin(); it != registry.cend(); ++it) {
        if (it.value() && it.key() <= YdScreenLayoutFile::kLastCustomIndex) {
            CustomScreenLayout layout = it.value()->toLayout();
            // The map key decides the index in the file, whatever the record's own index field
            // holds.
            layout.index = it.key();
            layouts.append(layout);
        }
    }
    return layouts;
}

bool ydcustomcutwidget::saveLayoutFile(bool quiet)
{
    const QString path = layoutFilePath();
    // An empty path, which layoutFilePath gives when there are no settings, counts as a failed
    // save without a write attempt. The failure is logged even when quiet suppresses the toast.
    const bool ok = !path.isEmpty() && YdScreenLayoutFile::write(path, storedLayouts());
    if (!ok)
        qWarning() << "custom layouts not written to" << path;
    if (!quiet)
        WidgetsEnv::instance().toast(wText(ok ? 1266 : 2769), ok, 3000);
    return ok;
}

YdScreenLayoutFile::ReadResult ydcustomcutwidget::loadLayoutFile()
{
    const YdScreenLayoutFile::ReadResult result = YdScreenLayoutFile::read(layoutFilePath());
    for (const QString &problem : result.problems)
        qWarning().noquote() << "screen.xml:" << problem;
    QMap<int, ydCustomScreen *> &registry = customScreens();
    for (const CustomScreenLayout &layout : result.layouts) {
        auto *record = new ydCustomScreen;
        record->index = layout.index;
        record->resetPixmap();
        // The new record is loaded before the old one is touched, so a refused layout leaves the
        // existing record of that index in place.
        if (!record->loadLayout(layout.cells, layout.name, layout.rows, layout.columns, areasOf(layout.selections))) {
            delete record;
            continue;
        }
        // take gives null for an unused index, and deleting null does nothing. If an index occurs
        // twice, the later layout wins; records whose index is not in the file stay.
        delete registry.take(layout.index);
        registry.insert(layout.index, record);
        // The sink gets the cells as read, not the record's copies with their pixel rectangles.
        if (YdCustomLayoutSink *sink = installedSink())
            sink->setCustomCells(layout.index, layout.cells, layout.rows, layout.columns);
    }
    return result;
}

void ydcustomcutwidget::setLayoutSink(YdCustomLayoutSink *sink)
{
    // Layouts loaded earlier are not passed on to a new sink, so it has to be installed before
    // loadLayoutFile. Null switches the forwarding off.
    installedSink() = sink;
}

YdCustomLayoutSink *ydcustomcutwidget::layoutSink()
{
    return installedSink();
}
