#include "ydattributeswidget.h"

#include "aisearchhooks.h"
#include "language_text.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace {

// The all box of every attribute (UI text).
constexpr int kAllText = 227;

QCheckBox *box(QWidget *parent, const char *name)
{
    auto *b = new QCheckBox(parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QLabel *label(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

YdAttributesWidget::YdAttributesWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Form)
{
    setupUi();
    setWindowFlags(windowFlags() | Qt::Popup);
    initPanel();
}

YdAttributesWidget::~YdAttributesWidget() { delete ui; }

void YdAttributesWidget::setupUi()
{
    setObjectName(QStringLiteral("YdAttributesWidget"));
    resize(400, 293);
    Form &f = *ui;
    f.gridLayout = new QGridLayout(this);
    f.gridLayout->setObjectName(QStringLiteral("gridLayout"));
    f.label = label(this, "label");
    f.label_2 = label(this, "label_2");
    f.label_3 = label(this, "label_3");
    f.label_4 = label(this, "label_4");
    f.label_5 = label(this, "label_5");
    f.m_CheGenderAll = box(this, "m_CheGenderAll");
    f.m_CheMale = box(this, "m_CheMale");
    f.m_CheFemale = box(this, "m_CheFemale");
    f.m_CheAgeAll = box(this, "m_CheAgeAll");
    f.m_CheUnder18 = box(this, "m_CheUnder18");
    f.m_Che1825 = box(this, "m_Che1825");
    f.m_Che2630 = box(this, "m_Che2630");
    f.m_Che3135 = box(this, "m_Che3135");
    f.m_Che3640 = box(this, "m_Che3640");
    f.m_Che4150 = box(this, "m_Che4150");
    f.m_CheOn51 = box(this, "m_CheOn51");
    f.m_CheMaskAll = box(this, "m_CheMaskAll");
    f.m_CheNoMask = box(this, "m_CheNoMask");
    f.m_CheExistMask = box(this, "m_CheExistMask");
    f.m_CheGlassesAll = box(this, "m_CheGlassesAll");
    f.m_CheNoGlasses = box(this, "m_CheNoGlasses");
    f.m_CheExistGlasses = box(this, "m_CheExistGlasses");
    f.m_CheExpressAll = box(this, "m_CheExpressAll");
    f.m_CheExpress = box(this, "m_CheExpress");
    f.m_CheSmile = box(this, "m_CheSmile");
    f.m_CheLaugh = box(this, "m_CheLaugh");

    QGridLayout *g = f.gridLayout;
    g->addWidget(f.label, 0, 0);
    g->addWidget(f.m_CheGenderAll, 0, 1);
    g->addWidget(f.m_CheMale, 0, 2);
    g->addWidget(f.m_CheFemale, 0, 3);
    g->addWidget(f.label_2, 1, 0);
    g->addWidget(f.m_CheAgeAll, 1, 1);
    g->addWidget(f.m_CheUnder18, 1, 2);
    g->addWidget(f.m_Che1825, 1, 3);
    g->addWidget(f.m_Che2630, 1, 4);
    g->addWidget(f.m_Che3135, 2, 2);
    g->addWidget(f.m_Che3640, 2, 3);
    g->addWidget(f.m_Che4150, 2, 4);
    g->addWidget(f.m_CheOn51, 3, 2);
    g->addWidget(f.label_3, 4, 0);
    g->addWidget(f.m_CheMaskAll, 4, 1);
    g->addWidget(f.m_CheNoMask, 4, 2);
    g->addWidget(f.m_CheExistMask, 4, 3);
    g->addWidget(f.label_4, 5, 0);
    g->addWidget(f.m_CheGlassesAll, 5, 1);
    g->addWidget(f.m_CheNoGlasses, 5, 2);
    g->addWidget(f.m_CheExistGlasses, 5, 3);
    g->addWidget(f.label_5, 6, 0);
    g->addWidget(f.m_CheExpressAll, 6, 1);
    g->addWidget(f.m_CheExpress, 6, 2);
    g->addWidget(f.m_CheSmile, 6, 3);
    g->addWidget(f.m_CheLaugh, 6, 4);
}

void YdAttributesWidget::initPanel()
{
    Form &f = *ui;
    if (AiSearchSwitches::get().greyPopupStyle)
        setStyleSheet(QStringLiteral("background-color:#777777"));

    const struct {
        QWidget *widget;
        int text;
    } texts[] = {
        {f.label, 1342},        {f.label_2, 942},        {f.label_3, 1343},        {f.label_4, 1344},
        {f.label_5, 1345},      {f.m_CheMale, 926},      {f.m_CheFemale, 927},     {f.m_CheUnder18, 1346},
        {f.m_Che1825, 1347},    {f.m_Che2630, 1348},     {f.m_Che3135, 1349},      {f.m_Che3640, 1350},
        {f.m_Che4150, 1351},    {f.m_CheOn51, 1352},     {f.m_CheNoMask, 2841},    {f.m_CheExistMask, 2842},
        {f.m_CheNoGlasses, 2843}, {f.m_CheExistGlasses, 2844}, {f.m_CheExpress, 1354}, {f.m_CheSmile, 1355},
        {f.m_CheLaugh, 1356},
    };
    for (const auto &t : texts) {
        if (auto *l = qobject_cast<QLabel *>(t.widget))
            l->setText(languageText(t.text));
        else if (auto *b = qobject_cast<QCheckBox *>(t.widget))
            b->setText(languageText(t.text));
    }
    for (QCheckBox *all : {f.m_CheGenderAll, f.m_CheAgeAll, f.m_CheMaskAll, f.m_CheGlassesAll, f.m_CheExpressAll}) {
        all->setText(languageText(kAllText));
        all->setTristate(true);
        all->setCheckState(Qt::Unchecked);
    }

    genderBoxes = {f.m_CheMale, f.m_CheFemale};
    ageBoxes = {f.m_CheUnder18, f.m_Che1825, f.m_Che2630, f.m_Che3135, f.m_Che3640, f.m_Che4150, f.m_CheOn51};
    maskBoxes = {f.m_CheNoMask, f.m_CheExistMask};
    glassesBoxes = {f.m_CheNoGlasses, f.m_CheExistGlasses};
    expressionBoxes = {f.m_CheExpress, f.m_CheSmile, f.m_CheLaugh};

    connect(f.m_CheGenderAll, &QCheckBox::clicked, this, &YdAttributesWidget::SelectGenderAll);
    connect(f.m_CheAgeAll, &QCheckBox::clicked, this, &YdAttributesWidget::SelectAgeAll);
    connect(f.m_CheMaskAll, &QCheckBox::clicked, this, &YdAttributesWidget::SelectMaskAll);
    connect(f.m_CheGlassesAll, &QCheckBox::clicked, this, &YdAttributesWidget::SelectGlassesAll);
    connect(f.m_CheExpressAll, &QCheckBox::clicked, this, &YdAttributesWidget::SelectExpressAll);
    for (QCheckBox *b : qAsConst(genderBoxes))
        connect(b, &QCheckBox::clicked, this, &YdAttributesWidget::checkedGenderSingle);
    for (QCheckBox *b : qAsConst(ageBoxes))
        connect(b, &QCheckBox::clicked, this, &YdAttributesWidget::checkedAgeSingle);
    for (QCheckBox *b : qAsConst(maskBoxes))
        connect(b, &QCheckBox::clicked, this, &YdAttributesWidget::checkedMaskSingle);
    for (QCheckBox *b : qAsConst(glassesBoxes))
        connect(b, &QCheckBox::clicked, this, &YdAttributesWidget::checkedGlassesSingle);
    for (QCheckBox *b : qAsConst(expressionBoxes))
        connect(b, &QCheckBox::clicked, this, &YdAttributesWidget::checkedExpressSingle);
}

void YdAttributesWidget::closeEvent(QCloseEvent *event)
{
    event->ignore();
    hide();
}

// A click on a tri-state box may leave it partly checked: the all box always
// ends checked or unchecked, and its values follow.
void YdAttributesWidget::selectAll(QCheckBox *all, const QList<QCheckBox *> &boxes)
{
    Qt::CheckState state = all->checkState();
    if (state == Qt::PartiallyChecked) {
        const QSignalBlocker blocker(all);
        all->setCheckState(Qt::Checked);
        state = Qt::Checked;
    }
    for (QCheckBox *b : boxes)
        b->setChecked(state == Qt::Checked);
}

void YdAttributesWidget::followValues(QCheckBox *all, const QList<QCheckBox *> &boxes)
{
    int checked = 0;
    for (QCheckBox *b : boxes)
        checked += b->isChecked();
    const QSignalBlocker blocker(all);
    if (checked == 0)
        all->setCheckState(Qt::Unchecked);
    else if (checked == boxes.size())
        all->setCheckState(Qt::Checked);
    else
        all->setCheckState(Qt::PartiallyChecked);
}

void YdAttributesWidget::SelectGenderAll() { selectAll(ui->m_CheGenderAll, genderBoxes); }
void YdAttributesWidget::SelectAgeAll() { selectAll(ui->m_CheAgeAll, ageBoxes); }
void YdAttributesWidget::SelectMaskAll() { selectAll(ui->m_CheMaskAll, maskBoxes); }
void YdAttributesWidget::SelectGlassesAll() { selectAll(ui->m_CheGlassesAll, glassesBoxes); }
void YdAttributesWidget::SelectExpressAll() { selectAll(ui->m_CheExpressAll, expressionBoxes); }
void YdAttributesWidget::checkedGenderSingle() { followValues(ui->m_CheGenderAll, genderBoxes); }
void YdAttributesWidget::checkedAgeSingle() { followValues(ui->m_CheAgeAll, ageBoxes); }
void YdAttributesWidget::checkedMaskSingle() { followValues(ui->m_CheMaskAll, maskBoxes); }
void YdAttributesWidget::checkedGlassesSingle() { followValues(ui->m_CheGlassesAll, glassesBoxes); }
void YdAttributesWidget::checkedExpressSingle() { followValues(ui->m_CheExpressAll, expressionBoxes); }

void YdAttributesWidget::appendChecked(const QList<QCheckBox *> &boxes, QJsonArray &out)
{
    for (int i = 0; i < boxes.size(); ++i)
        if (boxes.at(i)->isChecked())
            out.append(i);
}

void YdAttributesWidget::getCheckedAttributes(QJsonArray &gender, QJsonArray &age, QJsonArray &mask,
                                              QJsonArray &glasses, QJsonArray &expression) const
{
    appendChecked(genderBoxes, gender);
    appendChecked(ageBoxes, age);
    appendChecked(maskBoxes, mask);
    appendChecked(glassesBoxes, glasses);
    appendChecked(expressionBoxes, expression);
}
