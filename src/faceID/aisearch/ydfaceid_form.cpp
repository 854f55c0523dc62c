// The widget tree of the search tab, laid out as the page's form: the left
// column (tree, dates, compare strip or search types) and the right column
// (device buttons, results with their pager, details and event video).
#include "ydfaceid.h"

#include "alarmprocesswidgets.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydchanneldata.h"
#include "ydfaceplaybackwidget.h"
#include "ydlineedit.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

template <typename W>
W *named(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

YdClientSvgPushBtn *pagerButton(QWidget *parent, const char *name, int side)
{
    auto *b = named(new YdClientSvgPushBtn(parent), name);
    b->setMaximumSize(side, side);
    return b;
}

QToolButton *toolButton(QWidget *parent, const char *name, QSize size)
{
    auto *b = named(new QToolButton(parent), name);
    b->setMinimumSize(size);
    b->setMaximumSize(size);
    b->setIconSize(QSize(24, 24));
    return b;
}

// An info label (at most 150 wide) and its read-only edit.
void infoPair(QWidget *parent, QGridLayout *grid, int row, QLabel *&lab, const char *labName,
              ydBaseLineEdit *&edit, const char *editName)
{
    lab = named(new QLabel(parent), labName);
    lab->setMaximumWidth(150);
    edit = named(new ydBaseLineEdit(parent), editName);
    edit->setMinimumHeight(35);
    edit->setReadOnly(true);
    grid->addWidget(lab, row, 0);
    grid->addWidget(edit, row, 1);
}

} // namespace

void YdFaceID::setupUi()
{
    Form &f = *ui;
    setObjectName(QStringLiteral("YdFaceID"));
    resize(1056, 952);
    f.horizontalLayout_10 = named(new QHBoxLayout(this), "horizontalLayout_10");
    f.horizontalLayout_10->setSpacing(6);
    f.horizontalLayout_10->setContentsMargins(6, 2, 2, 2);

    // ---- left column ----
    f.verticalLayout = named(new QVBoxLayout, "verticalLayout");
    f.verticalLayout->setSpacing(4);
    f.verticalLayout->setContentsMargins(0, 6, 0, 0);
    f.m_FilterEdit = named(new ydBaseLineEdit(this), "m_FilterEdit");
    f.m_FilterEdit->setMinimumHeight(35);
    f.verticalLayout->addWidget(f.m_FilterEdit);
    f.m_pGrpTree = named(new QTreeView(this), "m_pGrpTree");
    f.m_pGrpTree->setMinimumWidth(300);
    f.m_pGrpTree->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    f.m_pGrpTree->setFocusPolicy(Qt::NoFocus);
    f.m_pGrpTree->setIconSize(QSize(21, 21));
    f.m_pGrpTree->setHeaderHidden(true);
    f.m_pGrpTree->setTextElideMode(Qt::ElideMiddle);
    f.verticalLayout->addWidget(f.m_pGrpTree);

    f.timeGrid = named(new QGridLayout, "gridLayout");
    f.m_pLabStartTime = named(new QLabel(this), "m_pLabStartTime");
    f.m_pDateStart = named(new YdDateTimeEdit(this), "m_pDateStart");
    f.m_pDateStart->setMinimumSize(180, 35);
    f.m_pDateStart->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    f.comboBox_FaceType = named(new YdXPComboBox(this), "comboBox_FaceType");
    f.comboBox_FaceType->setMinimumHeight(35);
    f.comboBox_FaceType->setMaximumWidth(255);
    f.m_pLabEndTime = named(new QLabel(this), "m_pLabEndTime");
    f.m_pDateEnd = named(new YdDateTimeEdit(this), "m_pDateEnd");
    f.m_pDateEnd->setMinimumSize(180, 35);
    f.m_pDateEnd->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    f.m_pBtnAttributes = named(new QPushButton(this), "m_pBtnAttributes");
    // The form's own pair: the maximum wins over the minimum.
    f.m_pBtnAttributes->setMinimumHeight(30);
    f.m_pBtnAttributes->setMaximumHeight(24);
    f.timeGrid->addWidget(f.m_pLabStartTime, 0, 0);
    f.timeGrid->addWidget(f.m_pDateStart, 0, 2);
    f.timeGrid->addWidget(f.comboBox_FaceType, 0, 3);
    f.timeGrid->addWidget(f.m_pLabEndTime, 1, 0);
    f.timeGrid->addWidget(f.m_pDateEnd, 1, 2);
    f.timeGrid->addWidget(f.m_pBtnAttributes, 1, 3);
    f.verticalLayout->addLayout(f.timeGrid);

    f.stackedWidget = named(new QStackedWidget(this), "stackedWidget");
    f.m_pPageFace = named(new QWidget, "m_pPageFace");
    auto *facePage = new QVBoxLayout(f.m_pPageFace);
    facePage->setContentsMargins(0, 0, 0, 0);
    f.m_pFrameComparePic = named(new QFrame(f.m_pPageFace), "m_pFrameComparePic");
    f.m_pFrameComparePic->setFrameShape(QFrame::StyledPanel);
    f.m_pFrameComparePic->setFrameShadow(QFrame::Raised);
    auto *compare = new QVBoxLayout(f.m_pFrameComparePic);
    auto *tools = new QHBoxLayout;
    tools->setSpacing(9);
    f.m_pChkAll = named(new QCheckBox(f.m_pFrameComparePic), "m_pChkAll");
    f.m_pChkAll->setMinimumWidth(100);
    f.m_pBtnAdd = toolButton(f.m_pFrameComparePic, "m_pBtnAdd", QSize(40, 24));
    f.m_pBtnDel = toolButton(f.m_pFrameComparePic, "m_pBtnDel", QSize(40, 24));
    f.m_btnpicgrps = toolButton(f.m_pFrameComparePic, "m_btnpicgrps", QSize(40, 24));
    tools->addWidget(f.m_pChkAll);
    tools->addWidget(f.m_pBtnAdd);
    tools->addWidget(f.m_pBtnDel);
    tools->addWidget(f.m_btnpicgrps);
    tools->addStretch();
    compare->addLayout(tools);
    f.scrollArea = named(new QScrollArea(f.m_pFrameComparePic), "scrollArea");
    f.scrollArea->setWidgetResizable(true);
    compare->addWidget(f.scrollArea, 1);
    auto *comparePager = new QHBoxLayout;
    comparePager->addStretch();
    f.m_pBtnFirst_3 = pagerButton(f.m_pFrameComparePic, "m_pBtnFirst_3", 16);
    f.m_pBtnPrev_3 = pagerButton(f.m_pFrameComparePic, "m_pBtnPrev_3", 16);
    f.m_pLinePage_2 = named(new ydBaseLineEdit(f.m_pFrameComparePic), "m_pLinePage_2");
    f.m_pLinePage_2->setMinimumHeight(25);
    f.m_pLinePage_2->setMaximumWidth(40);
    f.m_pLabPage_3 = named(new QLabel(QStringLiteral("/1"), f.m_pFrameComparePic), "m_pLabPage_3");
    f.m_pBtnNext_3 = pagerButton(f.m_pFrameComparePic, "m_pBtnNext_3", 16);
    f.m_pBtnLast_3 = pagerButton(f.m_pFrameComparePic, "m_pBtnLast_3", 16);
    for (QWidget *w : std::initializer_list<QWidget *>{f.m_pBtnFirst_3, f.m_pBtnPrev_3, f.m_pLinePage_2,
                                                        f.m_pLabPage_3, f.m_pBtnNext_3, f.m_pBtnLast_3})
        comparePager->addWidget(w);
    compare->addLayout(comparePager);
    auto *similarity = new QHBoxLayout;
    f.m_pLabSimilarity = named(new QLabel(f.m_pFrameComparePic), "m_pLabSimilarity");
    f.m_pSliderSimilarity = named(new QSlider(Qt::Horizontal, f.m_pFrameComparePic), "m_pSliderSimilarity");
    f.m_pEditSimilarity = named(new ydBaseLineEdit(f.m_pFrameComparePic), "m_pEditSimilarity");
    f.m_pEditSimilarity->setMinimumHeight(35);
    f.m_pEditSimilarity->setMaximumWidth(60);
    similarity->addWidget(f.m_pLabSimilarity);
    similarity->addWidget(f.m_pSliderSimilarity, 1);
    similarity->addWidget(f.m_pEditSimilarity);
    compare->addLayout(similarity);
    f.m_pBtnSearch = named(new QPushButton(f.m_pFrameComparePic), "m_pBtnSearch");
    f.m_pBtnSearch->setMinimumSize(100, 35);
    compare->addWidget(f.m_pBtnSearch);
    facePage->addWidget(f.m_pFrameComparePic);
    f.stackedWidget->addWidget(f.m_pPageFace);

    f.m_pPageHuman = named(new QWidget, "m_pPageHuman");
    auto *human = new QVBoxLayout(f.m_pPageHuman);
    human->setSpacing(14);
    human->setContentsMargins(2, 2, 2, 2);
    human->addStretch();
    f.radioExiting = named(new QRadioButton(f.m_pPageHuman), "radioExiting");
    f.radioEntrance = named(new QRadioButton(f.m_pPageHuman), "radioEntrance");
    f.radioIntrusion = named(new QRadioButton(f.m_pPageHuman), "radioIntrusion");
    f.radioLCD = named(new QRadioButton(f.m_pPageHuman), "radioLCD");
    f.radioPID = named(new QRadioButton(f.m_pPageHuman), "radioPID");
    f.radioPD = named(new QRadioButton(f.m_pPageHuman), "radioPD");
    for (QRadioButton *r : {f.radioExiting, f.radioEntrance, f.radioIntrusion, f.radioLCD, f.radioPID, f.radioPD})
        human->addWidget(r);
    auto *targets = new QHBoxLayout;
    f.m_pChkHuman = named(new QCheckBox(f.m_pPageHuman), "m_pChkHuman");
    f.m_pChkVehicle = named(new QCheckBox(f.m_pPageHuman), "m_pChkVehicle");
    targets->addWidget(f.m_pChkHuman);
    targets->addWidget(f.m_pChkVehicle);
    human->addLayout(targets);
    f.m_pChkNoVehicle = named(new QCheckBox(f.m_pPageHuman), "m_pChkNoVehicle");
    human->addWidget(f.m_pChkNoVehicle);
    f.m_pBtnSearchHV = named(new QPushButton(f.m_pPageHuman), "m_pBtnSearchHV");
    f.m_pBtnSearchHV->setMinimumHeight(35);
    human->addWidget(f.m_pBtnSearchHV);
    f.stackedWidget->addWidget(f.m_pPageHuman);
    f.verticalLayout->addWidget(f.stackedWidget);
    f.horizontalLayout_10->addLayout(f.verticalLayout);

    // ---- right column ----
    f.verticalLayout_3 = named(new QVBoxLayout, "verticalLayout_3");
    f.verticalLayout_3->setSpacing(4);
    f.verticalLayout_3->setContentsMargins(0, 0, 0, 4);
    f.m_pDevBtnFrame = named(new QFrame(this), "m_pDevBtnFrame");
    f.m_pDevBtnFrame->setMinimumHeight(36);
    f.m_pDevBtnFrame->setFrameShape(QFrame::StyledPanel);
    f.m_pDevBtnFrame->setFrameShadow(QFrame::Raised);
    f.m_pDevBtnHBox = named(new QHBoxLayout(f.m_pDevBtnFrame), "m_pDevBtnHBox");
    f.m_pDevBtnHBox->setSpacing(10);
    f.m_pDevBtnHBox->setContentsMargins(10, 0, 10, 0);
    f.label = named(new QLabel(f.m_pDevBtnFrame), "label");
    f.m_pSortComboBox = named(new YdXPComboBox(f.m_pDevBtnFrame), "m_pSortComboBox");
    f.m_pSortComboBox->setMinimumSize(150, 35);
    f.m_pBtnRecordBackup = toolButton(f.m_pDevBtnFrame, "m_pBtnRecordBackup", QSize(40, 35));
    f.m_pBtnBackup = toolButton(f.m_pDevBtnFrame, "m_pBtnBackup", QSize(40, 35));
    // Exactly five fixed items; the device buttons go in front of them.
    f.m_pDevBtnHBox->addWidget(f.label);
    f.m_pDevBtnHBox->addWidget(f.m_pSortComboBox);
    f.m_pDevBtnHBox->addStretch();
    f.m_pDevBtnHBox->addWidget(f.m_pBtnRecordBackup);
    f.m_pDevBtnHBox->addWidget(f.m_pBtnBackup);
    f.verticalLayout_3->addWidget(f.m_pDevBtnFrame);

    f.scrollArea_Search = named(new QScrollArea(this), "scrollArea_Search");
    f.scrollArea_Search->setWidgetResizable(true);
    f.verticalLayout_3->addWidget(f.scrollArea_Search, 7);

    f.m_pPageBtnFrame = named(new QFrame(this), "m_pPageBtnFrame");
    f.m_pPageBtnFrame->setMinimumHeight(35);
    auto *pager = new QHBoxLayout(f.m_pPageBtnFrame);
    pager->setContentsMargins(10, 0, 0, 0);
    pager->addStretch();
    f.m_pBtnMCompare = named(new QPushButton(f.m_pPageBtnFrame), "m_pBtnMCompare");
    f.m_pBtnMCompare->setMinimumHeight(35);
    pager->addWidget(f.m_pBtnMCompare);
    pager->addSpacing(5);
    f.m_btnfiltergrp = named(new QPushButton(f.m_pPageBtnFrame), "m_btnfiltergrp");
    f.m_btnfiltergrp->setMinimumHeight(35);
    pager->addWidget(f.m_btnfiltergrp);
    pager->addStretch();
    f.m_pChkAllEx = named(new QCheckBox(f.m_pPageBtnFrame), "m_pChkAllEx");
    pager->addWidget(f.m_pChkAllEx);
    pager->addStretch();
    f.m_pBtnFirst = pagerButton(f.m_pPageBtnFrame, "m_pBtnFirst", 16);
    f.m_pBtnPrev = pagerButton(f.m_pPageBtnFrame, "m_pBtnPrev", 16);
    f.m_pEditPage = named(new ydBaseLineEdit(f.m_pPageBtnFrame), "m_pEditPage");
    f.m_pEditPage->setFixedWidth(50);
    f.m_pEditPage->setMinimumHeight(25);
    f.m_pLabPage = named(new QLabel(QStringLiteral("/1"), f.m_pPageBtnFrame), "m_pLabPage");
    f.m_pBtnNext = pagerButton(f.m_pPageBtnFrame, "m_pBtnNext", 16);
    f.m_pBtnLast = pagerButton(f.m_pPageBtnFrame, "m_pBtnLast", 16);
    for (QWidget *w : std::initializer_list<QWidget *>{f.m_pBtnFirst, f.m_pBtnPrev, f.m_pEditPage, f.m_pLabPage,
                                                        f.m_pBtnNext, f.m_pBtnLast})
        pager->addWidget(w);
    pager->addStretch();
    f.verticalLayout_3->addWidget(f.m_pPageBtnFrame);

    auto *details = new QHBoxLayout;
    details->setSpacing(2);
    f.m_pInfoStacked = named(new QStackedWidget(this), "m_pInfoStacked");
    f.m_pInfoStacked->setMinimumHeight(245);
    f.m_pFaceInfo = named(new QWidget, "m_pFaceInfo");
    {
        auto *outer = new QVBoxLayout(f.m_pFaceInfo);
        auto *box = new QGroupBox(f.m_pFaceInfo);
        outer->addWidget(box);
        auto *grid = new QGridLayout(box);
        f.m_pLabFaceInfo = named(new QLabel(box), "m_pLabFaceInfo");
        QFont bold = f.m_pLabFaceInfo->font();
        bold.setBold(true);
        bold.setPointSize(10);
        f.m_pLabFaceInfo->setFont(bold);
        grid->addWidget(f.m_pLabFaceInfo, 0, 0, 1, 2);
        infoPair(box, grid, 1, f.m_pLabDevNameEx, "m_pLabDevNameEx", f.m_pEditDevNameEx, "m_pEditDevNameEx");
        infoPair(box, grid, 2, f.m_pLabChEx, "m_pLabChEx", f.m_pEditChEx, "m_pEditChEx");
        infoPair(box, grid, 3, f.m_pLabStartEx, "m_pLabStartEx", f.m_pEditStartEx, "m_pEditStartEx");
        infoPair(box, grid, 4, f.m_pLabSimi, "m_pLabSimi", f.m_pEditSimi, "m_pEditSimi");
        f.m_pFacePicWidget = named(new YdFacePicWidget(box), "m_pFacePicWidget");
        f.m_pFacePicWidget->setMinimumSize(120, 150);
        grid->addWidget(f.m_pFacePicWidget, 0, 2, 5, 1);
    }
    f.m_pInfoStacked->addWidget(f.m_pFaceInfo);
    f.m_pHumanInfo = named(new QWidget, "m_pHumanInfo");
    {
        auto *grid = new QGridLayout(f.m_pHumanInfo);
        f.m_pLabSnapInfo = named(new QLabel(f.m_pHumanInfo), "m_pLabSnapInfo");
        grid->addWidget(f.m_pLabSnapInfo, 0, 0, 1, 2);
        infoPair(f.m_pHumanInfo, grid, 1, f.m_pLabDevName, "m_pLabDevName", f.m_pEditDevName, "m_pEditDevName");
        infoPair(f.m_pHumanInfo, grid, 2, f.m_pLabCh, "m_pLabCh", f.m_pEditCh, "m_pEditCh");
        infoPair(f.m_pHumanInfo, grid, 3, f.m_pLabStart, "m_pLabStart", f.m_pEditStart, "m_pEditStart");
        infoPair(f.m_pHumanInfo, grid, 4, f.m_pLabID, "m_pLabID", f.m_pEditID, "m_pEditID");
        infoPair(f.m_pHumanInfo, grid, 5, f.m_pLabType, "m_pLabType", f.m_pEditType, "m_pEditType");
        f.m_pHVPicWidget = named(new YdFacePicWidget(f.m_pHumanInfo), "m_pHVPicWidget");
        f.m_pHVPicWidget->setMinimumSize(120, 150);
        grid->addWidget(f.m_pHVPicWidget, 0, 2, 6, 1);
    }
    f.m_pInfoStacked->addWidget(f.m_pHumanInfo);
    f.m_pVideo = named(new YdFacePlaybackWidget(this), "m_pVideo");
    details->addWidget(f.m_pInfoStacked, 1);
    details->addWidget(f.m_pVideo, 1);
    f.verticalLayout_3->addLayout(details);
    f.horizontalLayout_10->addLayout(f.verticalLayout_3, 2);
}
