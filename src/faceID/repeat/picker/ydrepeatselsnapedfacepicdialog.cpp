/*
 * Searches a device's snapped faces by time, channels and query faces and lets the user check
 * results page by page. A search is a chain of requests in which each reply starts the next:
 * checked snapshots become compare faces if there are any, then come the search with its count,
 * the list of all snapshot ids, and the pictures of one page. Replies arrive through one slot and
 * are told apart by MsgId. uuidList holds the ids of the whole result, pageRecords the records of
 * the page on show, and the busy indicator spans the chain.
 */
#include "ydrepeatselsnapedfacepicdialog.h"

#include "aisearchstate.h"
#include "date_text.h"
#include "deviceiteminfo.h"
#include "faceoperateobj.h"
#include "httpobj.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "selchannelwidget.h"
#include "skin_paths.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydfaceimagewidget.h"
#include "ydlineedit.h"
#include "ydpicselwidget.h"
#include "ydsearchpicwidget.h"
#include "ydwaitingdialog.h"

#include <QCheckBox>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegExpValidator>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
enum Text {
    TextStart = 264,
    TextEnd = 77,
    TextChannels = 751,
    TextSearch = 475,
    TextAll = 227,
    TextDelete = 54,
    TextSimilarity = 743,
    TextOk = 715,
    TextCancel = 28,
    TextFirst = 2714,
    TextPrev = 958,
    TextNext = 959,
    TextLast = 2715,
    TextOneDay = 909,
    TextDays = 910,
    TextWeek = 911,
    TextMonth = 912,
    TextNoChannel = 605,
    TextNoMatch = 1168,
    TextBadPage = 192,
};
constexpr int kToastMs = 3000;
constexpr int kMaxPageNumber = 666666666;
constexpr int kChannelPopupHeight = 450;
// Reached only through the device SDK's connection.
constexpr int kPortSdkOnly = 2;
const char kTimeFormat[] = "yyyy-MM-dd hh:mm:ss";

// These ids go out in data.MsgId and are what RepeatVisitor_rspSlot compares replies with. The
// by-id one is a prefix, to which each page adds its own serial number.
const char kSearchId[] = "RepeatDialog_SearchSnapedFaces_ZEZ";
const char kByIndexId[] = "RepeatDialog_GetSnapedFaces_ZEZ";
const char kByIdId[] = "RepeatDialog_SearchSnapedFacesById_ZEZ";
const char kCompareId[] = "RepeatDialog_AddCompareFaces_ZEZ";

const char kSearchPath[] = "/API/AI/SnapedFaces/Search";
const char kByIndexPath[] = "/API/AI/SnapedFaces/GetByIndex";
const char kByIdPath[] = "/API/AI/SnapedFaces/GetById";
const char kComparePath[] = "/API/AI/CompareFaces/Add";

// A count from a reply: a whole number within reason, else 0 (a negative or
// absurd count must not size a request).
int countOf(const QJsonObject &data)
{
    const QJsonValue v = data.value(QLatin1String("Count"));
    const double d = v.toDouble(0);
    // The range is tested before the cast, since converting a double that does not fit qint64 is
    // undefined. 12 gives 12, while 12.5, -1 and the string "12" give 0.
    return v.isDouble() && d >= 0 && d <= 1e7 && d == qint64(d) ? int(d) : 0;
}

int intOf(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    // Text that is empty, not a number or too large for int reads as 0, which the paging code
    // treats as no valid page.
    return ok ? v : 0;
}

QJsonObject envelope(const char *msgType, const QJsonObject &data)
{
    // Requests name their kind in msgType and keep their parameters in data; replies are read from
    // data as well.
    return QJsonObject{{"msgType", QLatin1String(msgType)}, {"data", data}};
}
} // namespace

YdRepeatSelSnapedFacePicDialog::YdRepeatSelSnapedFacePicDialog(DeviceIteminfo *dev, QWidget *parent)
    : Widget_DialogBase(parent), device(dev), ui(new Form)
{
    // The form has to exist first, as the rest of the constructor fills and connects its fields.
    buildForm();
    setFixedSize(900, 790);
    channelPicker = new SelChannelWidget(this);
    // As a popup window the channel list closes on a click outside it, and its geometry is in
    // screen coordinates.
    channelPicker->setWindowFlags(Qt::Popup);
    channelPicker->hide();
    channelPicker->setDevice(dev, false);

    Form &f = *ui;
    // The window starts as the whole of today, with both ends included: 00:00:00 to 23:59:59. The
    // day buttons keep to the same pattern.
    f.m_pDateStart->setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0, 0)));
    f.m_pDateEnd->setDateTime(QDateTime(QDate::currentDate(), QTime(23, 59, 59)));
    f.m_pLinePage->setValidator(new QIntValidator(1, kMaxPageNumber, f.m_pLinePage));
    f.m_pLinePage->setText(QStringLiteral("1"));
    f.m_pLabPage->setText(QStringLiteral("/1"));
    // The validator matches the whole text, so it accepts 100 or two digits, such as 05 or 70. A
    // single digit counts as unfinished input and can still be typed.
    f.m_pLineSimilarity->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("^100|([0-9]{2})$")),
                                                           f.m_pLineSimilarity));
    f.m_pLineSimilarity->setText(QStringLiteral("70"));
    // Each item carries its number of days as data, which dayStep reads; the text is for display
    // only. A month counts as 30 days.
    f.m_pComBoxDaySearch->addItem(QStringLiteral("1") + languageText(TextOneDay), 1);
    for (int d = 2; d <= 6; ++d)
        f.m_pComBoxDaySearch->addItem(QString::number(d) + languageText(TextDays), d);
    f.m_pComBoxDaySearch->addItem(languageText(TextWeek), 7);
    f.m_pComBoxDaySearch->addItem(languageText(TextMonth), 30);
    f.m_pComBoxDaySearch->setCurrentIndex(0);
    f.m_pChkSelectAllHeadPic->setChecked(true);

    connect(f.m_pBtnSearch, &QPushButton::clicked, this, &YdRepeatSelSnapedFacePicDialog::OnSearchBtnClick);
    connect(f.m_pWidSelPic, &YdSearchPicWidget::addPicFinish, this, &YdRepeatSelSnapedFacePicDialog::hideBusy);
    connect(f.m_pWidSelPic, &YdSearchPicWidget::picClickReq, this, &YdRepeatSelSnapedFacePicDialog::OnPicClickReq);
    connect(f.m_pWidSelPic, &YdSearchPicWidget::picSelReq, this,
            &YdRepeatSelSnapedFacePicDialog::setSelAllChkBoxStatus);
    connect(f.m_pBtnChannels, &QPushButton::clicked, this, [this] {
        QPushButton *b = ui->m_pBtnChannels;
        // The list opens right below the button and takes its width, worked out at each click
        // because the dialog may have moved.
        const QPoint at = b->mapToGlobal(QPoint(0, 0));
        channelPicker->setGeometry(at.x(), at.y() + b->height(), b->width(), kChannelPopupHeight);
        channelPicker->show();
    });
    connect(f.m_pBtnOk, &QPushButton::clicked, this, [this] {
        // With nothing checked, OK does nothing and the dialog stays open.
        if (!gridChecked().isEmpty())
            emit doneRequest(1, nullptr);
    });
    connect(f.m_pBtnCancel, &QPushButton::clicked, this, [this] { emit doneRequest(-1, nullptr); });
    connect(f.m_pBtnDelete, &QPushButton::clicked, this, &YdRepeatSelSnapedFacePicDialog::OnDeleteBtnClick);
    // The select-all boxes are connected by clicked, not by a state-change signal.
    // setSelAllChkBoxStatus sets their state from code, and that must not check or uncheck all
    // pictures in turn.
    connect(f.m_pChkSelectAllHeadPic, &QCheckBox::clicked, f.m_pHeadPic, &ydPicSelwidget::selPic);
    connect(f.m_pChkSelectAll, &QCheckBox::clicked, f.m_pWidSelPic, &YdSearchPicWidget::setAllChecked);
    connect(f.m_pHeadPic, &ydPicSelwidget::HeadPicSelReq, this, &YdRepeatSelSnapedFacePicDialog::setSelAllChkBoxStatus);
    connect(f.m_pHeadPic, &ydPicSelwidget::HeadPicClickReq, this, &YdRepeatSelSnapedFacePicDialog::OnPicClickReq);
    for (YdClientSvgPushBtn *b : {f.m_pBtnFirst, f.m_pBtnLast, f.m_pBtnPrev, f.m_pBtnNext})
        connect(b, &QAbstractButton::clicked, this, &YdRepeatSelSnapedFacePicDialog::OnPageBtnClick);
    connect(f.m_pBtnPrevDay, &QAbstractButton::clicked, this, &YdRepeatSelSnapedFacePicDialog::OnPrevDayBtnClick);
    connect(f.m_pBtnNextDay, &QAbstractButton::clicked, this, &YdRepeatSelSnapedFacePicDialog::OnNextDayBtnClick);
    // Replies and failures reach the dialog only through this object; without a device or its face
    // object nothing is connected.
    if (dev && dev->m_faceOperate) {
        m_hub = dev->m_faceOperate;
        connect(m_hub, &FaceOperateObj::Req_Failed, this, &YdRepeatSelSnapedFacePicDialog::On_Req_Failed_Slot);
        connect(m_hub, &FaceOperateObj::RepeatVisitor_rsp, this, &YdRepeatSelSnapedFacePicDialog::RepeatVisitor_rspSlot);
    }
    connect(f.m_pLineSimilarity, &QLineEdit::textChanged, this, [this](const QString &t) {
        // An emptied field becomes 0. setText raises textChanged again, but with text that is not
        // empty, so it ends there.
        if (t.isEmpty())
            ui->m_pLineSimilarity->setText(QStringLiteral("0"));
    });
}

YdRepeatSelSnapedFacePicDialog::~YdRepeatSelSnapedFacePicDialog()
{
    // The page's picture requests still queued on the device would answer
    // into nothing; they are dropped with the dialog.
    dropQueuedPictures();
    // This frees only the struct of pointers. The widgets are children of the dialog and are
    // deleted by Qt with it, while the two record lists hold plain heap objects and need freeAll.
    delete ui;
    freeAll(compareFaces);
    freeAll(pageRecords);
}

void YdRepeatSelSnapedFacePicDialog::buildForm()
{
    setObjectName(QStringLiteral("YdRepeatSelSnapedFacePicDialog"));
    Form &f = *ui;
    // Every part of the form goes by the name of its field.
    auto named = [](auto *w, const char *name) {
        // Returns the pointer it was given with its type kept, so a widget can be made, named and
        // stored in one statement.
        w->setObjectName(QLatin1String(name));
        return w;
    };
    auto *verticalLayout = named(new QVBoxLayout(this), "verticalLayout");
    auto *gridLayout = named(new QGridLayout, "gridLayout");
    auto label = [&](const char *name, const QString &text) { return named(new QLabel(text, this), name); };
    auto sprite = [&](const char *name, const char *image, int side) {
        auto *b = named(new YdClientSvgPushBtn(this), name);
        b->setImage(imagePath(QLatin1String(image)), QString(), 4, 2);
        // A side of 0 leaves the button's size open; the page buttons pass 16, the day buttons 0.
        if (side)
            b->setFixedSize(side, side);
        return b;
    };
    auto button = [&](const char *name, int text) {
        auto *b = named(new QPushButton(languageText(text), this), name);
        // Without auto-default a focused button does not take Enter as a click, which leaves the
        // key to keyPressEvent for the page jump.
        b->setAutoDefault(false);
        return b;
    };
    auto dateEdit = [&](const char *name) {
        auto *e = named(new YdDateTimeEdit(this), name);
        e->setMinimumSize(170, 35);
        return e;
    };
    auto lineEdit = [&](const char *name) {
        auto *e = named(new ydBaseLineEdit(this), name);
        e->setMinimumHeight(35);
        return e;
    };
    f.m_pLabStartTime = label("m_pLabStartTime", languageText(TextStart));
    gridLayout->addWidget(f.m_pLabStartTime, 0, 0);
    f.m_pDateStart = dateEdit("m_pDateStart");
    gridLayout->addWidget(f.m_pDateStart, 0, 1);
    f.m_pLabEndTime = label("m_pLabEndTime", languageText(TextEnd));
    gridLayout->addWidget(f.m_pLabEndTime, 0, 2);
    f.m_pDateEnd = dateEdit("m_pDateEnd");
    gridLayout->addWidget(f.m_pDateEnd, 0, 3);
    f.m_pBtnPrevDay = sprite("m_pBtnPrevDay", "faceID/prev", 0);
    gridLayout->addWidget(f.m_pBtnPrevDay, 0, 4);
    f.m_pComBoxDaySearch = named(new YdXPComboBox(this), "m_pComBoxDaySearch");
    f.m_pComBoxDaySearch->setMinimumSize(120, 35);
    gridLayout->addWidget(f.m_pComBoxDaySearch, 0, 5);
    f.m_pBtnNextDay = sprite("m_pBtnNextDay", "faceID/next", 0);
    gridLayout->addWidget(f.m_pBtnNextDay, 0, 6);
    f.m_pBtnChannels = button("m_pBtnChannels", TextChannels);
    f.m_pBtnChannels->setMinimumSize(110, 28);
    gridLayout->addWidget(f.m_pBtnChannels, 0, 7, 1, 2);
    f.m_pBtnSearch = button("m_pBtnSearch", TextSearch);
    f.m_pBtnSearch->setMinimumHeight(28);
    f.m_pBtnSearch->setMaximumWidth(100);
    gridLayout->addWidget(f.m_pBtnSearch, 0, 9);
    f.m_pHeadPic = named(new ydPicSelwidget(this), "m_pHeadPic");
    f.m_pHeadPic->setMaximumHeight(160);
    // The query strip covers rows 1 to 4 and columns 0 to 6; its select-all box, delete button and
    // similarity field stand beside it from column 7 on.
    gridLayout->addWidget(f.m_pHeadPic, 1, 0, 4, 7);
    f.m_pChkSelectAllHeadPic = named(new QCheckBox(languageText(TextAll), this), "m_pChkSelectAllHeadPic");
    gridLayout->addWidget(f.m_pChkSelectAllHeadPic, 1, 7);
    f.m_pBtnDelete = button("m_pBtnDelete", TextDelete);
    f.m_pBtnDelete->setMinimumHeight(28);
    gridLayout->addWidget(f.m_pBtnDelete, 2, 7);
    // The spacers keep the strip's buttons together; the time edits take the width.
    gridLayout->addItem(new QSpacerItem(10, 20, QSizePolicy::Minimum, QSizePolicy::Minimum), 1, 8, 1, 2);
    gridLayout->addItem(new QSpacerItem(10, 20, QSizePolicy::Minimum, QSizePolicy::Minimum), 2, 8, 1, 2);
    auto *horizontalLayout_2 = named(new QHBoxLayout, "horizontalLayout_2");
    f.m_pLabSimilarity = label("m_pLabSimilarity", languageText(TextSimilarity));
    horizontalLayout_2->addWidget(f.m_pLabSimilarity);
    f.m_pLineSimilarity = lineEdit("m_pLineSimilarity");
    f.m_pLineSimilarity->setMaximumWidth(100);
    horizontalLayout_2->addWidget(f.m_pLineSimilarity);
    f.m_pLabPersent = label("m_pLabPersent", QStringLiteral("%"));
    horizontalLayout_2->addWidget(f.m_pLabPersent);
    gridLayout->addLayout(horizontalLayout_2, 3, 7, 1, 3);
    // Spare width goes to the two time edits, whose texts are the longest.
    gridLayout->setColumnStretch(1, 1);
    gridLayout->setColumnStretch(3, 1);
    verticalLayout->addLayout(gridLayout);

    f.scrollArea = named(new QScrollArea(this), "scrollArea");
    // Lets the contents widget follow the viewport's size instead of keeping its own.
    f.scrollArea->setWidgetResizable(true);
    f.scrollAreaWidgetContents = named(new QWidget, "scrollAreaWidgetContents");
    auto *horizontalLayout_3 = named(new QHBoxLayout(f.scrollAreaWidgetContents), "horizontalLayout_3");
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
    f.m_pWidSelPic = named(new YdSearchPicWidget(f.scrollAreaWidgetContents), "m_pWidSelPic");
    horizontalLayout_3->addWidget(f.m_pWidSelPic);
    f.scrollArea->setWidget(f.scrollAreaWidgetContents);
    // The stretch of 1 gives the result area the spare height; the rows above and below have none.
    verticalLayout->addWidget(f.scrollArea, 1);

    auto *horizontalLayout = named(new QHBoxLayout, "horizontalLayout");
    f.m_pChkSelectAll = named(new QCheckBox(languageText(TextAll), this), "m_pChkSelectAll");
    horizontalLayout->addWidget(f.m_pChkSelectAll);
    f.m_pBtnFirst = sprite("m_pBtnFirst", "faceID/first", 16);
    f.m_pBtnFirst->setToolTip(languageText(TextFirst));
    horizontalLayout->addWidget(f.m_pBtnFirst);
    f.m_pBtnPrev = sprite("m_pBtnPrev", "faceID/prev", 16);
    f.m_pBtnPrev->setToolTip(languageText(TextPrev));
    horizontalLayout->addWidget(f.m_pBtnPrev);
    f.m_pLinePage = lineEdit("m_pLinePage");
    f.m_pLinePage->setFixedWidth(100);
    horizontalLayout->addWidget(f.m_pLinePage);
    f.m_pLabPage = label("m_pLabPage", QString());
    f.m_pLabPage->setMinimumHeight(25);
    horizontalLayout->addWidget(f.m_pLabPage);
    f.m_pBtnNext = sprite("m_pBtnNext", "faceID/next", 16);
    f.m_pBtnNext->setToolTip(languageText(TextNext));
    horizontalLayout->addWidget(f.m_pBtnNext);
    f.m_pBtnLast = sprite("m_pBtnLast", "faceID/last", 16);
    f.m_pBtnLast->setToolTip(languageText(TextLast));
    horizontalLayout->addWidget(f.m_pBtnLast);
    horizontalLayout->addStretch(1);
    f.m_pBtnOk = button("m_pBtnOk", TextOk);
    f.m_pBtnOk->setMinimumSize(100, 28);
    horizontalLayout->addWidget(f.m_pBtnOk);
    f.m_pBtnCancel = button("m_pBtnCancel", TextCancel);
    f.m_pBtnCancel->setMinimumSize(100, 28);
    horizontalLayout->addWidget(f.m_pBtnCancel);
    verticalLayout->addLayout(horizontalLayout);
}

// ---- what the openers call ----

void YdRepeatSelSnapedFacePicDialog::setHeadPic(const QJsonObject &record)
{
    headPicRecord = record;
    // A single-pick dialog adds the face to those already in the strip; the other modes replace
    // the strip's content with it.
    if (selectMode == 1)
        ui->m_pHeadPic->appendSelPic({record});
    else
        ui->m_pHeadPic->resetSelPics({record});
}

// What is shown or hidden is the select-all box of the result grid; the query strip's box is not
// touched.
void YdRepeatSelSnapedFacePicDialog::setTipVisible(bool visible) { ui->m_pChkSelectAll->setVisible(visible); }

void YdRepeatSelSnapedFacePicDialog::getCheckedPics(QList<QJsonObject *> &out) const
{
    // Each record is a new heap copy that belongs to the caller, who has to delete it. The copies
    // do not depend on the dialog afterwards.
    for (const QJsonObject &r : gridChecked())
        out.append(new QJsonObject(r));
}

QList<QJsonObject> YdRepeatSelSnapedFacePicDialog::gridChecked() const
{
    // The list holds copies, so it stays valid when the grid is emptied; startSearch relies on
    // that.
    QList<QJsonObject> checked;
    ui->m_pWidSelPic->getCheckedPics(checked);
    return checked;
}

QList<QJsonObject> YdRepeatSelSnapedFacePicDialog::shownRecords() const
{
    QList<QJsonObject> out;
    for (YdFaceImageWidget *t : ui->m_pWidSelPic->tiles())
        out << ui->m_pWidSelPic->recordOf(t);
    return out;
}

QList<QJsonObject> YdRepeatSelSnapedFacePicDialog::queryFaces() const
{
    QList<QJsonObject> out;
    for (YdFaceImageWidget *t : ui->m_pHeadPic->faceTiles())
        out << ui->m_pHeadPic->recordOf(t);
    return out;
}

// ---- searching ----

void YdRepeatSelSnapedFacePicDialog::OnSearchBtnClick() { startSearch(); }

void YdRepeatSelSnapedFacePicDialog::startSearch()
{
    // Everything kept from the last search is dropped first, so that neither its count nor its ids
    // can mix with the new result.
    totalCount = 0;
    freeAll(pageRecords);
    freeAll(compareFaces);
    uuidList.clear();
    // The page on show is left: its pictures still queued are not fetched,
    // and those already asked are no longer waited for.
    dropQueuedPictures();
    askedPageIds.clear();
    // With no page id set, onSnapedFacesByIdReply turns away late answers of the page that was on
    // show.
    pageMsgId.clear();
    pendingByIdReplies = 0;
    // The checked snapshots have to be read before the grid is emptied on the next line, or they
    // could not serve as query faces.
    const QList<QJsonObject> checked = gridChecked();
    ui->m_pWidSelPic->addSnapedFacePics({}, {});
    // A total of 0 blocks the Next button and the Enter jump until a result sets the real number
    // of pages.
    ui->m_pLabPage->setText(QStringLiteral("/%1").arg(0));
    ui->m_pLinePage->setText(QStringLiteral("1"));
    // With nothing checked the search starts at once, using the faces selected in the strip.
    // Checked snapshots are first sent as compare faces, and the reply to that starts the search.
    if (checked.isEmpty())
        sendSearchRequest(ui->m_pHeadPic->getSelPicList());
    else
        sendAddCompareFacesRequest(checked);
}

void YdRepeatSelSnapedFacePicDialog::sendSearchRequest(const QList<QJsonObject> &queries)
{
    matchedFacesFlag = 1;
    faceSearchEngine = 0;
    QList<int> channels;
    channelPicker->checkedChannels(channels);
    if (channels.isEmpty()) {
        // The wait may already be open from the compare-face step. No request follows here to end
        // it, so it is closed before the message.
        hideBusy();
        toast(TextNoChannel);
        return;
    }
    QJsonArray chn;
    for (int c : qAsConst(channels))
        chn << c;
    QJsonObject data{{"MsgId", QLatin1String(kSearchId)},
                     {"StartTime", formatDateTime(ui->m_pDateStart->dateTime(), QLatin1String(kTimeFormat))},
                     {"EndTime", formatDateTime(ui->m_pDateEnd->dateTime(), QLatin1String(kTimeFormat))},
                     {"Chn", chn},
                     {"Similarity", intOf(ui->m_pLineSimilarity->text())},
                     {"Engine", 0}};
    if (queries.isEmpty()) {
        // Without query faces the request has no FaceInfo and a count of 0, so only time and
        // channels narrow it by face. Two query faces give two Id entries and a count of 2.
        data.insert(QStringLiteral("count"), 0);
    } else {
        QJsonArray faces;
        for (const QJsonObject &q : queries)
            faces << QJsonObject{{"Id", q.value(QLatin1String("Id"))}};
        data.insert(QStringLiteral("FaceInfo"), faces);
        data.insert(QStringLiteral("count"), faces.size());
    }
    const QJsonObject request = envelope("AI_searchSnapedFaces", data);
    // Query faces are library records: only their ids and the window are logged.
    qDebug() << "req obj:" << "channels" << chn.size() << "queries" << queries.size();
    // The indicator opens only if the request was taken, since otherwise no reply would come to
    // close it.
    if (send(QLatin1String(kSearchPath), request))
        showBusy();
}

void YdRepeatSelSnapedFacePicDialog::sendAddCompareFacesRequest(const QList<QJsonObject> &checked)
{
    QJsonArray faces;
    // The snapshot's FaceImage travels under the name Image1. The reply is asked to include
    // pictures because its records go into the query strip.
    for (const QJsonObject &r : checked)
        faces << QJsonObject{{"Image1", r.value(QLatin1String("FaceImage"))}};
    const QJsonObject request = envelope("AI_addCompareFaces", QJsonObject{{"MsgId", QLatin1String(kCompareId)},
                                                                             {"WithImage", 1},
                                                                             {"WithFeature", 0},
                                                                             {"FaceInfo", faces}});
    if (send(QLatin1String(kComparePath), request))
        showBusy();
}

void YdRepeatSelSnapedFacePicDialog::sendGetSnapedFacesRequest()
{
    // Asks for the whole result in one go, from index 0 to totalCount, but without pictures or
    // features. Only the ids are taken from the answer; pages are then cut from uuidList and their
    // pictures fetched separately.
    send(QLatin1String(kByIndexPath), envelope("AI_getSnapedFaces", QJsonObject{{"MsgId", QLatin1String(kByIndexId)},
                                                                                  {"Engine", faceSearchEngine},
                                                                                  {"StartIndex", 0},
                                                                                  {"MatchedFaces", 0},
                                                                                  {"Count", totalCount},
                                                                                  {"SimpleInfo", 1},
                                                                                  {"WithFaceImage", 0},
                                                                                  {"WithBodyImage", 0},
                                                                                  {"WithBackgroud", 0},
                                                                                  {"WithFeature", 0}}));
}

void YdRepeatSelSnapedFacePicDialog::dropQueuedPictures()
{
    // Over HTTP a page is many requests under one MsgId, and those still queued are removed by it.
    // Through the SDK a page is a single request, so there is nothing to take back, and an empty
    // id means no page was asked for.
    if (device && !tunnel() && !pageMsgId.isEmpty())
        device->removeQueuedRequests(kRequestIndex, pageMsgId);
}

void YdRepeatSelSnapedFacePicDialog::sendGetByIdRequests(const QStringList &ids)
{
    // A page asked before this one is still being fetched: its requests
    // give way to the new page's.
    dropQueuedPictures();
    // The count of the page before must not carry over, or the new page would wait for replies
    // that belong to the old one.
    pendingByIdReplies = 0;
    freeAll(pageRecords);
    // The reply handler checks each record against this set and skips snapshots this page did not
    // ask for.
    askedPageIds = QSet<QString>(ids.cbegin(), ids.cend());
    // Cleared before the early return, so an empty page leaves no id that a late answer could
    // match.
    pageMsgId.clear();
    if (ids.isEmpty() || !device)
        return;
    // The serial makes each page request distinct, even for the same page asked twice. After ids
    // ending in _1 and _2, an answer to _1 is recognised as out of date.
    pageMsgId = QLatin1String(kByIdId) + QLatin1Char('_') + QString::number(++pageSerial);
    QJsonObject data{{"MsgId", pageMsgId}, {"Engine", faceSearchEngine}, {"WithFaceImage", 1},
                     {"WithBodyImage", 0}, {"WithBackgroud", 0}, {"WithFeature", 1}};
    bool sent = false;
    if (tunnel()) {
        // The SDK path sends all ids in one request and leaves pendingByIdReplies at 0. Its single
        // reply takes the count to -1, which is not above 0, so the page is complete at once.
        data.insert(QStringLiteral("UUIds"), QJsonArray::fromStringList(ids));
        sent = device->m_faceOperate && device->m_faceOperate->OnOperateRsp(envelope("AI_searchSnapedFacesById", data),
                                                                             device);
    } else {
        for (const QString &id : ids) {
            // insert replaces the UUIds of the round before, so each request names one snapshot. A
            // page of three that are all taken waits for three replies, the count going 2, 1, 0.
            data.insert(QStringLiteral("UUIds"), QJsonArray{id});
            // Only a request the device took is waited for.
            if (device->postHttpRequest(QLatin1String(kByIdPath), envelope("AI_searchSnapedFacesById", data),
                                        kRequestIndex, kTimeoutSecs))
                ++pendingByIdReplies;
        }
        sent = pendingByIdReplies > 0;
    }
    // If the device took nothing, no reply will end the wait that an earlier step may have opened,
    // so it is ended here.
    if (sent)
        showBusy();
    else
        hideBusy();
}

void YdRepeatSelSnapedFacePicDialog::showPage()
{
    const int p = intOf(ui->m_pLinePage->text());
    if (p <= 0)
        return;
    // If pageSize were 20 with 45 ids, page 3 would run from 40 to 45 and ask for five. Page 4
    // would start at 60, past the end, and pass an empty list, which drops the earlier page's
    // requests and asks for nothing.
    const int from = (p - 1) * pageSize;
    const int to = qMin(p * pageSize, uuidList.size());
    sendGetByIdRequests(from < to ? uuidList.mid(from, to - from) : QStringList());
}

// ---- replies ----

void YdRepeatSelSnapedFacePicDialog::RepeatVisitor_rspSlot(QJsonObject obj)
{
    const QJsonObject d = obj.value(QLatin1String("data")).toObject();
    const QString id = d.value(QLatin1String("MsgId")).toString();
    // Replies with another MsgId fall through unused. The first three ids must match exactly; the
    // by-id one is matched by its prefix here, and its serial is checked in
    // onSnapedFacesByIdReply.
    if (id == QLatin1String(kSearchId))
        onSearchReply(d);
    else if (id == QLatin1String(kCompareId))
        onAddCompareFacesReply(d);
    else if (id == QLatin1String(kByIndexId))
        onGetSnapedFacesReply(d);
    else if (id.startsWith(QLatin1String(kByIdId)))
        onSnapedFacesByIdReply(d);
}

void YdRepeatSelSnapedFacePicDialog::onSearchReply(const QJsonObject &d)
{
    totalCount = countOf(d);
    qDebug() << "total count:" << totalCount;
    // The search reply brings only a count, so the ids take a further request. A count that
    // countOf rejects is 0 too and ends as no match.
    if (totalCount != 0) {
        sendGetSnapedFacesRequest();
        return;
    }
    toast(TextNoMatch);
    hideBusy();
}

void YdRepeatSelSnapedFacePicDialog::onAddCompareFacesReply(const QJsonObject &d)
{
    for (const QJsonValue &v : d.value(QLatin1String("FaceInfo")).toArray())
        if (v.isObject())
            compareFaces.append(new QJsonObject(v.toObject()));
    // The new query list is the faces selected in the strip followed by the faces just added.
    // compareFaces was emptied when the search began, so faces of earlier searches are not added
    // again.
    QList<QJsonObject> list = ui->m_pHeadPic->getSelPicList();
    for (const QJsonObject *c : qAsConst(compareFaces))
        list << *c;
    if (selectMode == 1)
        ui->m_pHeadPic->appendSelPic(list);
    else
        ui->m_pHeadPic->resetSelPics(list);
    // The search uses the list built here and does not read it back from the strip.
    sendSearchRequest(list);
}

void YdRepeatSelSnapedFacePicDialog::onGetSnapedFacesReply(const QJsonObject &d)
{
    if (countOf(d) == 0) {
        toast(TextNoMatch);
        hideBusy();
        return;
    }
    uuidList.clear();
    // Going through QVariant accepts ids sent as numbers as well as strings. The by-id handler
    // converts the same way, so both sides compare equal.
    for (const QJsonValue &v : d.value(QLatin1String("SnapedFaceInfo")).toArray())
        uuidList << v.toObject().value(QLatin1String("UUId")).toVariant().toString();
    // mid returns what there is when fewer than pageSize ids exist, so a short result needs no
    // special case.
    sendGetByIdRequests(uuidList.mid(0, pageSize));
    // Rounds up: if pageSize were 20, 45 ids would give 64 / 20 = 3 pages and 40 ids 59 / 20 = 2.
    // The label is also where pageTotal reads the number from.
    ui->m_pLabPage->setText(QStringLiteral("/%1").arg((uuidList.size() + pageSize - 1) / pageSize));
    ui->m_pLinePage->setText(QStringLiteral("1"));
}

void YdRepeatSelSnapedFacePicDialog::onSnapedFacesByIdReply(const QJsonObject &d)
{
    // An answer of a page or search left since (an empty one too, which
    // names no snapshot) counts for nothing: only the page on show waits.
    if (pageMsgId.isEmpty() || d.value(QLatin1String("MsgId")).toString() != pageMsgId)
        return;
    const QJsonArray records = d.value(QLatin1String("SnapedFaceInfo")).toArray();
    for (const QJsonValue &v : records) {
        const QJsonObject o = v.toObject();
        // A record without an UUId can be neither matched nor compared, so it passes both tests
        // below and is kept.
        const QJsonValue uuid = o.value(QLatin1String("UUId"));
        // A snapshot the page did not ask for.
        if (!uuid.isNull() && !uuid.isUndefined() && !askedPageIds.contains(uuid.toVariant().toString()))
            continue;
        // A snapshot already on the page counts for nothing. The rest of the
        // answer is still taken: a recorder that repeats every record would
        // otherwise never complete its page.
        bool repeated = false;
        if (!uuid.isNull() && !uuid.isUndefined())
            for (const QJsonObject *r : qAsConst(pageRecords))
                repeated = repeated || r->value(QLatin1String("UUId")) == uuid;
        if (repeated)
            continue;
        // Records are kept in the order they arrive, which over HTTP is the order of the replies
        // and may differ from that of uuidList.
        pageRecords.append(new QJsonObject(o));
    }
    // Over HTTP one reply comes per snapshot asked: replies are counted, not
    // the records they bring, since a snapshot the recorder no longer holds
    // comes back as an empty list.
    if (--pendingByIdReplies > 0)
        return;
    // Reached with the last awaited reply: the wait ends, then the grid is filled once with the
    // whole page instead of growing with each reply.
    hideBusy();
    QList<QJsonObject> shown;
    for (const QJsonObject *r : qAsConst(pageRecords))
        shown << *r;
    ui->m_pWidSelPic->setDevice(device.data());
    ui->m_pWidSelPic->addSnapedFacePics(shown, {});
}

// The signal's number is not looked at; a failure reported by the device's face object ends this
// dialog's wait, whichever request it was for.
void YdRepeatSelSnapedFacePicDialog::On_Req_Failed_Slot(int) { hideBusy(); }

// ---- paging, days, picking ----

int YdRepeatSelSnapedFacePicDialog::pageTotal() const
{
    // text() returns a copy, so removing the slash leaves the label as it is. "/3" gives 3 and
    // "/0" gives 0.
    return intOf(ui->m_pLabPage->text().remove(QLatin1Char('/')));
}

void YdRepeatSelSnapedFacePicDialog::OnPageBtnClick()
{
    const int total = pageTotal();
    const int page = intOf(ui->m_pLinePage->text());
    QObject *s = sender();
    if (s == ui->m_pBtnFirst) {
        ui->m_pLinePage->setText(QStringLiteral("1"));
    } else if (s == ui->m_pBtnLast) {
        // With no result the field still shows 1, the lowest page its validator accepts.
        ui->m_pLinePage->setText(total == 0 ? QStringLiteral("1") : QString::number(total));
    } else if (s == ui->m_pBtnPrev) {
        // A field that holds no number reads as page 0, so Previous does nothing, while Next goes
        // to page 1 if there is one.
        if (page <= 1)
            return;
        ui->m_pLinePage->setText(QString::number(page - 1));
    } else if (s == ui->m_pBtnNext) {
        if (page >= total)
            return;
        ui->m_pLinePage->setText(QString::number(page + 1));
    } else {
        return;
    }
    // First and Last come here even when their page is already on show, and it is then fetched
    // again.
    showPage();
}

void YdRepeatSelSnapedFacePicDialog::keyPressEvent(QKeyEvent *event)
{
    // Return is the main key and Enter the one on the number pad; both jump to the typed page.
    // Other keys, Escape included, are passed on to the parent widget without calling the base
    // class.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        event->ignore();
        return;
    }
    const int page = intOf(ui->m_pLinePage->text());
    // With "/3" on the label, 4 and 0 both give the message and leave the page on show as it is.
    if (page > pageTotal() || page < 1)
        toast(TextBadPage);
    else
        showPage();
}

int YdRepeatSelSnapedFacePicDialog::dayStep() const
{
    const int n = ui->m_pComBoxDaySearch->currentData().toInt();
    // Without a current item the data converts to 0, and a step of one day is used instead.
    return n > 0 ? n : 1;
}

void YdRepeatSelSnapedFacePicDialog::OnPrevDayBtnClick()
{
    const int n = dayStep();
    // The window moves back from its start and becomes exactly n days long, whatever its length
    // was. With n = 7 and a start on day 10 at 00:00:00, it runs from day 3 at 00:00:00 to day 9
    // at 23:59:59, ending just before the old start.
    const QDateTime start = ui->m_pDateStart->dateTime().addDays(-n);
    ui->m_pDateStart->setDateTime(start);
    ui->m_pDateEnd->setDateTime(start.addDays(n).addSecs(-1));
    startSearch();
}

void YdRepeatSelSnapedFacePicDialog::OnNextDayBtnClick()
{
    const int n = dayStep();
    // Moving forward goes from the end instead. With n = 7 and an end on day 10 at 23:59:59, the
    // new end is day 17 at 23:59:59 and the start day 11 at 00:00:00, so the old and new windows
    // do not overlap.
    const QDateTime end = ui->m_pDateEnd->dateTime().addDays(n);
    ui->m_pDateEnd->setDateTime(end);
    ui->m_pDateStart->setDateTime(end.addDays(-n).addSecs(1));
    startSearch();
}

void YdRepeatSelSnapedFacePicDialog::OnPicClickReq(QVariant id)
{
    // Clicks in the result grid and in the query strip both arrive here with just an id. The
    // page's records are tried first by UUId, then the strip's faces by Id; an id found in neither
    // is ignored.
    for (const QJsonObject *r : qAsConst(pageRecords)) {
        if (r->value(QLatin1String("UUId")).toVariant() != id)
            continue;
        clickedRecord = *r;
        if (selectMode == 1) {
            // Single pick clears all checks before setting the clicked one, so a second click on
            // the same picture leaves it checked. In the other modes a click toggles it.
            ui->m_pWidSelPic->setAllChecked(false);
            ui->m_pWidSelPic->checkPicByRecord(clickedRecord);
        } else {
            ui->m_pWidSelPic->togglePicById(id);
        }
        return;
    }
    for (const QJsonObject &r : queryFaces())
        if (r.value(QLatin1String("Id")).toVariant() == id) {
            ui->m_pHeadPic->togglePicById(id);
            return;
        }
}

void YdRepeatSelSnapedFacePicDialog::setSelAllChkBoxStatus(int)
{
    auto stateOf = [](int checked, int all) {
        // Zero is tested first, so an empty grid, 0 of 0, shows as unchecked and not as all
        // checked. 5 of 5 is checked and 2 of 5 partly checked.
        return checked == 0 ? Qt::Unchecked : checked == all ? Qt::Checked : Qt::PartiallyChecked;
    };
    // Both boxes are worked out anew from the tiles, whichever side signalled; the number in the
    // signal is not used.
    ui->m_pChkSelectAll->setCheckState(stateOf(gridChecked().size(), ui->m_pWidSelPic->tiles().size()));
    ui->m_pChkSelectAllHeadPic->setCheckState(
        stateOf(ui->m_pHeadPic->getSelPicList().size(), ui->m_pHeadPic->faceTiles().size()));
}

void YdRepeatSelSnapedFacePicDialog::OnDeleteBtnClick()
{
    ui->m_pHeadPic->delSelPic();
    // The boxes are brought up to date here directly, without depending on a signal from the
    // strip.
    setSelAllChkBoxStatus(0);
}

// ---- transport ----

bool YdRepeatSelSnapedFacePicDialog::tunnel() const { return device && device->apiProtocol() == kPortSdkOnly; }

bool YdRepeatSelSnapedFacePicDialog::send(const QString &path, const QJsonObject &request)
{
    if (!device)
        return false;
    // The SDK path ignores the URL path, as msgType in the request names the operation. On both
    // paths true means only that the request was taken; the answer comes later through
    // RepeatVisitor_rspSlot.
    if (tunnel())
        return device->m_faceOperate && device->m_faceOperate->OnOperateRsp(request, device);
    return device->httpClient() && device->httpClient()->postJson(path, request, kRequestIndex, kTimeoutSecs, -1);
}

// The busy indicator nests: every show is one wait and every hide ends the
// innermost. One request chain (compare faces, search, index, pictures) is
// one wait of this dialog, so the indicator goes when the page shows rather
// than by its time limit, and a hide of this dialog never ends another
// page's wait.
void YdRepeatSelSnapedFacePicDialog::showBusy()
{
    // Later steps of a chain call this again while the wait is open, and opening a second one
    // would need a second hide.
    if (m_busyShown)
        return;
    // Set before showWaiting, so that code running before that call returns sees the wait as open
    // and can end it with hideBusy.
    m_busyShown = true;
    const QPointer<YdRepeatSelSnapedFacePicDialog> self(this);
    ydPicSelwidget::busy()->showWaiting(this, kBusySecs);
    // The dialog may have been destroyed by the time showWaiting returns; the member is written
    // only if it still exists.
    if (self)
        m_busyShown = false;
}

void YdRepeatSelSnapedFacePicDialog::hideBusy()
{
    // A hide without an open wait of this dialog does nothing, so the reply and failure handlers
    // may call it freely.
    if (!m_busyShown)
        return;
    m_busyShown = false;
    ydPicSelwidget::busy()->hideWaiting();
}

void YdRepeatSelSnapedFacePicDialog::toast(int text) const
{
    if (Model_MsgHelper *toasts = Model_MsgHelper::instance())
        toasts->showMessage(languageText(text), false, 0, false, kToastMs, true);
}

void YdRepeatSelSnapedFacePicDialog::freeAll(QList<QJsonObject *> &list)
{
    qDeleteAll(list);
    // The pointers dangle after qDeleteAll; clearing them makes the list ready for reuse and a
    // second freeAll harmless.
    list.clear();
}
