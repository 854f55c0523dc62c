// The person dialog's form: the snapped side on the left, the person on the
// right, and the captions of both.
#include "faceiteminfo.h"

#include "alarmprocesswidgets.h"
#include "language_text.h"
#include "ydcombobox.h"
#include "ydcomparepicwidget.h"
#include "ydlineedit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel *label(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

ydBaseLineEdit *edit(QWidget *parent, const char *name)
{
    auto *e = new ydBaseLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMinimumHeight(35);
    return e;
}

QPushButton *button(QWidget *parent, const char *name)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumHeight(35);
    return b;
}

YdFacePicWidget *picture(QWidget *parent, const char *name)
{
    auto *p = new YdFacePicWidget(parent);
    p->setObjectName(QLatin1String(name));
    return p;
}

} // namespace

void FaceItemInfo::buildForm()
{
    Form &f = *m_form;
    setObjectName(QStringLiteral("FaceItemInfo"));
    resize(1067, 717);
    auto *top = new QHBoxLayout(this);
    top->setContentsMargins(15, 15, 15, 15);
    top->setSpacing(15);

    // ---- the snapped side ----
    f.m_LeftWidget = new QWidget(this);
    f.m_LeftWidget->setObjectName(QStringLiteral("m_LeftWidget"));
    auto *left = new QVBoxLayout(f.m_LeftWidget);
    left->setContentsMargins(0, 0, 0, 0);
    f.m_pSnapInfoLab = label(f.m_LeftWidget, "m_pSnapInfoLab");
    left->addWidget(f.m_pSnapInfoLab);
    auto *pictures = new QHBoxLayout;
    f.m_LabSnapPic = picture(f.m_LeftWidget, "m_LabSnapPic");
    f.m_LabSnapPic->setFixedSize(150, 200);
    f.m_LabBackPic = picture(f.m_LeftWidget, "m_LabBackPic");
    f.m_LabBackPic->setMinimumSize(450, 230);
    f.m_LabBackPic->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    pictures->addWidget(f.m_LabSnapPic);
    pictures->addWidget(f.m_LabBackPic);
    left->addLayout(pictures);
    auto *rows = new QGridLayout;
    rows->setHorizontalSpacing(10);
    rows->setVerticalSpacing(6);
    struct Row {
        QLabel **label;
        const char *labelName;
        ydBaseLineEdit **edit;
        const char *editName;
    };
    const Row snapRows[] = {
        {&f.m_pSnapDevLab, "m_pSnapDevLab", &f.m_LeftEdtSnapDev, "m_LeftEdtSnapDev"},
        {&f.m_pSnapChLab, "m_pSnapChLab", &f.m_LeftEdtSnapCh, "m_LeftEdtSnapCh"},
        {&f.m_pStartTimeLab, "m_pStartTimeLab", &f.m_LeftEdtSnapStartTime, "m_LeftEdtSnapStartTime"},
        {&f.m_pEndTimeLab, "m_pEndTimeLab", &f.m_LeftEdtSnapEndTime, "m_LeftEdtSnapEndTime"},
        {&f.m_LabId, "m_LabId", &f.m_LeftEdtSnapId, "m_LeftEdtSnapId"},
        {&f.m_LabScore, "m_LabScore", &f.m_LeftEdtSnapScore, "m_LeftEdtSnapScore"},
        {&f.m_pCapType, "m_pCapType", &f.m_LeftEdtCapType, "m_LeftEdtCapType"},
        {&f.m_pFaceId, "m_pFaceId", &f.m_LeftEdtFaceId, "m_LeftEdtFaceId"},
        {&f.m_AlarmPolicyLab, "m_AlarmPolicyLab", &f.m_LeftEdtAlarmPolicy, "m_LeftEdtAlarmPolicy"},
        {&f.m_SimilarityLab, "m_SimilarityLab", &f.m_LeftEdtSimilarity, "m_LeftEdtSimilarity"},
    };
    int r = 0;
    for (const Row &row : snapRows) {
        *row.label = label(f.m_LeftWidget, row.labelName);
        *row.edit = edit(f.m_LeftWidget, row.editName);
        (*row.edit)->setReadOnly(true);
        rows->addWidget(*row.label, r, 0);
        rows->addWidget(*row.edit, r, 1, 1, 3);
        ++r;
    }
    struct Attr {
        QLabel **caption;
        const char *captionName;
        QLabel **value;
        const char *valueName;
    };
    const Attr attrs[] = {
        {&f.m_LabGender, "m_LabGender", &f.m_LabSnapGender, "m_LabSnapGender"},
        {&f.m_LabAge, "m_LabAge", &f.m_LabSnapAge, "m_LabSnapAge"},
        {&f.m_LabGlasses, "m_LabGlasses", &f.m_LabSnapGlasses, "m_LabSnapGlasses"},
        {&f.m_LabMask, "m_LabMask", &f.m_LabSnapMask, "m_LabSnapMask"},
        {&f.m_LabExpression, "m_LabExpression", &f.m_LabSnapExpression, "m_LabSnapExpression"},
    };
    int a = 0;
    for (const Attr &attr : attrs) {
        *attr.caption = label(f.m_LeftWidget, attr.captionName);
        *attr.value = label(f.m_LeftWidget, attr.valueName);
        rows->addWidget(*attr.caption, r + a / 2, (a % 2) * 2);
        rows->addWidget(*attr.value, r + a / 2, (a % 2) * 2 + 1);
        ++a;
    }
    left->addLayout(rows);
    left->addStretch();
    auto *leftButtons = new QHBoxLayout;
    leftButtons->addStretch();
    f.m_BtnAddTo = button(f.m_LeftWidget, "m_BtnAddTo");
    f.m_BtnExitAdd = button(f.m_LeftWidget, "m_BtnExitAdd");
    leftButtons->addWidget(f.m_BtnAddTo);
    leftButtons->addWidget(f.m_BtnExitAdd);
    left->addLayout(leftButtons);
    top->addWidget(f.m_LeftWidget, 1);

    // ---- the person side ----
    f.m_RightWidget = new QWidget(this);
    f.m_RightWidget->setObjectName(QStringLiteral("m_RightWidget"));
    f.m_RightWidget->setMinimumWidth(520);
    auto *right = new QVBoxLayout(f.m_RightWidget);
    right->setContentsMargins(0, 0, 0, 0);
    f.m_LabTitleTip = label(f.m_RightWidget, "m_LabTitleTip");
    right->addWidget(f.m_LabTitleTip);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    f.m_Labgrp = label(f.m_RightWidget, "m_Labgrp");
    f.m_EdtGroup = edit(f.m_RightWidget, "m_EdtGroup");
    f.m_EdtGroup->setReadOnly(true);
    grid->addWidget(f.m_Labgrp, 0, 0);
    grid->addWidget(f.m_EdtGroup, 0, 1, 1, 3);
    f.m_pNameLab = label(f.m_RightWidget, "m_pNameLab");
    f.m_EdtName = edit(f.m_RightWidget, "m_EdtName");
    f.m_pSexLab = label(f.m_RightWidget, "m_pSexLab");
    f.m_ComSex = new YdXPComboBox(f.m_RightWidget);
    f.m_ComSex->setObjectName(QStringLiteral("m_ComSex"));
    f.m_ComSex->setMinimumHeight(35);
    f.m_pAgeLab = label(f.m_RightWidget, "m_pAgeLab");
    f.m_EdtAge = edit(f.m_RightWidget, "m_EdtAge");
    f.m_pCountryLab = label(f.m_RightWidget, "m_pCountryLab");
    f.m_EdtCountry = edit(f.m_RightWidget, "m_EdtCountry");
    f.m_pNationLab = label(f.m_RightWidget, "m_pNationLab");
    f.m_EdtNation = edit(f.m_RightWidget, "m_EdtNation");
    f.m_pNativeLab = label(f.m_RightWidget, "m_pNativeLab");
    f.m_EdtNativePlace = edit(f.m_RightWidget, "m_EdtNativePlace");
    f.m_pPhoneLab = label(f.m_RightWidget, "m_pPhoneLab");
    f.m_EdtPhoneNum = edit(f.m_RightWidget, "m_EdtPhoneNum");
    f.m_pEmailLab = label(f.m_RightWidget, "m_pEmailLab");
    f.m_EdtEmail = edit(f.m_RightWidget, "m_EdtEmail");
    QWidget *pairs[][4] = {
        {f.m_pNameLab, f.m_EdtName, f.m_pSexLab, f.m_ComSex},
        {f.m_pAgeLab, f.m_EdtAge, f.m_pCountryLab, f.m_EdtCountry},
        {f.m_pNationLab, f.m_EdtNation, f.m_pNativeLab, f.m_EdtNativePlace},
        {f.m_pPhoneLab, f.m_EdtPhoneNum, f.m_pEmailLab, f.m_EdtEmail},
    };
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c)
            grid->addWidget(pairs[i][c], 1 + i, c);
    auto *pictureColumn = new QVBoxLayout;
    f.m_LabMatchedPic = picture(f.m_RightWidget, "m_LabMatchedPic");
    f.m_LabMatchedPic->setFixedSize(130, 133);
    f.m_BtnBroswer = button(f.m_RightWidget, "m_BtnBroswer");
    pictureColumn->addWidget(f.m_LabMatchedPic);
    pictureColumn->addWidget(f.m_BtnBroswer);
    grid->addLayout(pictureColumn, 1, 4, 4, 1);
    f.m_pIDCodeLab = label(f.m_RightWidget, "m_pIDCodeLab");
    f.m_EdtIdCode = edit(f.m_RightWidget, "m_EdtIdCode");
    f.m_pOccuLab = label(f.m_RightWidget, "m_pOccuLab");
    f.m_EdtOccupation = edit(f.m_RightWidget, "m_EdtOccupation");
    f.m_pDomiLab = label(f.m_RightWidget, "m_pDomiLab");
    f.m_EdtDomicile = edit(f.m_RightWidget, "m_EdtDomicile");
    f.m_pRemarkLab = label(f.m_RightWidget, "m_pRemarkLab");
    f.m_EdtRemark = edit(f.m_RightWidget, "m_EdtRemark");
    QWidget *singles[][2] = {{f.m_pIDCodeLab, f.m_EdtIdCode},
                             {f.m_pOccuLab, f.m_EdtOccupation},
                             {f.m_pDomiLab, f.m_EdtDomicile},
                             {f.m_pRemarkLab, f.m_EdtRemark}};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(singles[i][0], 5 + i, 0);
        grid->addWidget(singles[i][1], 5 + i, 1, 1, 4);
    }
    right->addLayout(grid);
    auto *extraHead = new QHBoxLayout;
    f.m_AddImgLab = label(f.m_RightWidget, "m_AddImgLab");
    extraHead->addWidget(f.m_AddImgLab);
    extraHead->addStretch();
    right->addLayout(extraHead);
    auto *extra = new QHBoxLayout;
    f.m_BtnAddImg = button(f.m_RightWidget, "m_BtnAddImg");
    f.m_BtnAddImg->setMinimumSize(120, 150);
    extra->addWidget(f.m_BtnAddImg, 0, Qt::AlignTop);
    f.scrollArea = new QScrollArea(f.m_RightWidget);
    f.scrollArea->setObjectName(QStringLiteral("scrollArea"));
    f.scrollArea->setMinimumHeight(152);
    f.scrollArea->setWidgetResizable(true);
    f.scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    f.scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    f.m_WidgetImage = new YdComparePicWidget;
    f.m_WidgetImage->setObjectName(QStringLiteral("m_WidgetImage"));
    f.scrollArea->setWidget(f.m_WidgetImage);
    extra->addWidget(f.scrollArea, 1);
    right->addLayout(extra, 1);
    auto *rightButtons = new QHBoxLayout;
    rightButtons->addStretch();
    f.m_BtnRemove = button(f.m_RightWidget, "m_BtnRemove");
    f.m_BtnOK = button(f.m_RightWidget, "m_BtnOK");
    f.m_BtnModify = button(f.m_RightWidget, "m_BtnModify");
    f.m_BtnExitModify = button(f.m_RightWidget, "m_BtnExitModify");
    for (QPushButton *b : {f.m_BtnRemove, f.m_BtnOK, f.m_BtnModify, f.m_BtnExitModify})
        rightButtons->addWidget(b);
    right->addLayout(rightButtons);
    top->addWidget(f.m_RightWidget, 1);
}

void FaceItemInfo::setTexts()
{
    Form &f = *m_form;
    const struct {
        QWidget *widget;
        int text;
    } captions[] = {
        {f.m_pSnapInfoLab, 933}, {f.m_pSnapDevLab, 934},   {f.m_pSnapChLab, 935},    {f.m_pStartTimeLab, 264},
        {f.m_pEndTimeLab, 77},   {f.m_LabId, 1243},        {f.m_LabScore, 1242},     {f.m_pCapType, 481},
        {f.m_pFaceId, 2020},     {f.m_AlarmPolicyLab, 936}, {f.m_SimilarityLab, 743}, {f.m_LabGender, 1342},
        {f.m_LabAge, 942},       {f.m_LabGlasses, 1344},   {f.m_LabMask, 1343},      {f.m_LabExpression, 1345},
        {f.m_BtnAddTo, 937},     {f.m_BtnExitAdd, 938},    {f.m_LabTitleTip, 939},   {f.m_Labgrp, 940},
        {f.m_pNameLab, 717},     {f.m_pSexLab, 1342},      {f.m_pAgeLab, 942},       {f.m_pCountryLab, 943},
        {f.m_pNationLab, 944},   {f.m_pNativeLab, 945},    {f.m_pPhoneLab, 946},     {f.m_pEmailLab, 833},
        {f.m_pIDCodeLab, 947},   {f.m_pOccuLab, 948},      {f.m_pDomiLab, 949},      {f.m_pRemarkLab, 950},
        {f.m_BtnBroswer, 951},   {f.m_AddImgLab, 952},     {f.m_BtnAddImg, 720},     {f.m_BtnRemove, 953},
        {f.m_BtnOK, 715},        {f.m_BtnModify, 2112},    {f.m_BtnExitModify, 938},
    };
    for (const auto &c : captions) {
        if (auto *l = qobject_cast<QLabel *>(c.widget))
            l->setText(languageText(c.text));
        else if (auto *b = qobject_cast<QPushButton *>(c.widget))
            b->setText(languageText(c.text));
    }
}
