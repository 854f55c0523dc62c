#include "ydlpdpicdialog.h"

#include "date_text.h"
#include "faceconfighooks.h"
#include "httpobj.h"
#include "language_text.h"
#include "libraryhooks.h"
#include "popuplistwidget.h"
#include "selchannelwidget.h"
#include "skin_paths.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydlineedit.h"
#include "ydplatesnapgrid.h"

#include <QCheckBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kTextStart = 264;
constexpr int kTextEnd = 77;
constexpr int kTextChannels = 845;
constexpr int kTextGroups = 2281;
constexpr int kTextSearch = 475;
// The frame of the picker, as the plate list's capture import opens it.
constexpr int kTextCaptureTitle = 2282;
constexpr int kTextAll = 227;
constexpr int kTextOk = 715;
constexpr int kTextCancel = 28;
constexpr int kTextDay = 909;
constexpr int kTextDays = 910;
constexpr int kTextWeek = 911;
constexpr int kTextMonth = 912;
constexpr int kTextEndBeforeStart = 473;
constexpr int kTextNoChannel = 605;
constexpr int kTextFailed = 1397;
constexpr int kTextNothingFound = 1114;
constexpr int kLpdPicTextFirst = 2714;
constexpr int kTextPrev = 958;
constexpr int kLpdPicTextNext = 959;
constexpr int kLpdPicTextLast = 2715;
const char kTag[] = "YdLpdPicDialog";
const char kTimeFormat[] = "yyyy-MM-dd hh:mm:ss";

void lpdPicToast(int text)
{
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (h.message)
        h.message(languageText(text), false, 0);
}

QJsonObject lpdPicVersioned(const QJsonObject &data)
{
    return {{QStringLiteral("version"), QStringLiteral("1.0")}, {QStringLiteral("data"), data}};
}

qint32 lpdPicInt32Of(const QJsonObject &o, const char *key)
{
    return qint32(o.value(QLatin1String(key)).toVariant().toLongLong());
}

quint32 uint32Of(const QJsonObject &o, const char *key)
{
    return quint32(o.value(QLatin1String(key)).toVariant().toULongLong());
}
} // namespace

SnapedObjRecord SnapedObjRecord::fromJson(const QJsonObject &o)
{
    SnapedObjRecord r;
    r.Chn = lpdPicInt32Of(o, "Chn");
    r.GrpId = lpdPicInt32Of(o, "GrpId");
    r.Type = lpdPicInt32Of(o, "Type");
    r.EndTime = uint32Of(o, "EndTime");
    r.SnapId = uint32Of(o, "SnapId");
    r.StartTime = uint32Of(o, "StartTime");
    r.MatchedPlate = o.value(QLatin1String("MatchedPlate")).toString();
    r.Plate = o.value(QLatin1String("Plate")).toString();
    r.StrChn = o.value(QLatin1String("StrChn")).toString();
    r.UUId = o.value(QLatin1String("UUId")).toString();
    r.ObjectImage = QByteArray::fromBase64(o.value(QLatin1String("ObjectImage")).toString().toLatin1());
    return r;
}

std::function<YdPlateSnapGrid *(QWidget *)> &YdLpdPicDialog::gridMaker()
{
    static std::function<YdPlateSnapGrid *(QWidget *)> maker;
    return maker;
}

bool YdLpdPicDialog::pickPlates(DeviceIteminfo *device, QWidget *parent, QStringList &plates)
{
    auto *dialog = new YdLpdPicDialog(device);
    QPointer<YdLpdPicDialog> guard(dialog);
    QList<SnapedObjRecord> picked;
    connect(dialog, &Widget_DialogBase::doneRequest, dialog, [guard, &picked](int result, QObject *) {
        if (result == 1 && guard)
            picked = guard->chosen;
    });
    if (LibraryHooks::run(dialog, languageText(kTextCaptureTitle), parent) != 1)
        return false;
    for (const SnapedObjRecord &r : qAsConst(picked))
        plates << r.Plate;
    return true;
}

YdLpdPicDialog::YdLpdPicDialog(DeviceIteminfo *device, QWidget *parent) : Widget_DialogBase(parent), m_device(device)
{
    setupUi();
    const QDate today = QDate::currentDate();
    m_pDateStart->setDateTime(QDateTime(today, QTime(0, 0, 0)));
    m_pDateEnd->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    m_channels->setDevice(device, false);
    ShowPage(1, 1);
    GetPlateGroup();
    if (m_device) {
        connect(m_device.data(), &DeviceIteminfo::sendHttpObjSigCognition, this, &YdLpdPicDialog::RecLpdHttpRes);
        connect(m_device.data(), &DeviceIteminfo::getPlateByIdRes, this, &YdLpdPicDialog::RecLpdHttpRes);
    }
    connect(button("m_pBtnAlarmGroup"), &QPushButton::clicked, this, &YdLpdPicDialog::OnBtnAlarmGrpClicked);
    connect(button("m_pBtnChannelList"), &QPushButton::clicked, this, &YdLpdPicDialog::OnBtnChannelclicked);
    connect(button("m_pBtnSearch"), &QPushButton::clicked, this, &YdLpdPicDialog::GetSearchPlateCount);
    connect(button("m_pBtnOk"), &QPushButton::clicked, this, [this] {
        chosen = m_grid ? m_grid->getCheckedPlates() : QList<SnapedObjRecord>();
        emit doneRequest(1, nullptr);
    });
    connect(button("m_pBtnCancel"), &QPushButton::clicked, this, [this] { emit doneRequest(-1, nullptr); });
    for (QPushButton *b : {static_cast<QPushButton *>(m_pBtnFirst), static_cast<QPushButton *>(m_pBtnPre),
                           static_cast<QPushButton *>(m_pBtnNext), static_cast<QPushButton *>(m_pBtnLast)})
        connect(b, &QPushButton::clicked, this, &YdLpdPicDialog::OnLpdPicPageBtnClick);
    connect(m_pCheckAll, &QCheckBox::stateChanged, this, [this](int state) {
        if (m_grid)
            m_grid->setAllChecked(state != Qt::Unchecked);
    });
    if (m_grid)
        connect(m_grid, &YdPlateSnapGrid::picSelReq, this, &YdLpdPicDialog::SetSelcheckallstatus);
    connect(button("m_pBtnDayPre"), &QPushButton::clicked, this, &YdLpdPicDialog::OnPrevDay);
    connect(button("m_pBtnDayNext"), &QPushButton::clicked, this, &YdLpdPicDialog::OnnextDay);
}

YdLpdPicDialog::~YdLpdPicDialog()
{
    m_pageRecords.clear();
    StopSearch();
}

QPushButton *YdLpdPicDialog::button(const char *name) const
{
    if (QPushButton *b = m_buttons.value(QLatin1String(name)))
        return b;
    return findChild<QPushButton *>(QLatin1String(name));
}

QComboBox *YdLpdPicDialog::dayBox() const
{
    return m_pComDay;
}

void YdLpdPicDialog::setupUi()
{
    setObjectName(QStringLiteral("YdLpdPicDialog"));
    resize(1036, 766);
    setMinimumSize(1024, 728);
    auto *root = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    // The style sheet picks the table buttons by their object name; the
    // dialog keeps them by their member names.
    auto makeButton = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QStringLiteral("tablebtn"));
        m_buttons.insert(QLatin1String(name), b);
        return b;
    };
    bar->addWidget(new QLabel(languageText(kTextStart), this));
    m_pDateStart = new YdDateTimeEdit(this);
    m_pDateStart->setObjectName(QStringLiteral("m_pDateStart"));
    bar->addWidget(m_pDateStart);
    bar->addWidget(new QLabel(languageText(kTextEnd), this));
    m_pDateEnd = new YdDateTimeEdit(this);
    m_pDateEnd->setObjectName(QStringLiteral("m_pDateEnd"));
    bar->addWidget(m_pDateEnd);
    bar->addWidget(makeButton("m_pBtnDayPre", QStringLiteral("<")));
    m_pComDay = new YdXPComboBox(this);
    m_pComDay->setObjectName(QStringLiteral("m_pComDay"));
    m_pComDay->addItem(QStringLiteral("1") + languageText(kTextDay), 1);
    for (int n = 2; n <= 6; ++n)
        m_pComDay->addItem(QString::number(n) + languageText(kTextDays), n);
    m_pComDay->addItem(languageText(kTextWeek), 7);
    m_pComDay->addItem(languageText(kTextMonth), 30);
    m_pComDay->setCurrentIndex(0);
    bar->addWidget(m_pComDay);
    bar->addWidget(makeButton("m_pBtnDayNext", QStringLiteral(">")));
    bar->addWidget(makeButton("m_pBtnChannelList", languageText(kTextChannels)));
    bar->addWidget(makeButton("m_pBtnAlarmGroup", languageText(kTextGroups)));
    bar->addWidget(makeButton("m_pBtnSearch", languageText(kTextSearch)));
    bar->addStretch();
    root->addLayout(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    m_grid = gridMaker() ? gridMaker()(scroll) : nullptr;
    if (m_grid) {
        m_grid->setObjectName(QStringLiteral("m_pSearchImageWidget"));
        scroll->setWidget(m_grid);
    }
    root->addWidget(scroll, 1);

    auto *bottom = new QHBoxLayout;
    m_pCheckAll = new QCheckBox(languageText(kTextAll), this);
    m_pCheckAll->setObjectName(QStringLiteral("m_pCheckAll"));
    m_pCheckAll->setTristate(true);
    bottom->addWidget(m_pCheckAll);
    bottom->addStretch();
    auto makePager = [&](const char *name, const char *icon, int tip) {
        auto *b = new YdClientSvgPushBtn(this);
        b->setObjectName(QLatin1String(name));
        b->setImage(imagePath(QLatin1String(icon)), QString(), 4, 2);
        b->setFixedSize(20, 20);
        b->setToolTip(languageText(tip));
        bottom->addWidget(b);
        return b;
    };
    m_pBtnFirst = makePager("m_pBtnFirst", "faceID/first", kLpdPicTextFirst);
    m_pBtnPre = makePager("m_pBtnPre", "faceID/prev", kTextPrev);
    m_pEditPage = new ydBaseLineEdit(this);
    m_pEditPage->setObjectName(QStringLiteral("m_pEditPage"));
    m_pEditPage->setFixedWidth(50);
    m_pEditPage->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[1-9]\\d*$")), m_pEditPage));
    bottom->addWidget(m_pEditPage);
    m_pLabPage = new QLabel(this);
    m_pLabPage->setObjectName(QStringLiteral("m_pLabPage"));
    bottom->addWidget(m_pLabPage);
    m_pBtnNext = makePager("m_pBtnNext", "faceID/next", kLpdPicTextNext);
    m_pBtnLast = makePager("m_pBtnLast", "faceID/last", kLpdPicTextLast);
    bottom->addSpacing(20);
    bottom->addWidget(makeButton("m_pBtnOk", languageText(kTextOk)));
    bottom->addWidget(makeButton("m_pBtnCancel", languageText(kTextCancel)));
    root->addLayout(bottom);

    m_channels = new SelChannelWidget(this);
    m_channels->hide();
    m_groups = new PopupListWidget(this);
    m_groups->hide();
}

bool YdLpdPicDialog::post(const QString &path, const QJsonObject &body, int index)
{
    if (!m_device || !m_device->httpClient())
        return false;
    if (!m_device->httpClient()->postJson(path, body, index, kTimeoutSeconds, -1))
        return false;
    m_asked.insert(index);
    return true;
}

void YdLpdPicDialog::GetPlateGroup()
{
    post(QStringLiteral("/API/AI/PlateGroup/Get"),
         lpdPicVersioned({{QStringLiteral("DefaultVal"), 0},
                    {QStringLiteral("MsgId"), QStringLiteral("YdLpdPicDialog_GetPlateGroup_ZEZ")},
                    {QStringLiteral("SimpleInfo"), 1}}),
         PlateGroups);
}

void YdLpdPicDialog::GetSearchPlateCount()
{
    const QDateTime start = m_pDateStart->dateTime();
    const QDateTime end = m_pDateEnd->dateTime();
    if (end < start) {
        lpdPicToast(kTextEndBeforeStart);
        return;
    }
    QList<int> rows;
    m_channels->checkedChannels(rows);
    if (rows.isEmpty()) {
        lpdPicToast(kTextNoChannel);
        return;
    }
    QJsonArray chn;
    for (int r : qAsConst(rows))
        chn << r;
    QJsonArray groups;
    for (qint64 id : m_groups->checkedGroupIds())
        groups << double(id);
    post(QStringLiteral("/API/AI/SnapedObjects/SearchPlate"),
         lpdPicVersioned({{QStringLiteral("MsgId"), QStringLiteral("YdLpdPicDialog_SearchPlate_ZEZ")},
                    {QStringLiteral("StartTime"), formatDateTime(start, QLatin1String(kTimeFormat))},
                    {QStringLiteral("EndTime"), formatDateTime(end, QLatin1String(kTimeFormat))},
                    {QStringLiteral("Chn"), chn},
                    {QStringLiteral("AlarmGroup"), groups},
                    {QStringLiteral("MaxErrorCharCnt"), 5},
                    {QStringLiteral("SortType"), 0},
                    {QStringLiteral("Engine"), 0}}),
         Count);
}

void YdLpdPicDialog::GetByIndex(int count)
{
    post(QStringLiteral("/API/AI/SnapedObjects/GetByIndex"),
         lpdPicVersioned({{QStringLiteral("Count"), count},
                    {QStringLiteral("Engine"), 0},
                    {QStringLiteral("MsgId"), QStringLiteral("YdLpdPicDialog_GetByIndex_ZEZ")},
                    {QStringLiteral("SimpleInfo"), 1},
                    {QStringLiteral("StartIndex"), 0},
                    {QStringLiteral("WithBackgroud"), 0},
                    {QStringLiteral("WithObjectImage"), 0}}),
         Ids);
}

void YdLpdPicDialog::ShowPage(int count, int page)
{
    m_pageCount = count;
    m_curPage = page;
    m_pLabPage->setText(QStringLiteral("/%1").arg(count));
    m_pEditPage->setText(QString::number(page));
    GetById(page);
}

void YdLpdPicDialog::GetById(int page)
{
    m_pEditPage->setText(QString::number(page));
    m_outstanding = 0;
    m_pageRecords.clear();
    m_pending.clear();
    m_detailFailed = false;
    if (!m_device)
        return;
    for (int i = kPageSize * (page - 1); i < kPageSize * page && i < m_uuids.size(); ++i) {
        ++m_outstanding;
        m_pending << m_uuids.at(i);
        const QJsonObject body{
            {QStringLiteral("data"),
             QJsonObject{{QStringLiteral("Engine"), 0},
                         {QStringLiteral("MsgId"), QStringLiteral("YdLpdPicDialog_GetById_ZEZ")},
                         {QStringLiteral("UUIds"), QJsonArray{m_uuids.at(i)}},
                         {QStringLiteral("WithBackgroud"), 0},
                         {QStringLiteral("WithObjectImage"), 1}}}};
        m_device->postHttpRequest(QStringLiteral("/API/AI/SnapedObjects/GetById"), body, Details, kTimeoutSeconds);
    }
    if (m_outstanding > 0) {
        const FaceConfigHooks &h = FaceConfigHooks::get();
        if (h.showBusy)
            h.showBusy(nullptr, kBusySeconds);
    }
}

void YdLpdPicDialog::StopSearch()
{
    post(QStringLiteral("/API/AI/SnapedObjects/StopSearch"),
         QJsonObject{{QStringLiteral("msgType"), QString()},
                     {QStringLiteral("data"), QJsonObject{{QStringLiteral("Engine"), QJsonArray{0}},
                                                          {QStringLiteral("MsgId"),
                                                           QStringLiteral("YdLpdPicDialog_StopSearch_ZEZ")}}}},
         Stop);
}

void YdLpdPicDialog::RecLpdHttpRes(int index, QJsonObject obj, int res)
{
    // Plate texts only, no persons: the reply's size is enough to follow it.
    qDebug() << "YdLpdPicDialog::RecLpdHttpRes" << index << res << obj.size();
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (index < PlateGroups || index > Stop)
        return;
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    const bool ours = data.value(QLatin1String("MsgId")).toString().contains(QLatin1String(kTag));
    const bool httpFailed = obj.value(QLatin1String("result")).toString() != QLatin1String("success") ||
                            obj.value(QLatin1String("htt_status")).toInt(200) != 200;
    if (!ours) {
        // Another window's answer, unless it is a failed one (which names no
        // window) while a request of this one is out.
        const bool asked = index == Details ? m_outstanding > 0 : m_asked.contains(index);
        if (!asked || (res == 0 && !httpFailed))
            return;
        if (res == 0)
            res = 1;
    }
    if (index != Details)
        m_asked.remove(index);
    // A detail that did not come leaves the page with the others: it is
    // drawn once the last one is in, and the failure said then.
    const auto failed = [&](bool tell) {
        if (index == Details) {
            if (m_outstanding > 0)
                detailDone(nullptr);
            return;
        }
        if (h.hideBusy)
            h.hideBusy();
        if (tell)
            lpdPicToast(kTextFailed);
    };
    if (res != 0) {
        qDebug() << "YdLpdPicDialog::RecLpdHttpRes" << index << "not answered";
        failed(index != Stop);
        return;
    }
    if (data.isEmpty() || data.value(QLatin1String("Result")).toInt(-1) != 0) {
        failed(true);
        return;
    }
    switch (index) {
    case PlateGroups:
        m_groups->setGroupListFromJson(data.value(QLatin1String("Group")).toArray());
        break;
    case Count: {
        const int count = data.value(QLatin1String("Count")).toInt();
        if (count > 0)
            GetByIndex(count);
        else
            lpdPicToast(kTextNothingFound);
        break;
    }
    case Ids: {
        m_uuids.clear();
        for (const QJsonValue &v : data.value(QLatin1String("SnapedObjInfo")).toArray())
            m_uuids << v.toObject().value(QLatin1String("UUId")).toString();
        ShowPage(qMax(1, (m_uuids.size() + kPageSize - 1) / kPageSize), 1);
        break;
    }
    case Details: {
        const QJsonArray info = data.value(QLatin1String("SnapedObjInfo")).toArray();
        if (info.isEmpty()) {
            // The snapshot is gone from the recorder: the page goes without it.
            if (m_outstanding > 0)
                detailDone(nullptr);
            break;
        }
        // The device answers the queued details in order, so those of a page
        // left before they all came arrive first: they are not this page's.
        const SnapedObjRecord record = SnapedObjRecord::fromJson(info.first().toObject());
        if (!m_pending.removeOne(record.UUId))
            break;
        detailDone(&record);
        break;
    }
    default:
        break;
    }
}

void YdLpdPicDialog::detailDone(const SnapedObjRecord *record)
{
    if (record)
        m_pageRecords << *record;
    else
        m_detailFailed = true;
    if (--m_outstanding > 0)
        return;
    m_outstanding = 0;
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (h.hideBusy)
        h.hideBusy();
    std::stable_sort(m_pageRecords.begin(), m_pageRecords.end(),
                     [](const SnapedObjRecord &a, const SnapedObjRecord &b) { return a.StartTime < b.StartTime; });
    if (m_grid) {
        m_grid->setDevice(m_device.data());
        m_grid->addPlatePics(m_pageRecords);
    }
    if (m_detailFailed)
        lpdPicToast(kTextFailed);
}

void YdLpdPicDialog::OnBtnAlarmGrpClicked()
{
    QWidget *b = button("m_pBtnAlarmGroup");
    m_groups->move(b->mapToGlobal(b->rect().bottomLeft()));
    m_groups->show();
}

void YdLpdPicDialog::OnBtnChannelclicked()
{
    QWidget *b = button("m_pBtnChannelList");
    m_channels->move(b->mapToGlobal(b->rect().bottomLeft()));
    m_channels->show();
}

void YdLpdPicDialog::OnLpdPicPageBtnClick()
{
    QObject *s = sender();
    int page = m_curPage;
    if (s == m_pBtnFirst) {
        page = 1;
    } else if (s == m_pBtnLast) {
        page = m_pageCount;
    } else if (s == m_pBtnPre) {
        if (m_curPage <= 1)
            return;
        page = m_curPage - 1;
    } else if (s == m_pBtnNext) {
        if (m_curPage >= m_pageCount)
            return;
        page = m_curPage + 1;
    } else {
        return;
    }
    ShowPage(m_pageCount, page);
}

void YdLpdPicDialog::keyPressEvent(QKeyEvent *e)
{
    // Keys never reach the frame: Escape or Return must not end the picker.
    if ((e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) || m_pageCount < 2)
        return;
    bool ok = false;
    int page = m_pEditPage->text().toInt(&ok, 10);
    if (!ok || page <= 0 || page > m_pageCount)
        page = m_pageCount;
    ShowPage(m_pageCount, page);
}

void YdLpdPicDialog::SetSelcheckallstatus(int)
{
    if (!m_grid)
        return;
    const int checked = m_grid->getCheckedPlates().size();
    const QSignalBlocker block(m_pCheckAll);
    m_pCheckAll->setCheckState(checked == 0 ? Qt::Unchecked
                               : checked == m_grid->picCount() ? Qt::Checked
                                                               : Qt::PartiallyChecked);
}

int YdLpdPicDialog::dayCount() const
{
    return qMax(1, m_pComDay->currentData().toInt());
}

void YdLpdPicDialog::OnPrevDay()
{
    const QDateTime start = m_pDateStart->dateTime();
    m_pDateEnd->setDateTime(start.addSecs(-1));
    m_pDateStart->setDateTime(start.addDays(-dayCount()));
}

void YdLpdPicDialog::OnnextDay()
{
    const QDateTime end = m_pDateEnd->dateTime();
    m_pDateStart->setDateTime(end.addSecs(1));
    m_pDateEnd->setDateTime(end.addDays(dayCount()));
}
