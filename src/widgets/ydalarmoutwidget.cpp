/*
 * Builds a grid of check boxes with a select-all box and OK and Cancel buttons, and returns the
 * selection as names, bytes or bit masks. Both constructors turn their input into one entry list
 * and hand it to build(), which creates the boxes, ticks the preset ones and connects the signals
 * last. From then on a running count of ticked boxes links the grid and the select-all box in both
 * directions. The getters read the boxes themselves, by position or, for the masks, by key.
 */
#include "ydalarmoutwidget.h"

#include "model_settings.h"
#include "widgets_env.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One value for the whole process, read while a dialog is built: a later change doesn't restyle
// dialogs that already exist. Default means that the settings record decides.
ydAlarmOutWidget::ButtonTheme &currentTheme()
{
    static ydAlarmOutWidget::ButtonTheme theme = ydAlarmOutWidget::ButtonTheme::Default;
    return theme;
}

const char kWhiteText[] = "color:#ffffff";

} // namespace

void ydAlarmOutWidget::setButtonTheme(ButtonTheme theme)
{
    currentTheme() = theme;
}

ydAlarmOutWidget::ButtonTheme ydAlarmOutWidget::themeOf(const Model_Settings &record)
{
    // The record names its customer looks by their colours.
    const struct {
        bool Model_Settings::*flag;
        ButtonTheme theme;
    } looks[] = {
        {&Model_Settings::lightOrangeLook, ButtonTheme::RedOrange}, // #fa4616
        {&Model_Settings::whiteGreenLook, ButtonTheme::Green},      // #00b450
        {&Model_Settings::greyLook, ButtonTheme::Gray},
        {&Model_Settings::amberLook, ButtonTheme::Gold},            // #D2AF1F
        {&Model_Settings::maroonLook, ButtonTheme::DarkRed},        // #932900
        {&Model_Settings::violetLook, ButtonTheme::Purple},
        {&Model_Settings::tangerineLook, ButtonTheme::Orange},      // #f36c21
        {&Model_Settings::tealLook, ButtonTheme::Teal},             // #23a3a4
    };
    // The first set flag wins, so the order of the table would matter if two were set. A new look
    // needs a row here, an enum value and a case in buttonStyle().
    for (const auto &look : looks)
        if (record.*look.flag)
            return look.theme;
    return ButtonTheme::Default;
}

QString ydAlarmOutWidget::buttonStyle(ButtonTheme theme)
{
    switch (theme) {
    case ButtonTheme::RedOrange: return QStringLiteral("background-color:#fa4616");
    case ButtonTheme::Green: return QStringLiteral("background-color:#00b450; color:#ffffff");
    // An empty style makes build() leave the buttons with the style they inherit.
    case ButtonTheme::Gray: return QString();
    case ButtonTheme::Gold: return QStringLiteral("background-color:#D2AF1F;");
    case ButtonTheme::DarkRed: return QStringLiteral("background-color:#932900;");
    case ButtonTheme::Purple: return QStringLiteral("background-color:#9604fb;");
    case ButtonTheme::Orange: return QStringLiteral("background-color:#f36c21;");
    case ButtonTheme::Teal: return QStringLiteral("background-color:#23a3a4");
    case ButtonTheme::Default: break;
    }
    // White text: the style sheet's light grey reads at 4:1 on this blue.
    return QStringLiteral("background-color:#336ED3; color:#ffffff");
}

ydAlarmOutWidget::ydAlarmOutWidget(QMap<int, QString> entries, QStringList checkedNames, bool whiteText, QWidget *parent)
    : Widget_DialogBase(parent)
{
    QList<Entry> list;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        list.append({it.key(), it.value()});
    build(list, true, checkedNames, whiteText);
}

ydAlarmOutWidget::ydAlarmOutWidget(QStringList entries, QStringList checkedNames, bool whiteText, QWidget *parent)
    : Widget_DialogBase(parent)
{
    QList<Entry> list;
    // The 0 is only a filler. With keyed false no box enters m_boxByKey, so getAlarmOutMasks()
    // adds nothing for this form.
    for (const QString &name : qAsConst(entries))
        list.append({0, name});
    build(list, false, checkedNames, whiteText);
}

ydAlarmOutWidget::~ydAlarmOutWidget() = default;

void ydAlarmOutWidget::build(const QList<Entry> &entries, bool keyed, const QStringList &checkedNames, bool whiteText)
{
    auto *outer = new QVBoxLayout;
    auto *top = new QHBoxLayout;
    m_checkAll = new QCheckBox(wText(227), this);
    if (whiteText)
        m_checkAll->setStyleSheet(QLatin1String(kWhiteText));
    top->addWidget(m_checkAll);
    top->addStretch();
    outer->addLayout(top);

    const int n = entries.size();
    // 16 entries fill four rows of four; 17 switch to eight columns and take three rows, the last
    // with one box.
    const int columns = n <= 16 ? 4 : 8;
    m_grid = new QGridLayout;
    for (int i = 0; i < n; ++i) {
        const Entry &e = entries.at(i);
        // Only the recorder's own output (key 0, named "Local") reads as the
        // local output: a camera named "Local Gate" keeps its name.
        const QString shown = keyed && e.key == 0 && e.name == QLatin1String("Local") ? wText(1520) : e.name;
        auto *box = new QCheckBox(shown, this);
        box->setTristate(false);
        box->setAttribute(Qt::WA_LayoutUsesWidgetRect);
        if (whiteText)
            box->setStyleSheet(QLatin1String(kWhiteText));
        m_boxes.append(box);
        if (keyed)
            m_boxByKey.insert(e.key, box);
        m_grid->addWidget(box, i / columns, i % columns);
        // Compared with the entry's own name, not the shown text, so "Local" also finds the box
        // that reads wText(1520). A name that occurs twice ticks both boxes.
        if (checkedNames.contains(e.name)) {
            // Counted by hand because the boxes aren't connected yet. Connecting them before this
            // loop would count each preset box twice.
            ++m_checkedCount;
            box->setChecked(true);
        }
    }
    m_grid->setSpacing(5);
    m_grid->setContentsMargins(0, 5, 0, 5);

    if (n <= 128) {
        outer->addLayout(m_grid);
    } else {
        m_scroll = new QScrollArea(this);
        m_scroll->setMinimumWidth(560);
        auto *inner = new QWidget;
        // The layout goes in before setWidget(), as QScrollArea requires, and moves the boxes from
        // the dialog to the inner widget.
        inner->setLayout(m_grid);
        m_scroll->setWidget(inner);
        m_scroll->setWidgetResizable(true);
        m_scroll->setStyleSheet(QStringLiteral("background-color:#00000000"));
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        outer->addWidget(m_scroll);
    }
    // Also true for an empty list, where 0 equals 0 and select-all starts ticked.
    if (m_checkedCount == n)
        m_checkAll->setChecked(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_btnOk = new QPushButton(wText(715), this);
    m_btnCancel = new QPushButton(wText(28), this);
    ButtonTheme theme = currentTheme();
    // The record is consulted only without an override; if there is no record either, the Default
    // style stays.
    if (theme == ButtonTheme::Default)
        if (const Model_Settings *record = Model_Settings::instance())
            theme = themeOf(*record);
    const QString style = buttonStyle(theme);
    for (QPushButton *b : {m_btnOk, m_btnCancel}) {
        b->setMinimumSize(60, 30);
        if (!style.isEmpty())
            b->setStyleSheet(style);
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);
    outer->setSpacing(10);
    outer->setContentsMargins(10, 10, 10, 10);
    setLayout(outer);

    connect(m_checkAll, &QCheckBox::stateChanged, this, &ydAlarmOutWidget::onCheckAllStateChanged);
    connect(m_btnOk, &QPushButton::clicked, this, [this] { emit doneRequest(ResultType(0), nullptr); });
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { emit doneRequest(ResultType(-1), nullptr); });
    for (QCheckBox *box : qAsConst(m_boxes))
        connect(box, &QCheckBox::stateChanged, this, &ydAlarmOutWidget::onBoxStateChanged);
}

// Setting the select-all box here can call onCheckAllStateChanged() at once, before this method
// returns; that method is written to allow for it.
void ydAlarmOutWidget::onBoxStateChanged(int state)
{
    if (state == Qt::Unchecked)
        --m_checkedCount;
    else if (state == Qt::Checked)
        ++m_checkedCount;
    m_checkAll->setCheckState(m_checkedCount == m_boxes.size() ? Qt::Checked : Qt::Unchecked);
}

void ydAlarmOutWidget::onCheckAllStateChanged(int state)
{
    // Tells a click on select-all from an update by onBoxStateChanged(). When one of four ticked
    // boxes is cleared, the count is already 3 as select-all turns off, so the other three stay.
    // When the user clears select-all, the count is still 4 and all are cleared. It is read before
    // the loops because they change the count.
    const bool allChecked = m_checkedCount == m_boxes.size();
    if (state == Qt::Checked) {
        for (QCheckBox *box : qAsConst(m_boxes))
            box->setCheckState(Qt::Checked);
    } else if (state == Qt::Unchecked && allChecked) {
        for (QCheckBox *box : qAsConst(m_boxes))
            box->setCheckState(Qt::Unchecked);
    }
}

QStringList ydAlarmOutWidget::getCheckedNames() const
{
    QStringList names;
    for (const QCheckBox *box : m_boxes)
        if (box->isChecked())
            names.append(box->text());
    return names;
}

// Bits follow the grid position, not the key, lowest bit first. With ten boxes and numbers 0, 3
// and 9 ticked the result is 9, 2.
QList<quint8> ydAlarmOutWidget::getAlarmOutBits() const
{
    QList<quint8> bytes;
    quint8 current = 0;
    for (int i = 0; i < m_boxes.size(); ++i) {
        if (i > 0 && i % 8 == 0) {
            bytes.append(current);
            current = 0;
        }
        if (m_boxes.at(i)->isChecked())
            current |= quint8(1u << (i % 8));
    }
    // A full byte is stored only when the next one begins, so the last is still pending here.
    // Eight boxes give one byte, and no boxes give a single 0.
    bytes.append(current);
    return bytes;
}

// Bits are added to what the words already hold, so the caller sets them to zero first if it wants
// this selection alone. A null pointer drops its 32 keys, and keys outside 0 to 127 are ignored.
void ydAlarmOutWidget::getAlarmOutMasks(qint32 *w0, qint32 *w1, qint32 *w2, qint32 *w3) const
{
    qint32 *words[4] = {w0, w1, w2, w3};
    for (auto it = m_boxByKey.cbegin(); it != m_boxByKey.cend(); ++it) {
        const int k = it.key();
        if (k < 0 || k > 127 || !it.value()->isChecked())
            continue;
        qint32 *w = words[k / 32];
        // Key 37 sets bit 5 of the second word. The shift is done unsigned because key 31 reaches
        // the sign bit.
        if (w)
            *w = qint32(quint32(*w) | (1u << (k % 32)));
    }
}

void ydAlarmOutWidget::showEvent(QShowEvent *e)
{
    emit changePos();
    Widget_DialogBase::showEvent(e);
}
