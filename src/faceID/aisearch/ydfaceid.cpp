// The search tab: construction and wiring, the compare strip's pages and
// select-all state, and the face-group pop-ups.
#include "ydfaceid.h"

#include "aisearchhooks.h"
#include "alarmgrpwidget.h"
#include "deviceiteminfo.h"
#include "faceoperateobj.h"
#include "language_text.h"
#include "skin_paths.h"
#include "ydattributeswidget.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydfacedevbtn.h"
#include "ydfaceidmodeldelege.h"
#include "ydchanneldata.h"
#include "ydfaceplaybackwidget.h"
#include "ydlineedit.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydviews.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidgetItem>
#include <QPushButton>
#include <QRadioButton>
#include <QRegExpValidator>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>

namespace {

// UI texts of the tab's toasts.
constexpr int kTextNoDevice = 621;
// Shown by showGroupPopup when the current device has an empty group list, both after a click and
// after an answer that brought no groups.
constexpr int kTextNoFaceSupport = 1186;

// The default similarity of a search by picture.
constexpr int kDefaultSimilarity = 70;

// The tip is a text number, resolved once here, so the tooltip keeps the language in force while
// the tab is built.
void setSprite(YdClientSvgPushBtn *b, const char *sprite, int tip)
{
    b->setImage(imagePath(QLatin1String(sprite)), QString(), 4, 2);
    b->setToolTip(languageText(tip));
}

} // namespace

// Orders keys by their first character, then by the number that starts at the third; the second
// character is skipped unread. So "A_9" comes before "A_10", where a plain text comparison would
// put it after. A tail that is no number counts as 0, and two keys with the same first character
// and the same number are equivalent: an ordered map using this rule would hold them as one entry.
bool faceSearchKeyLess(const QString &a, const QString &b)
{
    // at(0) must not be called on an empty string, so an empty key takes the null character and
    // sorts before keys with a real first character.
    const QChar ca = a.isEmpty() ? QChar() : a.at(0);
    const QChar cb = b.isEmpty() ? QChar() : b.at(0);
    if (ca == cb)
        return a.mid(2).toLongLong() < b.mid(2).toLongLong();
    return ca < cb;
}

// One instance for the whole program, made on the first call. Its hooks may be unset, which is why
// the methods below test each one before calling it.
YdFaceIDFeatures &YdFaceIDFeatures::get()
{
    static YdFaceIDFeatures features;
    return features;
}

// The order of the steps matters. setupUi makes the controls; initWidgets fills them and creates
// the filter action, the tree proxy and the pop-ups that initConnections then wires. As the
// signals are connected after the start values are set, filling the controls runs none of the
// slots. initTabKind comes last because it replaces pages and visibility that the earlier steps
// set for both kinds of tab.
YdFaceID::YdFaceID(bool bFaceID, DeviceIteminfo *dev, QWidget *parent)
    : QFrame(parent)
    , ui(new Form)
    , m_pCurDev(dev)
    , m_bFaceID(bFaceID)
{
    setupUi();
    ui->stackedWidget->setCurrentIndex(0);
    ui->m_pInfoStacked->setCurrentIndex(1);
    initViews();
    initWidgets();
    initConnections();
    initTabKind();
}

void YdFaceID::initWidgets()
{
    Form &f = *ui;
    const AiSearchSwitches &sw = AiSearchSwitches::get();
    m_bPersianCalendar = aiSearchPersian();
    // Searching by whole days needs both the face tab and the customer switch; the object tab
    // keeps its start and end times in either case.
    m_bDateOnly = m_bFaceID && sw.customerPeriodSearch;

    // Filter edit with its magnifier.
    f.m_FilterEdit->setPlaceholderText(languageText(475));
    f.m_FilterEdit->setClearButtonEnabled(true);
    m_pFilterAction = new QAction(f.m_FilterEdit);
    m_pFilterAction->setIcon(QIcon(imagePath(QStringLiteral("preview/Zoom"))));
    f.m_FilterEdit->addAction(m_pFilterAction, QLineEdit::TrailingPosition);

    // Texts, items, icons and tooltips.
    f.m_pLabStartTime->setText(languageText(264));
    f.m_pLabEndTime->setText(languageText(77));
    // The number given with each item is its user data, so code can read the choice without
    // depending on the translated text.
    f.comboBox_FaceType->addItem(languageText(909), 0);
    f.comboBox_FaceType->addItem(languageText(911), 1);
    f.comboBox_FaceType->addItem(languageText(912), 2);
    f.m_pBtnAttributes->setText(languageText(1357));
    f.m_pChkAll->setText(languageText(1225));
    f.m_pBtnAdd->setIcon(QIcon(imagePath(QStringLiteral("Equipmentmanagement/AddDevice"))));
    f.m_pBtnDel->setIcon(QIcon(imagePath(QStringLiteral("Equipmentmanagement/DeleteDevice"))));
    // Picture-only buttons say what they do.
    f.m_pBtnAdd->setToolTip(languageText(720));
    f.m_pBtnDel->setToolTip(languageText(39));
    f.m_btnpicgrps->setIcon(QIcon(imagePath(QStringLiteral("faceID/GroupPicAdd"))));
    f.m_btnpicgrps->setToolTip(languageText(2683));
    f.m_pLabSimilarity->setText(languageText(743));
    f.m_pBtnSearch->setText(languageText(475));
    f.radioExiting->setText(languageText(2632));
    f.radioEntrance->setText(languageText(2631));
    f.radioIntrusion->setText(languageText(2630));
    f.radioLCD->setText(languageText(1518));
    f.radioPID->setText(languageText(1517));
    // "&" would mark a shortcut: doubled, it shows as itself.
    f.radioPD->setText(languageText(2643).replace(QLatin1Char('&'), QStringLiteral("&&")));
    f.m_pChkHuman->setText(languageText(1491));
    f.m_pChkVehicle->setText(languageText(917));
    f.m_pChkNoVehicle->setText(languageText(2190));
    f.m_pBtnSearchHV->setText(languageText(475));
    f.label->setText(languageText(1240));
    f.m_pSortComboBox->addItem(languageText(1623), 0);
    f.m_pSortComboBox->addItem(languageText(1624), 1);
    f.m_pBtnRecordBackup->setIcon(QIcon(imagePath(QStringLiteral("faceID/ExportFaceRecoed"))));
    f.m_pBtnRecordBackup->setToolTip(languageText(2581));
    f.m_pBtnBackup->setIcon(QIcon(imagePath(QStringLiteral("Equipmentmanagement/Export"))));
    f.m_pBtnBackup->setToolTip(languageText(2276));
    f.m_pBtnMCompare->setText(languageText(908));
    f.m_btnfiltergrp->setText(languageText(744));
    f.m_pChkAllEx->setText(languageText(227));
    f.m_pLabFaceInfo->setText(languageText(107));
    f.m_pLabDevNameEx->setText(languageText(480));
    f.m_pLabChEx->setText(languageText(751));
    f.m_pLabStartEx->setText(languageText(482));
    f.m_pLabSimi->setText(languageText(743));
    f.m_pLabSnapInfo->setText(languageText(933));
    f.m_pLabDevName->setText(languageText(480));
    f.m_pLabCh->setText(languageText(751));
    f.m_pLabStart->setText(languageText(482));
    f.m_pLabID->setText(languageText(563));
    f.m_pLabType->setText(languageText(481));
    setSprite(f.m_pBtnFirst, "faceID/first", 2714);
    setSprite(f.m_pBtnPrev, "faceID/prev", 958);
    setSprite(f.m_pBtnNext, "faceID/next", 959);
    setSprite(f.m_pBtnLast, "faceID/last", 2715);
    setSprite(f.m_pBtnFirst_3, "faceID/first", 2714);
    setSprite(f.m_pBtnPrev_3, "faceID/prev", 958);
    setSprite(f.m_pBtnNext_3, "faceID/next", 959);
    setSprite(f.m_pBtnLast_3, "faceID/last", 2715);
    // Object names the style sheet matches.
    for (QWidget *w : std::initializer_list<QWidget *>{f.m_pBtnSearch, f.m_pBtnSearchHV, f.m_pBtnAttributes,
                                                        f.m_pBtnMCompare, f.m_btnfiltergrp})
        w->setObjectName(QStringLiteral("tablebtn"));
    for (QWidget *w : std::initializer_list<QWidget *>{f.m_pBtnAdd, f.m_pBtnDel, f.m_pBtnBackup,
                                                        f.m_pBtnRecordBackup, f.m_btnpicgrps})
        w->setObjectName(QStringLiteral("compareOPBtn"));
    f.m_pSearchPic->setObjectName(QStringLiteral("ShowBtnSearchPicWidget"));
    // showComparePage reads its page number back from this text, so it has to hold a valid number
    // before the strip is first drawn.
    f.m_pLinePage_2->setText(QStringLiteral("1"));
    updateResultPager();
    updateComparePager();
    // There is no result to page through yet, so these four are off whatever updateResultPager
    // decided.
    f.m_pBtnFirst->setEnabled(false);
    f.m_pBtnPrev->setEnabled(false);
    f.m_pBtnNext->setEnabled(false);
    f.m_pBtnLast->setEnabled(false);

    // The tab's view of the shared tree.
    m_pTreeModel = AiSearchHooks::tree();
    // The model is shared, but the proxy belongs to this tab. Filter mode and search text are set
    // on the proxy, so filtering here leaves other views of the same tree alone. The proxy is made
    // even when there is no model, which lets SearchFilter use it without a check.
    m_pTreeProxy = new ydTreeModelProxy(true, this);
    m_pTreeProxy->setFilterMode(m_bFaceID ? 5 : 6);
    m_pTreeProxy->setDynamicSortFilter(true);
    if (m_pTreeModel) {
        m_pTreeProxy->setSourceModel(m_pTreeModel);
        connect(m_pTreeModel, &ydTreeModel::sendrefreshmodelsig, m_pTreeProxy, &ydTreeModelProxy::update);
    }
    m_pTreeProxy->update();
    f.m_pGrpTree->setModel(m_pTreeProxy);
    f.m_pGrpTree->header()->setStretchLastSection(true);

    // Dates.
    const QDate today = QDate::currentDate();
    f.m_pDateStart->setDateTime(QDateTime(today, QTime(0, 0, 0)));
    if (m_bDateOnly) {
        f.m_pLabStartTime->hide();
        f.m_pLabEndTime->hide();
        f.m_pDateStart->hide();
        // With dates only, the end edit alone carries the chosen day and the start edit is hidden,
        // though it still holds today's midnight.
        f.m_pDateEnd->setDateOnly(true);
        f.m_pDateEnd->setDate(today);
    } else {
        f.comboBox_FaceType->hide();
        // Together with the start at 00:00:00 this covers the whole current day.
        f.m_pDateEnd->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    }

    // Validators and similarity.
    f.m_pEditPage->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("^[1-9]\\d*$")), f.m_pEditPage));
    // Complete input is 100 or exactly two digits. A single digit is only an intermediate state,
    // yet it still emits textChanged, so on the way to 75 the slider first goes to 7. The
    // validator governs typing alone: the slider may write a one-digit value through setText.
    f.m_pEditSimilarity->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral("^100|([0-9]{2})$")), f.m_pEditSimilarity));
    f.m_pEditSimilarity->setText(QString::number(kDefaultSimilarity));
    // QSlider ends at 99 by default, so without this range a similarity of 100 would be cut to 99.
    f.m_pSliderSimilarity->setRange(0, 100);
    f.m_pSliderSimilarity->setPageStep(1);
    f.m_pSliderSimilarity->setValue(kDefaultSimilarity);

    f.stackedWidget->setCurrentWidget(f.m_pPageFace);
    m_pAttributesWidget = new YdAttributesWidget(this);
    f.m_pFrameComparePic->show();
    f.m_pChkHuman->setChecked(true);
    f.m_pChkVehicle->setChecked(true);
    const bool reduced = sw.customerReducedAi;
    for (QWidget *w : std::initializer_list<QWidget *>{f.m_pChkNoVehicle, f.radioIntrusion, f.radioEntrance,
                                                        f.radioExiting})
        w->setVisible(!reduced);
    // The box is hidden when the switch is on, and is then left unchecked, so that no kind stays
    // chosen where the user cannot see it.
    f.m_pChkNoVehicle->setChecked(!reduced);
    f.radioPID->show();
    f.radioLCD->show();
    // Nothing is selected at the start. The delete button is turned on later by
    // setSelAllChkBoxStatus or onStripPicturesShown.
    for (QWidget *w : std::initializer_list<QWidget *>{f.m_pBtnSearch, f.m_pBtnSearchHV, f.m_pBtnAdd,
                                                        f.m_btnpicgrps, f.m_pBtnDel})
        w->setEnabled(false);

    // Two separate pop-ups, one for filtering results and one for choosing compare pictures, so
    // each side keeps its own list and ticks. The tab owns both as their parent.
    m_pFilterGrpWidget = new AlarmGrpWidget(this);
    m_pFilterGrpWidget->setObjectName(QStringLiteral("AlarmAttendance"));
    m_pComparePicGrpWidget = new AlarmGrpWidget(this);
    m_pComparePicGrpWidget->setObjectName(QStringLiteral("AlarmAttendance"));
    // Pop-ups: shown as windows of their own over the tab.
    m_pFilterGrpWidget->setWindowFlags(Qt::Popup);
    m_pComparePicGrpWidget->setWindowFlags(Qt::Popup);
    m_pFilterGrpWidget->hide();
    m_pComparePicGrpWidget->hide();
    showResultPager(false);
    f.m_pInfoStacked->hide();
    f.m_pVideo->hide();
}

void YdFaceID::initConnections()
{
    Form &f = *ui;
    connect(f.m_pBtnFirst, &QPushButton::clicked, this, &YdFaceID::OnPageBtnClick);
    connect(f.m_pBtnPrev, &QPushButton::clicked, this, &YdFaceID::OnPageBtnClick);
    connect(f.m_pBtnNext, &QPushButton::clicked, this, &YdFaceID::OnPageBtnClick);
    connect(f.m_pBtnLast, &QPushButton::clicked, this, &YdFaceID::OnPageBtnClick);
    connect(f.m_pSortComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &YdFaceID::OnSortComboBoxChanged);
    connect(f.m_pBtnAttributes, &QPushButton::clicked, this, &YdFaceID::OnAttributesClick);
    connect(m_pFilterAction, &QAction::triggered, this, &YdFaceID::SearchFilter);
    // The filter follows every change of the text; the magnifier just runs it again.
    connect(f.m_FilterEdit, &QLineEdit::textChanged, this, &YdFaceID::SearchFilter);
    // The flag means the same in all the group methods: true for the filter of the results, false
    // for the compare pictures.
    connect(f.m_btnpicgrps, &QToolButton::clicked, this, [this] { onFaceGroupBtnClick(false); });
    connect(f.m_btnfiltergrp, &QPushButton::clicked, this, [this] { onFaceGroupBtnClick(true); });
    connect(m_pComparePicGrpWidget, &AlarmGrpWidget::clickedGroup, this, [this] { onFaceGroupChosen(false); });
    connect(m_pFilterGrpWidget, &AlarmGrpWidget::clickedGroup, this, [this] { onFaceGroupChosen(true); });
    // The similarity slider and its edit follow each other without echo.
    connect(f.m_pSliderSimilarity, &QSlider::valueChanged, this, [this](int v) {
        // Blocks the edit, not the slider: otherwise the new text would come back through
        // textChanged and set the slider a second time.
        const QSignalBlocker blocker(ui->m_pEditSimilarity);
        ui->m_pEditSimilarity->setText(QString::number(v));
    });
    connect(f.m_pEditSimilarity, &QLineEdit::textChanged, this, [this](const QString &text) {
        const QSignalBlocker blocker(ui->m_pSliderSimilarity);
        // A cleared edit means no least similarity: 0 in both.
        if (text.isEmpty()) {
            ui->m_pSliderSimilarity->setValue(0);
            // The outer blocker covers only the slider. Writing "0" into the edit from within its
            // own textChanged would otherwise enter this handler again.
            const QSignalBlocker editBlocker(ui->m_pEditSimilarity);
            ui->m_pEditSimilarity->setText(QStringLiteral("0"));
            return;
        }
        bool ok = false;
        const int v = text.toInt(&ok);
        if (ok)
            ui->m_pSliderSimilarity->setValue(v);
    });
    // The grid and the strip tell their news by signals of these names,
    // when the widget the feature made has them.
    const auto hook = [this](QWidget *w, const char *signal, const char *slot) {
        // The SIGNAL macro puts a code digit before the signature, and indexOfSignal wants the
        // signature without it, hence signal + 1. Asking first avoids Qt's run-time warning for a
        // widget that lacks the signal.
        if (w && w->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signal + 1).constData()) >= 0)
            connect(w, signal, this, slot, Qt::UniqueConnection);
    };
    hook(f.m_pSearchPic, SIGNAL(addPicFinish()), SLOT(onGridPicturesShown()));
    hook(f.m_pSearchPic, SIGNAL(picSelReq()), SLOT(onGridSelection()));
    hook(f.m_pComparePic, SIGNAL(addPicFinish()), SLOT(onStripPicturesShown()));
    // The strip's picSelReq carries an int and the grid's does not. Connections by text match on
    // the full signature, so the two forms cannot be exchanged.
    hook(f.m_pComparePic, SIGNAL(picSelReq(int)), SLOT(setSelAllChkBoxStatus(int)));
    if (m_pTreeModel)
        connect(m_pTreeModel, &ydTreeModel::delDevByIDSig, this, &YdFaceID::delDevByIDSlot);
    connect(f.m_pDateStart, &YdDateTimeEdit::monthChanged, this, &YdFaceID::onCalenderDateChange);
    connect(f.m_pDateEnd, &YdDateTimeEdit::monthChanged, this, &YdFaceID::onCalenderDateChange);
    // Queued, so the button is removed only after control is back in the event loop. Code that
    // emits this signal from one of the button's own handlers can therefore finish while the
    // button still exists.
    connect(this, &YdFaceID::removeDevBtn, this,
            [](QWidget *button) {
                if (!button)
                    return;
                // Losing its parent takes the button off the tab at once; the object itself is
                // freed later, when deleteLater is handled.
                button->setParent(nullptr);
                button->deleteLater();
            },
            Qt::QueuedConnection);
    f.m_pEditPage->installEventFilter(this);
}

// Turns the common form into either the face tab or the object tab. Both kinds answer button
// requests of the shared tree with the same slot, but each connects only the signal of its own
// kind, so a request for one kind creates no button in a tab of the other.
void YdFaceID::initTabKind()
{
    Form &f = *ui;
    const bool reduced = AiSearchSwitches::get().customerReducedAi;
    if (m_bFaceID) {
        f.stackedWidget->setCurrentIndex(0);
        f.m_pInfoStacked->setCurrentIndex(0);
        f.m_btnfiltergrp->show();
        f.m_pBtnAttributes->setVisible(!reduced);
        for (QRadioButton *r : {f.radioExiting, f.radioEntrance, f.radioIntrusion, f.radioLCD, f.radioPID, f.radioPD})
            r->hide();
        f.m_pGrpTree->setItemDelegate(new YdFaceIDModelDelege);
        if (m_pTreeModel)
            connect(m_pTreeModel, &ydTreeModel::createFaceDevBtnReq, this, &YdFaceID::createFaceDevBtnRsp,
                    Qt::UniqueConnection);
    } else {
        f.m_pBtnMCompare->hide();
        f.stackedWidget->setCurrentIndex(1);
        f.verticalLayout->setStretchFactor(f.m_pGrpTree, 1);
        f.m_pInfoStacked->setCurrentIndex(1);
        f.m_btnfiltergrp->hide();
        f.m_pBtnAttributes->hide();
        // One of the radio buttons has to be on from the start, so that the object tab always
        // opens with a definite choice.
        f.radioPD->setChecked(true);
        f.m_pGrpTree->setItemDelegate(new YdHVObjectModelDelege);
        if (m_pTreeModel)
            connect(m_pTreeModel, &ydTreeModel::createHVObjDevBtnReq, this, &YdFaceID::createFaceDevBtnRsp,
                    Qt::UniqueConnection);
    }
    // The view does not own its delegate.
    f.m_pGrpTree->itemDelegate()->setParent(this);
}

void YdFaceID::keyPressEvent(QKeyEvent *event)
{
    // Keys stop at the tab, but the program's hot keys go on to the main
    // window, which opens their pages from here as from any other page.
    if (hotKeyPosition(event) >= 0)
        event->ignore();
    else
        event->accept();
}

// May be null; the methods of this tab test for it before use.
DeviceIteminfo *YdFaceID::currentDevice() const { return m_pCurDev.data(); }

DeviceIteminfo *YdFaceID::compareSourceDevice() const { return m_pCompareSrcDev.data(); }

// ---- compare strip ----

void YdFaceID::putComparePicture(const QString &key, DeviceIteminfo *dev, const QJsonObject &record)
{
    // The list keeps the order in which keys first arrived, which is the order of the strip, while
    // the map holds one record per key and device. Putting a known key again replaces that
    // device's record without moving the picture. Nothing is drawn here; showComparePage does
    // that.
    if (!m_comparePicKeys.contains(key))
        m_comparePicKeys << key;
    m_comparePicMap[key][dev] = record;
}

// Only connects. The earlier source is let go by clearComparePics, so that has to run first when
// the source changes.
void YdFaceID::setCompareSourceDevice(DeviceIteminfo *dev)
{
    m_pCompareSrcDev = dev;
    if (dev)
        connectDevice(dev);
}

// Draws the page named in the page field and then sets the pager to it. Text that is no number, or
// a number below 1, counts as page 1, and a page past the end becomes the last one.
void YdFaceID::showComparePage()
{
    Form &f = *ui;
    bool ok = false;
    int page = f.m_pLinePage_2->text().toInt(&ok);
    if (!ok || page < 1)
        page = 1;
    const int n = m_comparePicKeys.size();
    if (n < page * kComparePageSize) {
        // Rounds up to the last page. If the page size were 10, 23 keys would give (23 + 9) / 10 =
        // 3, so a request for page 5 shows page 3. An empty set still has page 1.
        page = n == 0 ? 1 : (n + kComparePageSize - 1) / kComparePageSize;
        f.m_pLinePage_2->setText(QString::number(page));
    }
    QList<QJsonObject> records;
    QStringList keys;
    const int first = (page - 1) * kComparePageSize;
    for (int i = first; i < qMin(n, first + kComparePageSize); ++i) {
        const QString &key = m_comparePicKeys.at(i);
        // A key without a record is passed over, so a page may show fewer pictures than its size.
        // Records and keys are appended together and stay aligned by index.
        const auto it = m_comparePicMap.find(key);
        if (it == m_comparePicMap.end() || it->second.empty())
            continue;
        // When several devices hold a record under the same key, only the first entry is drawn.
        records << it->second.begin()->second;
        keys << key;
    }
    const YdFaceIDFeatures &features = YdFaceIDFeatures::get();
    if (features.showComparePictures)
        features.showComparePictures(f.m_pComparePic, records, keys);
    // The total is counted from the map, but the page above was limited by the key list.
    // putComparePicture and clearComparePics keep both at the same size; the limits below hold the
    // pager in range should they ever differ.
    const int entries = int(m_comparePicMap.size());
    m_compareTotalPages = qMax(1, (entries + kComparePageSize - 1) / kComparePageSize);
    // The pager stands on the page drawn.
    m_compareCurPage = page;
    if (m_compareCurPage > m_compareTotalPages)
        m_compareCurPage = m_compareTotalPages;
    if (m_compareCurPage <= 0)
        m_compareCurPage = 1;
    f.m_pLabPage_3->setText(QStringLiteral("/%1").arg(m_compareTotalPages));
    updateComparePager();
}

// Empties the compare set, releases its source device and puts the pager back to page 1 of 1. The
// source has to be read before it is reset, since disconnecting needs it.
void YdFaceID::clearComparePics()
{
    Form &f = *ui;
    DeviceIteminfo *source = m_pCompareSrcDev.data();
    // A device that still has a button in this tab stays connected, because the tab goes on using
    // it apart from the compare set.
    if (source && !buttonOf(source))
        disconnectDevice(source);
    m_pCompareSrcDev = nullptr;
    m_comparePicSeq = 0;
    m_comparePicMap.clear();
    m_comparePicKeys.clear();
    const YdFaceIDFeatures &features = YdFaceIDFeatures::get();
    // Called after the maps are emptied, so whoever listens already finds no compare pictures
    // here.
    if (features.compareSetCleared)
        features.compareSetCleared(this);
    if (features.showComparePictures)
        features.showComparePictures(f.m_pComparePic, {}, {});
    m_compareCurPage = 1;
    m_compareTotalPages = 1;
    f.m_pLinePage_2->setText(QStringLiteral("1"));
    f.m_pLabPage_3->setText(QStringLiteral("/1"));
    for (QWidget *b : std::initializer_list<QWidget *>{f.m_pBtnFirst_3, f.m_pBtnPrev_3, f.m_pBtnNext_3,
                                                        f.m_pBtnLast_3})
        b->setEnabled(false);
}

// On page 1 of 1 all four buttons are off; on page 2 of 3 all four are on.
void YdFaceID::updateComparePager()
{
    Form &f = *ui;
    f.m_pBtnFirst_3->setEnabled(m_compareCurPage > 1);
    f.m_pBtnPrev_3->setEnabled(m_compareCurPage > 1);
    f.m_pBtnNext_3->setEnabled(m_compareCurPage < m_compareTotalPages);
    f.m_pBtnLast_3->setEnabled(m_compareCurPage < m_compareTotalPages);
}

// Only the total is reset here, so callers pass an empty list. Without the hook the answer is 0
// pictures and none checked.
void YdFaceID::compareChecks(int &total, QList<QJsonObject> &checked) const
{
    total = 0;
    const YdFaceIDFeatures &features = YdFaceIDFeatures::get();
    if (features.comparePictureChecks)
        features.comparePictureChecks(ui->m_pComparePic, total, checked);
}

// The number sent with the signal is ignored, and the state is counted afresh from the strip. The
// parameter stays because the connection by text needs a slot with this signature.
void YdFaceID::setSelAllChkBoxStatus(int)
{
    Form &f = *ui;
    int total = 0;
    QList<QJsonObject> checked;
    compareChecks(total, checked);
    if (!checked.isEmpty()) {
        // 3 checked out of 3 gives a full tick, 3 out of 5 the partial one.
        f.m_pChkAll->setCheckState(checked.size() == total ? Qt::Checked : Qt::PartiallyChecked);
        f.m_pBtnDel->setEnabled(true);
    } else {
        f.m_pChkAll->setCheckState(Qt::Unchecked);
        f.m_pBtnDel->setEnabled(false);
    }
    // Every device gets the list, also when it is empty, so that they hear of a selection being
    // taken back as well.
    for (DeviceIteminfo *d : devices())
        if (d && d->m_faceOperate)
            d->m_faceOperate->markSelectedOnUi(checked);
}

void YdFaceID::onStripPicturesShown()
{
    int total = 0;
    QList<QJsonObject> checked;
    compareChecks(total, checked);
    // For a QCheckBox, isChecked is also true in the partial state, so some checked pictures are
    // enough to turn the delete button on.
    if (ui->m_pChkAll->isChecked() && total > 0)
        ui->m_pBtnDel->setEnabled(true);
    AiSearchHooks::idle();
}

void YdFaceID::onGridPicturesShown() { AiSearchHooks::idle(); }

void YdFaceID::onGridSelection() { ui->m_pBtnMCompare->setEnabled(true); }

// ---- face-group pop-ups ----

void YdFaceID::showGroupPopup(bool forResults)
{
    // Opens the pop-up from the groups already stored on the device and asks for nothing itself.
    // The flag picks pop-up, anchor button and remembered choice together; mixing them would show
    // one side's ticks on the other.
    DeviceIteminfo *dev = m_pCurDev.data();
    if (!dev) {
        AiSearchHooks::showToast(languageText(kTextNoDevice));
        return;
    }
    if (dev->m_faceGroups.isEmpty()) {
        AiSearchHooks::showToast(languageText(kTextNoFaceSupport));
        return;
    }
    Form &f = *ui;
    AlarmGrpWidget *popup = forResults ? m_pFilterGrpWidget : m_pComparePicGrpWidget;
    QWidget *anchor = forResults ? static_cast<QWidget *>(f.m_btnfiltergrp) : f.m_btnpicgrps;
    // A device with no earlier choice yields an empty list, so nothing is ticked.
    const QList<qint64> chosen = (forResults ? m_filterGrpMap : m_comparePicGrpMap).value(dev);
    // Strangers are no compare pictures, but results may be filtered by them.
    popup->setGroupList(dev->m_faceGroups, !forResults, 0, forResults, chosen);
    // The position below is worked out from the pop-up's height, so the size has to be settled
    // first.
    popup->adjustSize();
    const QPoint corner = anchor->mapToGlobal(QPoint(0, 0));
    // Lines up the bottom edges of pop-up and button, so the list grows upwards. For a button at y
    // 600 with height 30 and a pop-up 200 high, the top is 600 + 30 - 200 = 430.
    popup->move(corner.x(), corner.y() + anchor->height() - popup->height());
    popup->show();
}

void YdFaceID::updateAlarmGrpRes(qulonglong devid, bool bAlarm)
{
    // The user may have chosen another device while the request was running; an answer for any
    // device but the current one is dropped.
    if (m_pCurDev && quint64(m_pCurDev->m_id) == devid)
        showGroupPopup(bAlarm);
}

// Groups already known open at once. Otherwise they are requested through the hub, and the pop-up
// opens later from updateAlarmGrpRes.
void YdFaceID::onFaceGroupBtnClick(bool forResults)
{
    DeviceIteminfo *dev = m_pCurDev.data();
    if (!dev) {
        AiSearchHooks::showToast(languageText(kTextNoDevice));
        return;
    }
    if (!dev->m_faceGroups.isEmpty()) {
        showGroupPopup(forResults);
        return;
    }
    FaceOperateObj *hub = AiSearchHooks::applicationHub();
    if (!hub)
        return;
    // Connected before the request is sent, so that no answer can be missed. Each click without
    // groups passes here again; the unique connection keeps one answer from opening the pop-up
    // several times.
    connect(hub, &FaceOperateObj::updateFaceAlarmGrpReq, this, &YdFaceID::updateAlarmGrpRes, Qt::UniqueConnection);
    // The 1 or 0 in the tag tells a request for the result filter from one for the compare
    // pictures; the two are otherwise the same.
    FaceOperateObj::getFaceGroupConfigReq(
        hub, dev, forResults ? QStringLiteral("FDGroup_getPic1_ZEZ") : QStringLiteral("FDGroup_getPic0_ZEZ"),
        kGroupIndex);
}

void YdFaceID::onFaceGroupChosen(bool forResults)
{
    DeviceIteminfo *dev = m_pCurDev.data();
    if (!dev)
        return;
    // The choice is stored per device, even an empty one, so the pop-up shows it again next time.
    QList<qint64> ids;
    (forResults ? m_pFilterGrpWidget : m_pComparePicGrpWidget)->selectedGroupIds(ids);
    (forResults ? m_filterGrpMap : m_comparePicGrpMap)[dev] = ids;
    // A result filter is only remembered here. An empty compare choice leaves the present compare
    // pictures standing.
    if (forResults || ids.isEmpty())
        return;
    // New compare groups replace the compare set by their members.
    clearComparePics();
    // Has to follow the clearing, which sets the source device back to null.
    setCompareSourceDevice(dev);
    const YdFaceIDFeatures &features = YdFaceIDFeatures::get();
    if (features.compareGroupsChosen)
        features.compareGroupsChosen(this, dev, ids);
}

// ---- tree filter and attributes ----

void YdFaceID::SearchFilter()
{
    Form &f = *ui;
    const QString text = f.m_FilterEdit->text();
    // FixedString takes characters such as "*" and "." literally, so a name containing them can be
    // typed as it is.
    m_pTreeProxy->setSearchExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::FixedString));
    // The proxy has to apply the new filter before the matches are mapped below, or rows would be
    // judged by the old text.
    m_pTreeProxy->update();
    // Closes what an earlier search opened, so that only the branches of the present matches end
    // up open.
    f.m_pGrpTree->collapseAll();
    if (!m_pTreeModel)
        return;
    const QMap<QModelIndex, int> matches = m_pTreeModel->findChannelsByName(text);
    for (auto it = matches.begin(); it != matches.end(); ++it) {
        if (it.value() != 1 && it.value() != 3)
            continue;
        // Matches are indexes of the source model, while the view shows the proxy. A match the
        // proxy filters out maps to an invalid index and is skipped.
        const QModelIndex shown = m_pTreeProxy->mapFromSource(it.key());
        if (!shown.isValid())
            continue;
        openTreeRows(f.m_pGrpTree, shown, 1);
    }
}

void YdFaceID::OnAttributesClick()
{
    QPushButton *b = ui->m_pBtnAttributes;
    const QPoint topRight = b->mapToGlobal(QPoint(b->width(), 0));
    m_pAttributesWidget->adjustSize();
    // The panel starts at the button's right edge and is centred on its top edge: with the top at
    // y 500 and a height of 240 it begins at 380. This too relies on adjustSize having run first.
    m_pAttributesWidget->move(topRight.x(), topRight.y() - m_pAttributesWidget->height() / 2);
    m_pAttributesWidget->show();
}
