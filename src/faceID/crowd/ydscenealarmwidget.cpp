/*
 * Builds the dialog's three rows and translates between the stored texts and the entries its lists
 * show. The setters fill the lists with times that carry the translated unit, and the getters
 * strip that unit again. Both time lists go through selectStored, so a time outside the four
 * offered ones survives the round trip. The output selection is edited live: the pop-up's check
 * signals change m_selAlarmOut at once, before OK or Cancel is pressed.
 */
#include "ydscenealarmwidget.h"

#include "language_text.h"
#include "ydcombobox.h"
#include "ydscenepopupwidget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>

namespace {
// Ids looked up through languageText. The lists are filled and read back with the same texts, so
// the language has to stay the same in between for Off and the unit to be recognised.
enum SceneAlarmText {
    TextBuzzer = 957,
    TextAlarmOut = 1540,
    TextAlarmOutTip = 2753,
    TextLatchTime = 1440,
    TextUnit = 1452,
    TextOff = 70,
    TextOk = 715,
    TextCancel = 28,
};
const char *const kSeconds[] = {"10", "20", "40", "60"};

// The control sits at the left and the expanding spacer takes the rest of the width. The row has
// no parent until grid->addLayout adopts it; the control already belongs to the dialog.
QHBoxLayout *controlRow(QWidget *control)
{
    auto *row = new QHBoxLayout;
    row->addWidget(control);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    return row;
}

QString unit() { return languageText(TextUnit); }

// The stored value as a count of seconds: digits only, as the recorder
// writes them.
bool storedSeconds(const QString &value, int &seconds)
{
    // An empty text would pass the digit loop, so it is turned away first. The loop keeps out
    // forms that toInt would accept, such as "+5" or " 5".
    if (value.isEmpty())
        return false;
    for (const QChar c : value)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    // Digits alone can still exceed an int: "99999999999" leaves ok false, and selectStored then
    // falls back to the first entry.
    seconds = value.toInt(&ok);
    return ok;
}

// Makes the stored value current. A time the recorder holds that is not one
// of the offered entries becomes an entry of its own, placed by its number,
// so that confirming the dialog for another change writes it back unchanged.
// What is no time at all gets the first entry: an entry of the unit alone
// would be written back as an empty time.
void selectStored(YdXPComboBox *box, const QString &value, int firstSeconds)
{
    int at = box->findText(value + unit());
    int seconds = 0;
    if (at < 0 && !storedSeconds(value, seconds)) {
        at = 0;
    } else if (at < 0) {
        at = box->count();
        // Looks for the first larger time, starting behind entries that are no times (index 1 for
        // the buzzer, whose entry 0 is Off). A stored 30 passes 10 and 20, meets 40 and goes in at
        // index 3; 90 meets nothing larger and is appended.
        for (int i = firstSeconds; i < box->count(); ++i) {
            QString entry = box->itemText(i);
            if (!unit().isEmpty())
                entry.remove(unit(), Qt::CaseSensitive);
            if (entry.toInt() > seconds) {
                at = i;
                break;
            }
        }
        box->insertItem(at, value + unit());
    }
    box->setCurrentIndex(at);
}
} // namespace

ydSceneAlarmWidget::ydSceneAlarmWidget(QWidget *parent)
    : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("ydSceneAlarmWidget"));
    resize(257, 174);
    auto *grid = new QGridLayout(this);
    grid->setHorizontalSpacing(10);
    m_LabBuzzer = new QLabel(languageText(TextBuzzer), this);
    m_LabBuzzer->setObjectName(QStringLiteral("m_LabBuzzer"));
    m_CombBuzzer = new YdXPComboBox(this);
    m_CombBuzzer->setObjectName(QStringLiteral("m_CombBuzzer"));
    m_CombBuzzer->setMinimumSize(120, 35);
    m_LabAlarmOut = new QLabel(languageText(TextAlarmOut), this);
    m_LabAlarmOut->setObjectName(QStringLiteral("m_LabAlarmOut"));
    m_BtnAlarmOut = new QPushButton(this);
    m_BtnAlarmOut->setObjectName(QStringLiteral("m_BtnAlarmOut"));
    m_BtnAlarmOut->setMinimumSize(35, 35);
    m_BtnAlarmOut->setMaximumSize(65, 35);
    m_BtnAlarmOut->setToolTip(languageText(TextAlarmOutTip));
    // The button carries no text of its own: a mark says it opens a list.
    m_BtnAlarmOut->setText(QStringLiteral("..."));
    m_LabLatchTime = new QLabel(languageText(TextLatchTime), this);
    m_LabLatchTime->setObjectName(QStringLiteral("m_LabLatchTime"));
    m_CombLatchTime = new YdXPComboBox(this);
    m_CombLatchTime->setObjectName(QStringLiteral("m_CombLatchTime"));
    m_CombLatchTime->setMinimumSize(120, 35);
    const struct {
        QLabel *label;
        QWidget *control;
    } rows[] = {{m_LabBuzzer, m_CombBuzzer}, {m_LabAlarmOut, m_BtnAlarmOut}, {m_LabLatchTime, m_CombLatchTime}};
    // Column 0 indents, column 1 holds the label and column 2 the control. r ends at 3, the row
    // where the buttons then span all three columns.
    int r = 0;
    for (const auto &row : rows) {
        grid->addItem(new QSpacerItem(37, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), r, 0);
        grid->addWidget(row.label, r, 1);
        grid->addLayout(controlRow(row.control), r, 2);
        ++r;
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_btnOk = new QPushButton(languageText(TextOk), this);
    m_btnCancel = new QPushButton(languageText(TextCancel), this);
    for (QPushButton *b : {m_btnOk, m_btnCancel}) {
        b->setObjectName(QStringLiteral("tablebtn"));
        b->setMinimumSize(80, 30);
        buttons->addWidget(b);
    }
    grid->addLayout(buttons, r, 0, 1, 3);
    setStyleSheet(QStringLiteral("ydSceneAlarmWidget QLabel{color: #000000;}"));
    connect(m_BtnAlarmOut, &QPushButton::clicked, this, &ydSceneAlarmWidget::on_m_BtnAlarmOut_clicked);
    connect(m_btnOk, &QPushButton::clicked, this, [this] { emit doneRequest(1, nullptr); });
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { emit doneRequest(0, nullptr); });
}

ydSceneAlarmWidget::~ydSceneAlarmWidget()
{
    // The pop-up is created without a parent, so destroying the dialog would not take it along.
    // The QPointer is null if it has already gone.
    if (m_popup)
        m_popup->deleteLater();
}

void ydSceneAlarmWidget::setBuzzer(const QString &value)
{
    if (value.isEmpty())
        return;
    m_CombBuzzer->clear();
    m_CombBuzzer->insertItem(m_CombBuzzer->count(), languageText(TextOff));
    for (const char *s : kSeconds)
        m_CombBuzzer->insertItem(m_CombBuzzer->count(), QLatin1String(s) + unit());
    if (value == QLatin1String("0"))
        m_CombBuzzer->setCurrentIndex(0);
    else
        selectStored(m_CombBuzzer, value, 1);
}

void ydSceneAlarmWidget::setLatchTime(const QString &value)
{
    if (value.isEmpty())
        return;
    m_CombLatchTime->clear();
    for (const char *s : kSeconds)
        m_CombLatchTime->insertItem(m_CombLatchTime->count(), QLatin1String(s) + unit());
    selectStored(m_CombLatchTime, value, 0);
}

void ydSceneAlarmWidget::setAlarmOutData(const QString &popupName, const QStringList &all, const QStringList &selected)
{
    m_popupName = popupName;
    m_allAlarmOut = all;
    m_selAlarmOut = selected;
}

QString ydSceneAlarmWidget::getBuzzer() const
{
    const QString text = m_CombBuzzer->currentText();
    // Off has no unit and travels as "0". The check for an empty text keeps a missing translation
    // of Off from turning an empty list into "0".
    if (text == languageText(TextOff) && !text.isEmpty())
        return QStringLiteral("0");
    QString v = text;
    if (!unit().isEmpty())
        v.remove(unit(), Qt::CaseSensitive);
    return v;
}

QString ydSceneAlarmWidget::getLatchTime() const
{
    QString v = m_CombLatchTime->currentText();
    if (!unit().isEmpty())
        v.remove(unit(), Qt::CaseSensitive);
    return v;
}

void ydSceneAlarmWidget::on_m_BtnAlarmOut_clicked()
{
    auto *popup = new ydScenePopupWidget(nullptr);
    m_popup = popup;
    popup->setItems(m_popupName, m_allAlarmOut, m_selAlarmOut);
    connect(popup, &ydScenePopupWidget::sendCboxReq, this,
            [this](const QString &, const QString &name, int state) { onAlarmOutChecked(name, state); });
    popup->move(m_BtnAlarmOut->mapToGlobal(QPoint(0, m_BtnAlarmOut->height())));
    popup->show();
}

void ydSceneAlarmWidget::onAlarmOutChecked(const QString &name, int state)
{
    // 2 and 0 are Qt::Checked and Qt::Unchecked; a partly checked 1 changes nothing. A name
    // already in the list is not added twice.
    if (state == 2) {
        if (!m_selAlarmOut.contains(name, Qt::CaseSensitive))
            m_selAlarmOut << name;
    } else if (state == 0) {
        m_selAlarmOut.removeAll(name);
    }
}
