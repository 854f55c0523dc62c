/*
 * Builds the two tabs as empty widgets and fills each with its page when that page is first
 * wanted. Tab changes and quickOpenPage() both go through the create functions, which return at
 * once when the page exists. What the attendance page does is reached only through hooks, which
 * are looked up at each call and skipped while there is no page.
 */
#include "ydfaceconfig.h"

#include "faceconfighooks.h"
#include "language_text.h"
#include "model_settings.h"
#include "ydfacelistpage.h"

#include <QHBoxLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
constexpr int kTextLibraryTab = 2224;
constexpr int kTextAttendanceTab = 1598;

// The page's background by customer look, the first set flag winning.
QColor backgroundColour()
{
    const Model_Settings *s = Model_Settings::instance();
    if (s) {
        // The order decides: with amberLook and greyLook both set, the result is 119, not 73.
        if (s->amberLook)
            return QColor(119, 119, 119);
        if (s->redLook)
            return QColor(185, 185, 185);
        if (s->greyLook)
            return QColor(73, 73, 73);
        if (s->graphiteLook)
            return QColor(83, 83, 83);
    }
    return QColor(245, 247, 248);
}

void placeContent(QWidget *tab, QWidget *content)
{
    // A widget takes only one layout, so this may run once per tab; the checks in the create
    // functions see to that. Adding the content also makes it a child of the tab.
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}
} // namespace

YdFaceConfig::YdFaceConfig(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("YdFaceConfig"));
    resize(888, 642);
    m_layout = new QHBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("horizontalLayout"));
    m_layout->setSpacing(6);
    m_layout->setContentsMargins(2, 4, 2, 2);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    m_tabEdit = new QWidget;
    m_tabEdit->setObjectName(QStringLiteral("tab_edit"));
    m_tabAttendance = new QWidget;
    m_tabAttendance->setObjectName(QStringLiteral("tab_attendanceManagement"));
    m_tabs->addTab(m_tabEdit, QString());
    m_tabs->addTab(m_tabAttendance, QString());
    m_layout->addWidget(m_tabs);

    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, QBrush(backgroundColour()));
    setPalette(pal);
    // Without this a child widget does not paint its Window brush, and the colour set above would
    // not show.
    setAutoFillBackground(true);

    m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab{min-width:200}"));
    m_tabs->setTabText(kLibraryTab, languageText(kTextLibraryTab));
    const Model_Settings *s = Model_Settings::instance();
    if (s && s->noAttendanceTabFlag) {
        // The page stays a child of the configuration page, only its tab goes.
        m_tabs->removeTab(kAttendanceTab);
        m_tabAttendance->setParent(this);
        m_tabAttendance->hide();
    } else {
        m_tabs->setTabText(kAttendanceTab, languageText(kTextAttendanceTab));
    }
    m_tabs->tabBar()->setObjectName(QStringLiteral("tabbar"));
    m_tabs->setCurrentIndex(kLibraryTab);
    connect(m_tabs, &QTabWidget::currentChanged, this, &YdFaceConfig::onTabWidgetChange);
    // Tab 0 is already current, so no currentChanged arrives for it and its page has to be made
    // directly.
    createLibraryPage();
}

void YdFaceConfig::createLibraryPage()
{
    if (m_library)
        return;
    const FaceConfigHooks &h = FaceConfigHooks::get();
    // A hook that returns null leaves m_library null, so the next change to this tab asks again.
    m_library = h.makeLibraryPage ? h.makeLibraryPage(this) : new YdFaceListPage(this);
    if (m_library)
        placeContent(m_tabEdit, m_library);
}

void YdFaceConfig::createAttendancePage()
{
    if (m_attendance)
        return;
    const FaceConfigHooks &h = FaceConfigHooks::get();
    // Without a hook the tab stays empty and later calls try again, so a hook set afterwards still
    // works.
    m_attendance = h.makeAttendancePage ? h.makeAttendancePage(this) : nullptr;
    if (m_attendance)
        placeContent(m_tabAttendance, m_attendance);
}

void YdFaceConfig::onTabWidgetChange(int index)
{
    if (index == kLibraryTab)
        createLibraryPage();
    else if (index == kAttendanceTab)
        createAttendancePage();
}

void YdFaceConfig::quickOpenPage()
{
    // Made before the switch because the personnel call below needs the page, and no signal comes
    // when the tab is already current.
    createAttendancePage();
    // Where the attendance tab was removed, index 1 is out of range and the current tab stays.
    m_tabs->setCurrentIndex(kAttendanceTab);
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (m_attendance && h.showPersonnelPage)
        h.showPersonnelPage(m_attendance);
}

void YdFaceConfig::selectAttendanceDevice(DeviceIteminfo *device)
{
    const FaceConfigHooks &h = FaceConfigHooks::get();
    // A device handed over before the page exists is not remembered, so quickOpenPage() has to
    // come first.
    if (m_attendance && h.selectPersonnelDevice)
        h.selectPersonnelDevice(m_attendance, device);
}

void YdFaceConfig::saveAttendanceConfig()
{
    const FaceConfigHooks &h = FaceConfigHooks::get();
    if (m_attendance && h.saveAttendanceSettings)
        h.saveAttendanceSettings(m_attendance);
}
