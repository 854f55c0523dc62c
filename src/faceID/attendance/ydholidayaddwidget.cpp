#include "ydholidayaddwidget.h"

#include "holiday_span.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "persiandate.h"
#include "settingreaders.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydlineedit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

enum HolidayText {
    kTypeLabel = 481,
    kRegularText = 1570,
    kIrregularText = 1569,
    kNameLabel = 1566,
    kNamePlaceholder = 1582,
    kStartLabel = 1580,
    kDayLabel = 1588,
    kDaysLabel = 1567,
    kLevelLabel = 1581,
    kRepeatText = 1571,
    kOkText = 715,
    kCancelText = 28,
    kEmptyNameToast = 1589,
    kNoSuchDayToast = 1590,
    kDuplicateNameToast = 1591,
};

constexpr int kTypeRegular = 1;
constexpr int kTypeIrregular = 2;
constexpr int kFirstGregorianYear = 2021;
constexpr int kFirstPersianYear = 1401;
constexpr int kYears = 10;
const char kComboRows[] = "QComboBox QAbstractItemView::item{height:40px;}";

bool persianMode() { return uiLanguageIsPersian(); }

void toast(int text)
{
    if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(languageText(text), false, 0, false, 3000, true);
}

QLabel *label(QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

ydHolidayAddWidget::ydHolidayAddWidget(const QStringList &existingNames, QWidget *parent)
    : Widget_DialogBase(parent), m_form(new Form), m_existingNames(existingNames)
{
    buildForm();
    Form &f = *m_form;
    f.m_labType->setText(languageText(kTypeLabel));
    f.m_rBtnRegular->setText(languageText(kRegularText));
    f.m_rBtnIrregular->setText(languageText(kIrregularText));
    f.m_labName->setText(languageText(kNameLabel));
    f.m_lineName->setPlaceholderText(languageText(kNamePlaceholder));
    f.m_labStartTime->setText(languageText(kStartLabel));
    f.m_labStartTime1->setText(languageText(kStartLabel));
    f.m_labDay->setText(languageText(kDayLabel));
    f.m_labDays->setText(languageText(kDaysLabel));
    f.m_labLevel->setText(languageText(kLevelLabel));
    f.m_chkLoop->setText(languageText(kRepeatText));
    f.m_btnOK->setText(languageText(kOkText));
    f.m_btnCancel->setText(languageText(kCancelText));

    f.m_editStartTime->setDate(QDate::currentDate());
    f.m_editStartTime->setDateOnly(true);
    f.m_sBoxDays->setStyleSheet(QStringLiteral("QSpinBox::up-button{width:0px;}QSpinBox::down-button{width:0px;}"));
    f.m_sBoxDays->setRange(1, 365);
    f.m_sBoxDays->setValue(1);
    f.m_btnOK->setObjectName(QStringLiteral("tablebtn"));
    f.m_btnCancel->setObjectName(QStringLiteral("tablebtn"));
    fillLists();

    m_typeGroup = new QButtonGroup(this);
    m_typeGroup->setExclusive(true);
    m_typeGroup->addButton(f.m_rBtnRegular, kTypeRegular);
    m_typeGroup->addButton(f.m_rBtnIrregular, kTypeIrregular);
    f.m_rBtnRegular->setChecked(true);
    changeType(kTypeRegular);

    connect(m_typeGroup, &QButtonGroup::idClicked, this, &ydHolidayAddWidget::changeType);
    connect(f.m_btnCancel, &QPushButton::clicked, this, &ydHolidayAddWidget::cancelBtnClicked);
    connect(f.m_btnOK, &QPushButton::clicked, this, &ydHolidayAddWidget::okBtnClicked);
}

ydHolidayAddWidget::~ydHolidayAddWidget() { delete m_form; }

void ydHolidayAddWidget::buildForm()
{
    Form &f = *m_form;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    f.widget = new QWidget(this);
    f.widget->setMinimumSize(326, 381); // grows with longer texts
    outer->addWidget(f.widget);
    QWidget *w = f.widget;
    f.gridLayout = new QGridLayout(w);
    f.gridLayout->setObjectName(QStringLiteral("gridLayout"));

    f.m_labType = label(w);
    f.m_rBtnRegular = new QRadioButton(w);
    f.m_rBtnIrregular = new QRadioButton(w);
    for (QRadioButton *b : {f.m_rBtnRegular, f.m_rBtnIrregular})
        b->setMinimumHeight(30);
    auto *typeRow = new QHBoxLayout;
    typeRow->setObjectName(QStringLiteral("horizontalLayout"));
    typeRow->addWidget(f.m_rBtnRegular);
    typeRow->addWidget(f.m_rBtnIrregular);

    f.m_labName = label(w);
    f.m_lineName = new ydBaseLineEdit(w);
    f.m_lineName->setMinimumSize(250, 30);

    f.m_labStartTime = label(w);
    f.m_editStartTime = new YdDateTimeEdit(w);
    f.m_editStartTime->setMinimumHeight(35);

    f.m_labStartTime1 = label(w);
    f.m_comBoxYear = new YdXPComboBox(w);
    f.m_comBoxMon = new YdXPComboBox(w);
    auto *yearRow = new QHBoxLayout;
    yearRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    yearRow->addWidget(f.m_comBoxYear);
    yearRow->addWidget(f.m_comBoxMon);

    f.m_labDay = label(w);
    f.m_comBoxWeekNum = new YdXPComboBox(w);
    f.m_comBoxWeek = new YdXPComboBox(w);
    auto *dayRow = new QHBoxLayout;
    dayRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    dayRow->addWidget(f.m_comBoxWeekNum);
    dayRow->addWidget(f.m_comBoxWeek);

    f.m_labDays = label(w);
    f.m_sBoxDays = new QSpinBox(w);
    f.m_sBoxDays->setMinimumHeight(30);
    f.m_labLevel = label(w);
    f.m_comBoxLevel = new YdXPComboBox(w);
    f.m_chkLoop = new QCheckBox(w);
    f.m_chkLoop->setMinimumHeight(30);

    f.m_btnOK = new QPushButton(w);
    f.m_btnCancel = new QPushButton(w);
    for (QPushButton *b : {f.m_btnOK, f.m_btnCancel})
        b->setMinimumSize(116, 35);
    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout_4"));
    buttons->setSpacing(20);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(f.m_btnOK);
    buttons->addWidget(f.m_btnCancel);

    for (YdXPComboBox *c : {f.m_comBoxYear, f.m_comBoxMon, f.m_comBoxWeekNum, f.m_comBoxWeek, f.m_comBoxLevel}) {
        c->setMinimumHeight(35);
        c->setStyleSheet(QLatin1String(kComboRows));
    }

    QGridLayout *g = f.gridLayout;
    g->addWidget(f.m_labType, 0, 0);
    g->addLayout(typeRow, 0, 2);
    g->addWidget(f.m_labName, 1, 0);
    g->addWidget(f.m_lineName, 1, 2);
    g->addWidget(f.m_labStartTime, 3, 0);
    g->addWidget(f.m_editStartTime, 3, 2);
    g->addWidget(f.m_labStartTime1, 4, 0);
    g->addLayout(yearRow, 4, 2);
    g->addWidget(f.m_labDay, 5, 0);
    g->addLayout(dayRow, 5, 2);
    g->addWidget(f.m_labDays, 6, 0);
    g->addWidget(f.m_sBoxDays, 6, 2);
    g->addWidget(f.m_labLevel, 7, 0);
    g->addWidget(f.m_comBoxLevel, 7, 2);
    g->addWidget(f.m_chkLoop, 8, 2);
    g->addLayout(buttons, 9, 2);
}

void ydHolidayAddWidget::fillLists()
{
    Form &f = *m_form;
    for (int id : {1578, 1575, 1576, 1577})
        f.m_comBoxLevel->addItem(languageText(id));
    const bool persian = persianMode();
    const int firstYear = persian ? kFirstPersianYear : kFirstGregorianYear;
    for (int y = firstYear; y < firstYear + kYears; ++y)
        f.m_comBoxYear->addItem(QString::number(y));
    for (int id = 509; id <= 520; ++id)
        f.m_comBoxMon->addItem(languageText(id));
    for (int id = 1583; id <= 1587; ++id)
        f.m_comBoxWeekNum->addItem(languageText(id));
    // Weeks start on Monday, in Persian on Saturday.
    const QList<int> days = persian ? QList<int>{1558, 1559, 1553, 1554, 1555, 1556, 1557}
                                    : QList<int>{1553, 1554, 1555, 1556, 1557, 1558, 1559};
    for (int id : days)
        f.m_comBoxWeek->addItem(languageText(id));
}

void ydHolidayAddWidget::changeType(int id)
{
    Form &f = *m_form;
    const bool regular = id == kTypeRegular;
    f.m_labStartTime->setVisible(regular);
    f.m_editStartTime->setVisible(regular);
    for (QWidget *w : std::initializer_list<QWidget *>{f.m_labStartTime1, f.m_comBoxYear, f.m_comBoxMon, f.m_labDay,
                                                       f.m_comBoxWeekNum, f.m_comBoxWeek})
        w->setVisible(!regular);
}

void ydHolidayAddWidget::weekdayRule(int *year, int *month, int *weekday, int *n) const
{
    const Form &f = *m_form;
    *year = f.m_comBoxYear->currentText().toInt();
    *month = f.m_comBoxMon->currentIndex() + 1;
    *weekday = f.m_comBoxWeek->currentIndex() + 1;
    *n = f.m_comBoxWeekNum->currentIndex() + 1;
}

int ydHolidayAddWidget::dayOfNthWeekday(int year, int month, int weekday, int n) const
{
    if (persianMode())
        return nthWeekdayOfPersianMonth(year, month, weekday, n);
    // The rule the holiday comes back by in later years.
    return holidayspan::nthWeekdayOfMonth(year, month, weekday, n);
}

void ydHolidayAddWidget::okBtnClicked()
{
    const QString name = m_form->m_lineName->text();
    if (name.isEmpty()) {
        toast(kEmptyNameToast);
        return;
    }
    for (const QString &other : qAsConst(m_existingNames)) {
        if (other != m_startingName && other == name) {
            toast(kDuplicateNameToast);
            return;
        }
    }
    if (m_typeGroup->checkedId() == kTypeIrregular) {
        int year, month, weekday, n;
        weekdayRule(&year, &month, &weekday, &n);
        if (dayOfNthWeekday(year, month, weekday, n) == -1) {
            toast(kNoSuchDayToast);
            return;
        }
    }
    emit doneRequest(0, nullptr);
}

void ydHolidayAddWidget::cancelBtnClicked() { emit doneRequest(-1, nullptr); }

YdAttendanceHoliday ydHolidayAddWidget::getHoliday() const
{
    const Form &f = *m_form;
    YdAttendanceHoliday h;
    h.holiday = f.m_lineName->text();
    h.days = f.m_sBoxDays->value();
    h.grade = f.m_comBoxLevel->currentIndex();
    h.annualCycle = f.m_chkLoop->isChecked();
    const int type = m_typeGroup->checkedId();
    if (type == kTypeRegular) {
        h.holidayType = kTypeRegular;
        h.date = f.m_editStartTime->date();
    } else if (type == kTypeIrregular) {
        int year, month, weekday, n;
        weekdayRule(&year, &month, &weekday, &n);
        const int day = dayOfNthWeekday(year, month, weekday, n);
        h.holidayType = kTypeIrregular;
        h.date = persianMode() ? fromPersianDate(year, month, day) : QDate(year, month, day);
    }
    return h;
}

void ydHolidayAddWidget::selectYear(int year)
{
    QComboBox *years = m_form->m_comBoxYear;
    const QString text = QString::number(year);
    int at = years->findText(text);
    if (at < 0) {
        // A holiday of a year outside the list keeps its year rather than
        // moving to the first one listed.
        at = 0;
        while (at < years->count() && years->itemText(at).toInt() < year)
            ++at;
        years->insertItem(at, text);
    }
    years->setCurrentIndex(at);
}

void ydHolidayAddWidget::setHoliday(YdAttendanceHoliday holiday)
{
    Form &f = *m_form;
    m_startingName = holiday.holiday;
    f.m_lineName->setText(holiday.holiday);
    f.m_sBoxDays->setValue(holiday.days);
    f.m_comBoxLevel->setCurrentIndex(holiday.grade);
    if (holiday.annualCycle)
        f.m_chkLoop->setChecked(true);
    if (holiday.holidayType == kTypeIrregular && holiday.date.isValid()) {
        int year, month, day, weekday;
        if (persianMode()) {
            const PersianDate p = toPersianDate(holiday.date);
            year = p.year();
            month = p.month();
            day = p.day();
            weekday = p.dayOfWeek() + 1; // Saturday = 1
        } else {
            year = holiday.date.year();
            month = holiday.date.month();
            day = holiday.date.day();
            weekday = holiday.date.dayOfWeek(); // Monday = 1
        }
        const int n = (day + 6) / 7;
        selectYear(year);
        f.m_comBoxMon->setCurrentIndex(month - 1);
        f.m_comBoxWeekNum->setCurrentIndex(n - 1);
        f.m_comBoxWeek->setCurrentIndex(weekday - 1);
        f.m_rBtnIrregular->setChecked(true);
        changeType(kTypeIrregular);
        return;
    }
    if (holiday.holidayType == kTypeRegular && holiday.date.isValid())
        f.m_editStartTime->setDate(holiday.date);
    f.m_rBtnRegular->setChecked(true);
    changeType(kTypeRegular);
}
