#include "ydremoteswitchsettinglog.h"

#include "date_text.h"
#include "language_text.h"
#include "settingreaders.h"
#include "skin_paths.h"
#include "switchmodels.h"
#include "switchtoast.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "ydfiledialog.h"
#include "yddatetimeedit.h"
#include "ydlineedit.h"
#include "ydviews.h"
#include "widget_dialogbase.h"
#include "ydxlsxdocument.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QtDebug>

#include <iterator>

namespace {

constexpr int kTextAll = 14;
constexpr int kTextBadReply = 2384;
constexpr int kTextStartAfterEnd = 473, kTextSearched = 1642, kLogTextExported = 1855, kLogTextCannotWrite = 1854,
              kLogTextReplace = 3496, kLogTextExportTitle = 1156;
constexpr const char *kAll = "All";

// Main types: the combo's order, the text that offers each, its code.
struct MainType {
    int text;
    const char *code;
};
constexpr MainType kMainTypes[] = {{kTextAll, kAll}, {1647, "System"}, {1983, "Operate"}, {1984, "Account"}, {1, "Alarm"}};

// Sub types the page offers: the text that offers it and its code.
struct SubType {
    int text;
    const char *code;
};
constexpr SubType kSystemSubs[] = {{2041, "SystemStartup"}, {2043, "Reboot"}, {2045, "Update"}};
constexpr SubType kOperateSubs[] = {{1986, "BaceSystem Settings"}, {1987, "User Settings"}, {679, "Search Log"},
                                    {1988, "Load Default"},        {1989, "Network Settings"}, {1990, "port attributes"},
                                    {1991, "Search Dev"}};
constexpr SubType kAccountSubs[] = {{2160, "Login"}, {2161, "Logout"}};
constexpr SubType kAlarmSubs[] = {{1992, "POE power on"}, {1993, "POE power off"}, {1994, "Port net link"},
                                  {1995, "Port net off"}, {1996, "POEPowerMax"},  {1997, "POEPowerRecovery"}};
// Only the 16-port model logs its advanced settings.
constexpr int kLogAdvancedText = 2564;
const char *const kAdvancedCode = "Advanced Config";
constexpr int kPortCount16 = 18;

// How the table and the export word a code (codes the page never offers too).
struct CodeText {
    const char *code;
    int text;
};
constexpr CodeText kCodeTexts[] = {
    {"System", 1647},           {"Operate", 1983},          {"Account", 1984},           {"Alarm", 2551},
    {"SystemStartup", 2041},    {"Shutdown", 2042},         {"Reboot", 2043},            {"Reset", 2449},
    {"Update", 2045},           {"ChangeTime", 2046},       {"BaceSystem Settings", 1986}, {"DateTime Settings", 2563},
    {"User Settings", 1987},    {"Search Log", 679},        {"Load Default", 1988},      {"Network Settings", 1989},
    {"port attributes", 1990},  {"Search Dev", 1991},       {"Advanced Config", 2564},   {"Login", 2160},
    {"Logout", 2161},           {"ModifyUser", 2164},       {"POE power on", 1992},      {"POE power off", 1993},
    {"Port net link", 1994},    {"Port net off", 1995},     {"POEPowerMax", 1996},       {"POEPowerRecovery", 1997}};

// Table and export column titles (the export numbers its first column with text 154).
constexpr int kColumnTitles[] = {106, 1985, 1638, 1639, 708, 736};
constexpr int kExportTitles[] = {154, 1985, 1638, 1639, 708, 736};

// Rows the hidden filter leaves out: the switch logs its own clock changes.
const char *const kClockSubs[] = {"ChangeTime", "DateTime Setting"};

QString text(int id) { return languageText(id); }

} // namespace

// ---- model ----------------------------------------------------------------

YdSwitchSettingLogModel::YdSwitchSettingLogModel(QObject *parent) : QAbstractTableModel(parent)
{
    for (const CodeText &c : kCodeTexts)
        m_codeText.insert(QLatin1String(c.code), text(c.text));
    for (int t : kColumnTitles)
        m_titles << text(t);
}

void YdSwitchSettingLogModel::updateData(const QList<YdSwitchLogEntry> &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

QString YdSwitchSettingLogModel::portName(int port) const
{
    if (m_portCount == kPortCount16) {
        if (port == 17)
            return QStringLiteral("G1");
        if (port == 18)
            return QStringLiteral("G2");
    } else if (port == m_portCount) {
        return QStringLiteral("G1");
    }
    return QStringLiteral("Eth%1").arg(port);
}

QString YdSwitchSettingLogModel::typeText(const QString &code) const
{
    const QString t = m_codeText.value(code);
    return t.isEmpty() ? code : t;
}

QString YdSwitchSettingLogModel::timeText(const YdSwitchLogEntry &e)
{
    return QStringLiteral("%1 %2").arg(localizedDateText(e.date, QStringLiteral("MM/dd/yyyy")), e.time);
}

int YdSwitchSettingLogModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int YdSwitchSettingLogModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 6;
}

QVariant YdSwitchSettingLogModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= 6)
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignHCenter | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    const YdSwitchLogEntry &e = m_rows.at(index.row());
    switch (index.column()) {
    case 0: return index.row() + 1;
    case 1: return timeText(e);
    case 2: return typeText(e.mainType);
    case 3: return typeText(e.subType);
    case 4: return e.port == -1 ? QString() : portName(e.port);
    default: return e.ip;
    }
}

QVariant YdSwitchSettingLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_titles.size())
        return QVariant();
    return m_titles.at(section);
}

// ---- page -----------------------------------------------------------------

ydRemoteSwitchSettingLog::ydRemoteSwitchSettingLog(QWidget *parent) : QWidget(parent)
{
    buildForm();
    for (const MainType &m : kMainTypes)
        m_typeMap.insert(text(m.text), QLatin1String(m.code));
    auto mapAll = [this](const auto &list) {
        for (const SubType &s : list)
            // texts: 2041 2043 2045 1986-1991 679 2160 2161 1992-1997
            m_typeMap.insert(text(s.text), QLatin1String(s.code));
    };
    mapAll(kSystemSubs);
    mapAll(kOperateSubs);
    mapAll(kAccountSubs);
    mapAll(kAlarmSubs);
    m_typeMap.insert(text(kLogAdvancedText), QLatin1String(kAdvancedCode));
    SetSubType(0);
    m_pEditPage->installEventFilter(this);
    connect(m_pBtnSearch, &QPushButton::clicked, this, &ydRemoteSwitchSettingLog::onSearchClicked);
    connect(btnexport, &QPushButton::clicked, this, &ydRemoteSwitchSettingLog::exportSwitchLog);
    connect(m_pComMainType, QOverload<int>::of(&QComboBox::activated), this, &ydRemoteSwitchSettingLog::SetSubType);
    connect(m_btnFilter, &QPushButton::clicked, this, &ydRemoteSwitchSettingLog::FilterLogInfo);
    for (YdClientSvgPushBtn *b : {m_pBtnFirst, m_pBtnPrev, m_pBtnNext, m_pBtnLast})
        connect(b, &QPushButton::clicked, this, &ydRemoteSwitchSettingLog::OnPageBtnClick);
}

ydRemoteSwitchSettingLog::~ydRemoteSwitchSettingLog() = default;

void ydRemoteSwitchSettingLog::buildForm()
{
    resize(804, 571);
    auto *grid = new QGridLayout(this);
    auto label = [this](const char *name, int id) {
        auto *l = new QLabel(text(id), this);
        if (name)
            l->setObjectName(QLatin1String(name));
        return l;
    };
    auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };

    m_pComMainType = new YdXPComboBox(this);
    named(m_pComMainType, "m_pComMainType");
    for (const MainType &m : kMainTypes)
        m_pComMainType->addItem(text(m.text));
    grid->addWidget(label("m_pLabMainType", 1638), 0, 0);
    grid->addWidget(m_pComMainType, 0, 1);

    m_pDateTimeEditStart = new YdDateTimeEdit(this);
    m_pDateTimeEditEnd = new YdDateTimeEdit(this);
    named(m_pDateTimeEditStart, "m_pDateTimeEditStart");
    named(m_pDateTimeEditEnd, "m_pDateTimeEditEnd");
    for (YdDateTimeEdit *e : {m_pDateTimeEditStart, m_pDateTimeEditEnd})
        e->setMinimumSize(200, 35);
    const QDate today = QDate::currentDate();
    m_pDateTimeEditStart->setDateTime(QDateTime(today, QTime(0, 0, 0)));
    m_pDateTimeEditEnd->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    m_pBtnSearch = new QPushButton(text(475), this);
    grid->addWidget(label("m_pLabStartTime", 753), 1, 0);
    grid->addWidget(m_pDateTimeEditStart, 1, 1);
    grid->addWidget(label("m_pLabEndTime", 755), 1, 2);
    grid->addWidget(m_pDateTimeEditEnd, 1, 3);
    grid->addWidget(m_pBtnSearch, 1, 4);

    m_comSubType = new YdXPComboBox(this);
    m_comPortType = new YdXPComboBox(this);
    named(m_comSubType, "m_comSubType");
    named(m_comPortType, "m_comPortType");
    m_comPortType->addItem(text(kTextAll));
    m_btnFilter = new QPushButton(text(731), this);
    m_btnFilter->hide();
    grid->addWidget(label("m_LabSubType", 756), 2, 0);
    grid->addWidget(m_comSubType, 2, 1);
    grid->addWidget(label("m_LabPort", 1753), 2, 2);
    grid->addWidget(m_comPortType, 2, 3);
    grid->addWidget(m_btnFilter, 2, 4);

    line_path = new QLineEdit(this);
    line_path->setObjectName(QStringLiteral("line_path"));
    line_path->setReadOnly(true);
    btnexport = new QPushButton(text(kLogTextExportTitle), this);
    grid->addWidget(label(nullptr, 1982), 3, 0);
    grid->addWidget(line_path, 3, 1, 1, 3);
    grid->addWidget(btnexport, 3, 4);
    for (QPushButton *b : {m_pBtnSearch, m_btnFilter, btnexport})
        b->setObjectName(QStringLiteral("tablebtn"));

    m_model = new YdSwitchSettingLogModel(this);
    m_pTableViewLog = new QTableView(this);
    m_pTableViewLog->setObjectName(QStringLiteral("m_pTableViewLog"));
    m_pTableViewLog->setModel(m_model);
    auto *header = new QHeaderView(Qt::Horizontal, m_pTableViewLog);
    header->setStretchLastSection(true);
    m_pTableViewLog->setHorizontalHeader(header);
    m_pTableViewLog->verticalHeader()->hide();
    m_pTableViewLog->setMouseTracking(true);
    m_pTableViewLog->setFocusPolicy(Qt::NoFocus);
    m_pTableViewLog->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTableViewLog->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTableViewLog->setAlternatingRowColors(true);
    m_pTableViewLog->setShowGrid(false);
    m_pTableViewLog->setItemDelegate(new QStyledItemDelegate(m_pTableViewLog));
    m_pTableViewLog->resizeColumnsToContents();
    grid->addWidget(m_pTableViewLog, 4, 0, 1, 5);

    auto pagerButton = [this](const char *name, const char *sprite, int tip) {
        auto *b = new YdClientSvgPushBtn(this);
        b->setObjectName(QLatin1String(name));
        b->setImage(imagePath(QLatin1String(sprite)), QString(), 4, 2);
        b->setFixedSize(16, 16);
        b->setToolTip(text(tip));
        return b;
    };
    m_pBtnFirst = pagerButton("m_pBtnFirst", "faceID/first", 2714);
    m_pBtnPrev = pagerButton("m_pBtnPrev", "faceID/prev", 958);
    m_pBtnNext = pagerButton("m_pBtnNext", "faceID/next", 959);
    m_pBtnLast = pagerButton("m_pBtnLast", "faceID/last", 2715);
    m_pEditPage = new ydBaseLineEdit(this);
    m_pEditPage->setObjectName(QStringLiteral("m_pEditPage"));
    m_pEditPage->setFixedWidth(100);
    m_pLabPage = new QLabel(QStringLiteral("/0"), this);
    m_pLabPage->setObjectName(QStringLiteral("m_pLabPage"));
    auto *pager = new QHBoxLayout;
    pager->addStretch();
    pager->addWidget(m_pBtnFirst);
    pager->addWidget(m_pBtnPrev);
    pager->addWidget(m_pEditPage);
    pager->addWidget(m_pLabPage);
    pager->addWidget(m_pBtnNext);
    pager->addWidget(m_pBtnLast);
    grid->addLayout(pager, 5, 0, 1, 5);
    grid->setRowStretch(4, 1);
}

void ydRemoteSwitchSettingLog::SetSubType(int mainType)
{
    m_comSubType->clear();
    m_comSubType->addItem(text(kTextAll));
    auto add = [this](const auto &list) {
        for (const SubType &s : list)
            // texts: 2041 2043 2045 1986-1991 679 2160 2161 1992-1997
            m_comSubType->addItem(text(s.text));
    };
    const bool advanced = m_portCount == kPortCount16;
    switch (mainType) {
    case 0:
        add(kSystemSubs);
        add(kOperateSubs);
        add(kAccountSubs);
        add(kAlarmSubs);
        if (advanced)
            m_comSubType->addItem(text(kLogAdvancedText));
        break;
    case 1: add(kSystemSubs); break;
    case 2:
        add(kOperateSubs);
        if (advanced)
            m_comSubType->addItem(text(kLogAdvancedText));
        break;
    case 3: add(kAccountSubs); break;
    case 4: add(kAlarmSubs); break;
    default: break;
    }
}

void ydRemoteSwitchSettingLog::setPorts(quint64 deviceTypeCode)
{
    QStringList ports{text(kTextAll)};
    m_portCount = 9;
    switch (yd::sw::switchModelOf(deviceTypeCode)) {
    case yd::sw::SwitchModel::Ports4:
        for (int i = 1; i <= 4; ++i)
            ports << QStringLiteral("Eth%1").arg(i);
        ports << QStringLiteral("G1");
        m_portCount = 5;
        break;
    case yd::sw::SwitchModel::Ports8:
        for (int i = 1; i <= 8; ++i)
            ports << QStringLiteral("Eth%1").arg(i);
        ports << QStringLiteral("G1");
        m_portCount = 9;
        break;
    case yd::sw::SwitchModel::Ports16:
        for (int i = 1; i <= 16; ++i)
            ports << QStringLiteral("Eth%1").arg(i);
        ports << QStringLiteral("G1") << QStringLiteral("G2");
        m_portCount = kPortCount16;
        break;
    case yd::sw::SwitchModel::Other: break;
    }
    m_comPortType->clear();
    m_comPortType->addItems(ports);
    m_model->setPortCount(m_portCount);
}

void ydRemoteSwitchSettingLog::onSearchClicked()
{
    if (m_pDateTimeEditStart->dateTime() > m_pDateTimeEditEnd->dateTime()) {
        yd::sw::switchToast(text(kTextStartAfterEnd), false);
        return;
    }
    emit SearchSwitchLogReq();
}

QJsonObject ydRemoteSwitchSettingLog::buildSearchRequest() const
{
    const auto it = m_typeMap.constFind(m_pComMainType->currentText());
    if (it == m_typeMap.constEnd())
        return QJsonObject();
    const QDateTime start = m_pDateTimeEditStart->dateTime();
    const QDateTime end = m_pDateTimeEditEnd->dateTime();
    const QString dateFormat = QStringLiteral("MM/dd/yyyy"), timeFormat = QStringLiteral("hh:mm:ss");
    return QJsonObject{{"data", QJsonObject{{"start_date", formatDate(start.date(), dateFormat)},
                                            {"end_date", formatDate(end.date(), dateFormat)},
                                            {"start_time", formatTime(start.time(), timeFormat)},
                                            {"end_time", formatTime(end.time(), timeFormat)},
                                            {"main_type", it.value()}}}};
}

QString ydRemoteSwitchSettingLog::switchDateText(const QString &received)
{
    const QStringList parts = received.split(QLatin1Char(':'));
    if (parts.size() >= 3 && !parts[0].isEmpty() && !parts[1].isEmpty() && !parts[2].isEmpty())
        return QStringLiteral("%1/%2/%3").arg(parts[1], parts[2], parts[0]);
    return received;
}

bool ydRemoteSwitchSettingLog::passes(const YdSwitchLogEntry &e, const QString &subCode, int port) const
{
    return (subCode == QLatin1String(kAll) || subCode == e.subType) && (port == 0 || port == e.port);
}

// Why a log reply cannot be shown, empty when it can: rows of the wrong
// shape are refused whole rather than shown half.
QString ydRemoteSwitchSettingLog::replyProblem(const QJsonObject &reply)
{
    const QJsonValue data = reply.value(QLatin1String("data"));
    if (!data.isUndefined() && !data.isNull() && !data.isObject())
        return QStringLiteral("data is not an object");
    const QJsonValue log = data.toObject().value(QLatin1String("log"));
    if (log.isUndefined() || log.isNull())
        return QString();
    if (!log.isArray())
        return QStringLiteral("log is not an array");
    int n = 0;
    for (const QJsonValue &v : log.toArray()) {
        if (!v.isObject())
            return QStringLiteral("row %1 is not an object").arg(n);
        const QJsonObject o = v.toObject();
        for (const char *key : {"main_type", "sub_type", "start_date", "start_time", "ip"}) {
            const QJsonValue f = o.value(QLatin1String(key));
            if (!f.isUndefined() && !f.isString())
                return QStringLiteral("row %1: %2 is not a text").arg(n).arg(QLatin1String(key));
        }
        const QJsonValue port = o.value(QLatin1String("port"));
        if (!port.isUndefined() && !port.isNull()
            && (!port.isDouble() || port.toDouble() != double(port.toInt()) || port.toInt() < 1 || port.toInt() > kPortCount16))
            return QStringLiteral("row %1: port is not a port number").arg(n);
        ++n;
    }
    return QString();
}

void ydRemoteSwitchSettingLog::AnalysisSwitchLog(const QJsonObject &reply)
{
    qDebug() << "switch log reply" << QJsonDocument(reply).toJson(QJsonDocument::Compact).left(512);
    const QString problem = replyProblem(reply);
    if (!problem.isEmpty()) {
        qWarning() << "switch log reply refused:" << problem;
        yd::sw::switchToast(text(kTextBadReply), false);
        return;
    }
    m_resultList.clear();
    m_viewList.clear();
    const QJsonValue data = reply.value(QLatin1String("data"));
    if (data.isObject() && !data.toObject().isEmpty())
        yd::sw::switchToast(text(kTextSearched), true);
    const auto sub = m_typeMap.constFind(m_comSubType->currentText());
    if (sub == m_typeMap.constEnd())
        return;
    const int port = m_comPortType->currentIndex();
    QList<YdSwitchLogEntry> taken;
    for (const QJsonValue &v : data.toObject().value(QLatin1String("log")).toArray()) {
        const QJsonObject o = v.toObject();
        YdSwitchLogEntry e;
        e.mainType = o.value(QLatin1String("main_type")).toString();
        e.subType = o.value(QLatin1String("sub_type")).toString();
        e.time = o.value(QLatin1String("start_time")).toString();
        e.date = switchDateText(o.value(QLatin1String("start_date")).toString());
        const QJsonValue p = o.value(QLatin1String("port"));
        e.port = p.isDouble() ? p.toInt() : -1;
        e.ip = o.value(QLatin1String("ip")).toString();
        if (passes(e, sub.value(), port))
            taken.prepend(e);
    }
    m_resultList = taken;
    m_viewList = taken;
    setPageCount(m_viewList.size());
    showPage(1);
}

void ydRemoteSwitchSettingLog::setPageCount(int rows)
{
    m_pageCount = qMax(1, (rows + kRowsPerPage - 1) / kRowsPerPage);
    m_pLabPage->setText(QStringLiteral("/%1").arg(m_pageCount));
    m_currentPage = 1;
    m_pEditPage->setText(QStringLiteral("1"));
}

void ydRemoteSwitchSettingLog::showPage(int page)
{
    const int from = qMax(0, (page - 1) * kRowsPerPage);
    const int to = qMin(page * kRowsPerPage, m_viewList.size());
    m_model->updateData(from < to ? m_viewList.mid(from, to - from) : QList<YdSwitchLogEntry>());
    // Dates and type names are wider than the empty columns were.
    m_pTableViewLog->resizeColumnsToContents();
}

void ydRemoteSwitchSettingLog::OnPageBtnClick()
{
    if (m_viewList.isEmpty())
        return;
    QObject *from = sender();
    if (from == m_pBtnFirst) {
        m_currentPage = 1;
        m_pEditPage->setText(QStringLiteral("1"));
    } else if (from == m_pBtnLast) {
        if (m_currentPage == m_pageCount)
            return;
        m_currentPage = m_pageCount;
        m_pEditPage->setText(QString::number(m_currentPage));
    } else if (from == m_pBtnPrev) {
        if (m_currentPage < 2)
            return;
        --m_currentPage;
        m_pEditPage->setText(QString::number(m_currentPage));
    } else if (from == m_pBtnNext) {
        if (m_currentPage >= m_pageCount)
            return;
        ++m_currentPage;
        m_pEditPage->setText(QString::number(m_currentPage));
    } else {
        return;
    }
    showPage(m_currentPage);
}

bool ydRemoteSwitchSettingLog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pEditPage && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            bool ok = false;
            int n = m_pEditPage->text().toInt(&ok, 10);
            if (!ok)
                n = 0;
            if (n <= 0) {
                m_pEditPage->setText(QStringLiteral("0"));
                m_pBtnFirst->click();
            } else if (n < m_pageCount) {
                m_currentPage = n;
                showPage(n);
            } else {
                m_pEditPage->setText(QString::number(m_pageCount));
                m_pBtnLast->click();
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ydRemoteSwitchSettingLog::FilterLogInfo()
{
    m_viewList.clear();
    const auto sub = m_typeMap.constFind(m_comSubType->currentText());
    if (sub == m_typeMap.constEnd())
        return;
    const int port = m_comPortType->currentIndex();
    for (const YdSwitchLogEntry &e : m_resultList) {
        bool clock = false;
        for (const char *c : kClockSubs)
            clock = clock || e.subType == QLatin1String(c);
        if (!clock && passes(e, sub.value(), port))
            m_viewList << e;
    }
    setPageCount(m_viewList.size());
    showPage(1);
}

bool ydRemoteSwitchSettingLog::confirmReplace(QWidget *parent, const QString &path)
{
    return askConfirm(text(kLogTextReplace).arg(QDir::toNativeSeparators(path)), text(kLogTextExportTitle), parent,
                      Qt::ApplicationModal);
}

QString ydRemoteSwitchSettingLog::exportFileName(const QString &chosen)
{
    // Every dot of the name stays ("log.2024-06-12"): cutting at the first
    // one wrote "log.xlsx", over another export of that name.
    if (chosen.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return chosen;
    return chosen + QStringLiteral(".xlsx");
}

void ydRemoteSwitchSettingLog::exportSwitchLog()
{
    if (m_viewList.isEmpty())
        return;
    QString chosen;
    if (m_chooser) {
        chosen = m_chooser(this);
    } else {
        QFileDialog dialog(this, QString(), lastUsedFolder());
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(QStringLiteral(".xlsx"));
        dialog.setItemDelegate(new YdItemDelegate(&dialog));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().first();
    }
    if (chosen.isEmpty())
        return;
    lastUsedFolder() = QFileInfo(chosen).absolutePath();
    const QString path = exportFileName(chosen);
    // The save dialog asked about the name typed; the file written is
    // another one when ".xlsx" was added, and it is not replaced unasked.
    if (path != chosen && QFileInfo::exists(path)) {
        const QPointer<ydRemoteSwitchSettingLog> self(this);
        const bool replace = m_confirmReplace ? m_confirmReplace(this, path) : confirmReplace(this, path);
        if (!self || !replace)
            return;
    }

    YdXlsxDocument doc;
    for (int c = 0; c < int(std::size(kExportTitles)); ++c)
        doc.write(1, c + 1, text(kExportTitles[c]));
    for (int i = 0; i < m_viewList.size(); ++i) {
        const YdSwitchLogEntry &e = m_viewList.at(i);
        const int row = i + 2;
        doc.write(row, 1, QString::number(i + 1));
        doc.write(row, 2, YdSwitchSettingLogModel::timeText(e));
        doc.write(row, 3, m_model->typeText(e.mainType));
        doc.write(row, 4, m_model->typeText(e.subType));
        if (e.port != -1)
            doc.write(row, 5, m_model->portName(e.port));
        doc.write(row, 6, e.ip);
    }
    if (!doc.saveAs(path)) {
        // The operator would otherwise take the file for written.
        qWarning() << "switch log export could not be saved to" << path;
        yd::sw::switchToast(text(kLogTextCannotWrite), false);
        return;
    }
    line_path->setText(path);
    yd::sw::switchToast(text(kLogTextExported), true);
}
