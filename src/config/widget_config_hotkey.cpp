/*
 * Shows the actions and their keys as a two-column table and writes the edited bindings to the
 * settings. The model holds each binding as an index into hotkeyNameList(), which it refills on
 * each load. A key captured by the delegate reaches the model through ModifyHotRes and stays in
 * memory until saveSettings() has found no duplicates. Loading and saving both take their rows
 * from rowNumbers(), which is what keeps a table row and its setting together.
 */
#include "widget_config_hotkey.h"

#include "device_login_mode.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "model_settings.h"
#include "presetcruisedelegate.h"

#include <QBrush>
#include <QColor>
#include <QGridLayout>
#include <QHeaderView>
#include <QMap>
#include <QSettings>
#include <QTableView>

namespace {

// The customer profile that renames the cruise page renames its row too.
constexpr int kCruiseRenameProfile = 5;
constexpr int kCruiseText = 630, kPatrolText = 2625;
constexpr int kUsedMoreThanOnceText = 1403;
constexpr int kActionHeader = 1413, kKeyHeader = 1414;
constexpr int kCentred = Qt::AlignCenter;   // 132
// The customer build with the grey colour scheme of this configuration page
// (its caption frame and file tab are #b9b9b9) paints the hot-key rows in
// two greys of its own instead of the view's alternating colours.
constexpr int kAlternateColourSchemeProfile = 10;
const QColor kEvenRowColour(QStringLiteral("#f5f7f8")), kOddRowColour(QStringLiteral("#c1c1c1"));

// The entry is a pointer to member, so the table needs no settings object until a row is resolved
// with s->*entry. The text is a languageText number.
struct Row {
    SettingEntry Model_Settings::*entry;
    int text;
};

// Rows in the order of the page; device-login mode keeps rows 1, 5, 8 and 10.
const Row kRows[] = {
    {&Model_Settings::hotkeyRecordType, 2743},  {&Model_Settings::hotkeyOpenPreview, 131},
    {&Model_Settings::hotkeyOpenPlayBack, 213}, {&Model_Settings::hotkeyOpenSystem, 276},
    {&Model_Settings::hotkeyOpenEvent, 4},      {&Model_Settings::hotkeyOpenMoniton, kCruiseText},
    {&Model_Settings::hotkeyOpenEquipment, 843}, {&Model_Settings::hotkeyLockScreen, 440},
    {&Model_Settings::hotkeySwitchUser, 274},   {&Model_Settings::hotkeyAlarmSound, 1411},
    {&Model_Settings::hotkeyLocalRecord, 1042},
};
// Zero-based positions in kRows: 4 is the fifth row, hotkeyOpenEvent.
const int kDeviceLoginRows[] = {0, 4, 7, 9};

// Maps table rows to positions in kRows. In device-login mode table row 1 is kRows[4]; otherwise
// the two numbers are equal. The mode is read at each call, so loaded keys and rowEntries() match
// only while it stays the same.
QVector<int> rowNumbers()
{
    QVector<int> out;
    if (DeviceLoginMode != 0) {
        for (int r : kDeviceLoginRows)
            out << r;
    } else {
        for (int r = 0; r < int(std::size(kRows)); ++r)
            out << r;
    }
    return out;
}

// The order here gives the stored numbers their meaning: 0 is F1, 11 is F12, 12 is CTRL+A and 37
// is CTRL+Z. Reordering the names would silently rebind existing settings. The list is shared, so
// it is cleared first and repeated loads don't lengthen it.
void fillKeyNames()
{
    QStringList &names = hotkeyNameList();
    names.clear();
    for (int i = 1; i <= 12; ++i)
        names << QStringLiteral("F%1").arg(i);
    for (char c = 'A'; c <= 'Z'; ++c)
        names << QStringLiteral("CTRL+") + QLatin1Char(c);
}

} // namespace

HotkeyItemModel::HotkeyItemModel(QObject *parent) : QAbstractTableModel(parent)
{
    m_headers << languageText(kActionHeader) << languageText(kKeyHeader);
    loadKeys(false);
}

int HotkeyItemModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_keys.size(); }

int HotkeyItemModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_headers.size(); }

// The pointers refer to members of the settings instance; the caller doesn't own them.
QVector<const SettingEntry *> HotkeyItemModel::rowEntries() const
{
    QVector<const SettingEntry *> out;
    const Model_Settings *s = Model_Settings::instance();
    for (int r : rowNumbers())
        out << &(s->*kRows[r].entry);
    return out;
}

void HotkeyItemModel::loadKeys(bool defaults)
{
    // Labels and keys are emptied and refilled inside the reset, so an attached view never reads
    // one list without the other.
    beginResetModel();
    m_labels.clear();
    m_keys.clear();
    const Model_Settings *s = Model_Settings::instance();
    for (int r : rowNumbers()) {
        int text = kRows[r].text;
        // kRows is constant, so the profile's different caption is swapped in here, on each load.
        if (text == kCruiseText && s->hasCustomerProfileFlag(kCruiseRenameProfile))
            text = kPatrolText;
        m_labels << languageText(text);
        const SettingEntry &e = s->*kRows[r].entry;
        // Defaults go only into m_keys; the stored bindings stay as they are until a save.
        m_keys << (defaults ? e.defaultValue.toInt() : settingIntValue(e));
    }
    fillKeyNames();
    endResetModel();
}

QVariant HotkeyItemModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_keys.size())
        return {};
    if (role == Qt::TextAlignmentRole)
        return kCentred;
    // value() gives an empty string for an index outside the name list, so a stored -1 or 38 shows
    // a blank cell.
    if (role == Qt::DisplayRole)
        return index.column() == 0 ? QVariant(m_labels.value(index.row()))
                                   : QVariant(hotkeyNameList().value(m_keys.at(index.row())));
    if (role == Qt::EditRole && index.column() == 1)
        return hotkeyNameList().value(m_keys.at(index.row()));
    if (role == Qt::BackgroundRole && Model_Settings::instance()->hasCustomerProfileFlag(kAlternateColourSchemeProfile))
        return QBrush(index.row() % 2 == 0 ? kEvenRowColour : kOddRowColour);
    return {};
}

bool HotkeyItemModel::setData(const QModelIndex &index, const QVariant &, int)
{
    // The binding itself changes through ModifyHotRes; the editor's commit
    // only refreshes the cell.
    if (!index.isValid() || index.row() >= m_keys.size())
        return false;
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags HotkeyItemModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() == 1)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant HotkeyItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_headers.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_headers.at(section);
    if (role == Qt::TextAlignmentRole)
        return kCentred;
    return {};
}

// Changes the binding in memory without a signal; the cell is refreshed by setData(). Duplicates
// are accepted here, so two keys can be swapped one after the other, and are refused only in
// saveSettings().
void HotkeyItemModel::ModifyHotRes(int row, int keyIndex)
{
    if (row >= 0 && row < m_keys.size())
        m_keys[row] = keyIndex;
}

widget_config_hotkey::widget_config_hotkey(QWidget *parent)
    : QWidget(parent), m_model(new HotkeyItemModel(this)), m_delegate(new HotkeyItemDelegate(this)),
      m_view(new QTableView(this))
{
    auto *grid = new QGridLayout(this);
    grid->addWidget(m_view, 0, 0);
    // The model loaded its rows in its own constructor, so the view has content at once.
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setFixedHeight(30);
    m_view->setMouseTracking(true);
    m_view->horizontalHeader()->setMouseTracking(true);
    m_view->setAlternatingRowColors(true);
    m_view->setShowGrid(false);
    m_view->resizeColumnsToContents();
    m_view->setColumnWidth(0, 400);
    m_view->setColumnWidth(1, 100);
    // Edits change the bindings only through this connection, because setData() ignores the value
    // it is given.
    connect(m_delegate, &HotkeyItemDelegate::ModifyHotReq, m_model, &HotkeyItemModel::ModifyHotRes);
}

bool widget_config_hotkey::saveSettings()
{
    // Counts the rows using each key index: F1 on two rows gives seen[0] == 2.
    QMap<int, int> seen;
    for (int k : m_model->keyIndexes())
        ++seen[k];
    // The map is sorted by index, so the names come out in key-list order, such as "F1 CTRL+A ".
    // The range test protects at(), which must not be given an index outside the list.
    QString duplicates;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        if (it.value() > 1 && it.key() >= 0 && it.key() < hotkeyNameList().size())
            duplicates += hotkeyNameList().at(it.key()) + QLatin1Char(' ');
    // Counted apart from the names: an index outside the list that two rows share also stops the
    // save, though it adds no name to the message.
    bool clash = false;
    for (int n : seen)
        clash = clash || n > 1;
    if (clash) {
        if (Model_MsgHelper *m = Model_MsgHelper::instance())
            m->showMessage(QStringLiteral("%1%2").arg(duplicates, languageText(kUsedMoreThanOnceText)), false, 0, false, 3000,
                           true);
        return false;
    }
    // Reached only when no key is shared, so a refused save leaves every stored binding untouched.
    // In device-login mode just the four listed rows are written.
    const QVector<const SettingEntry *> entries = m_model->rowEntries();
    for (int r = 0; r < entries.size(); ++r)
        Model_Settings::qsettings()->setValue(entries[r]->key, m_model->keyIndexes().value(r));
    return true;
}

// Only the table changes; the defaults are stored by the next successful saveSettings().
void widget_config_hotkey::restoreDefaults() { m_model->loadKeys(true); }
