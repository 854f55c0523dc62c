#include "page_table.h"

#include "language_text.h"
#include "logincontext.h"
#include "ydcuruserright.h"
#include "ydusertable.h"
#include "widget_account_table.h"
#include "program_config.h"
#include "program_logs.h"
#include "ydequipmentmanagement.h"
#include "ydpreviewpage.h"

#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

namespace yd::shell {

namespace {

// Text of a page that this build does not have ("%1" is the page title).
constexpr int kNotInBuildPageText = 3400;

const QList<PageInfo> &table()
{
    static const QList<PageInfo> rows = {
        {0, "Mainview", "home/Header/MainViewTab", 131, PageRight::None},
        {1, "Remote_PlayBack", "home/Header/RemotePBTab", 213, PageRight::None},
        {2, "Local_PlayBack", "home/Header/LocalPBTab", 626, PageRight::None},
        {3, "Local_Log", "home/Header/LogTab", 369, PageRight::Logs},
        {4, "File_Management", "home/Header/FileTab", 627, PageRight::None},
        {5, "Face_ID", "home/Header/HumanTab", 628, PageRight::None},
        {6, "Device_Management", "home/Header/DeviceTab", 843, PageRight::Devices},
        {7, "Alarm_Config", "home/Header/AlarmConfigTab", 629, PageRight::AlarmConfig},
        {8, "Cruise_Setting", "home/Header/CruiseTab", 630, PageRight::None},
        {9, "Account_Management", "home/Header/AccountTab", 631, PageRight::Account},
        {10, "Local_Record", "home/Header/RecordTab", 1042, PageRight::None},
        {11, "System_Config", "home/Header/SystemTab", 276, PageRight::Administrator},
        {12, "Intelligent_Search", "home/Header/IntelligentTab", 632, PageRight::None},
        {13, "Emap_Config", "home/Header/MapTab", 1126, PageRight::Emaps},
        {14, "Car_ID", QString(), -1, PageRight::None},
        {15, "AI_Search", "home/Header/AI_Search", 1529, PageRight::AiSearch},
        {16, "Face_Attendance", "home/Header/Attendance", 1159, PageRight::Attendance},
        {17, "Repeat_Visitors", "home/Header/Repeat_Visitors", 1160, PageRight::None},
        {18, "Face_Config", "home/Header/FaceTab", 1393, PageRight::AiConfig},
        {19, "Data_Analysis", "home/Header/Data_Analysis", 1530, PageRight::DataAnalysis},
        {20, "AI_Scene", QString(), 1531, PageRight::AiScene},
        {21, "Topology_Management", "home/Header/TopologyTab", 1699, PageRight::Topology},
        {22, "Emap_View", "home/Header/MapViewTab", 2336, PageRight::Emaps},
    };
    return rows;
}

// The pages this build has; subsystems that join add theirs.
QHash<int, PageMaker> &makers()
{
    static QHash<int, PageMaker> m{
        // Live views delete themselves once their closing stops have run.
        {0, [](QWidget *parent) { return new YdPreviewPage(parent); }},
        {3, makeLogPage},
        {6, [](QWidget *parent) { return new YdEquipmentmanagement(parent); }},
        {9, [](QWidget *parent) { return new Widget_Account_Table(parent); }},
        {11, makeConfigPage},
        // An empty page by design: the AI search pages do the searching.
        {12, [](QWidget *parent) { return new QWidget(parent); }},
    };
    return m;
}

} // namespace

const PageInfo *pageInfo(int index)
{
    const QList<PageInfo> &rows = table();
    return index >= 0 && index < rows.size() ? &rows.at(index) : nullptr;
}

int pageIndexOf(const QString &objectName)
{
    for (const PageInfo &p : table())
        if (p.objectName == objectName)
            return p.index;
    return -1;
}

bool currentUserMayOpen(int index)
{
    const PageInfo *info = pageInfo(index);
    if (!info)
        return false;
    if (info->right == PageRight::None)
        return true;
    const LoginContext &ctx = LoginContext::instance();
    const YdCurUserRight *r = ctx.curUserRight();
    const YdUser *user = ctx.currentUser();
    if (!r || !user)
        return false;   // nobody logged in: nothing that needs a right opens
    switch (info->right) {
    case PageRight::None: return true;
    case PageRight::Administrator: return user->Type != 1;
    case PageRight::Account: return true;
    case PageRight::Logs: return r->canManageLogs();
    case PageRight::Devices: return r->canManageDevices();
    case PageRight::AlarmConfig: return r->canConfigureAlarms();
    case PageRight::Emaps: return r->canManageEmaps();
    case PageRight::AiSearch: return r->canUseAISearch();
    case PageRight::Attendance: return r->canUseAttendance();
    case PageRight::AiConfig: return r->canConfigureAI();
    case PageRight::DataAnalysis: return r->canAnalyzeData();
    case PageRight::AiScene: return r->canUseAIScene();
    case PageRight::Topology: return r->canManageTopology();
    }
    return false;
}

void registerPageMaker(int index, PageMaker maker)
{
    makers().insert(index, std::move(maker));
}

bool pageIsBuilt(int index)
{
    return makers().contains(index);
}

QWidget *makePage(int index, QWidget *parent)
{
    const PageInfo *info = pageInfo(index);
    if (!info || info->titleText < 0)
        return nullptr;
    QWidget *page = nullptr;
    if (const PageMaker maker = makers().value(index))
        page = maker(parent);
    if (!page) {
        // texts: from table()[0].titleText
        page = new Widget_UnbuiltPage(languageText(info->titleText), parent);
        // A closed live view is freed by its own close handling, not by the
        // window (which only closes it); the stand-in must do the same.
        if (index == 0)
            page->setAttribute(Qt::WA_DeleteOnClose);
    }
    page->setObjectName(info->objectName);
    return page;
}

} // namespace yd::shell

Widget_UnbuiltPage::Widget_UnbuiltPage(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
{
    QString text = languageText(yd::shell::kNotInBuildPageText);
    m_label->setText(text.contains(QLatin1String("%1")) ? text.arg(title) : text);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
}

QString Widget_UnbuiltPage::text() const
{
    return m_label->text();
}
