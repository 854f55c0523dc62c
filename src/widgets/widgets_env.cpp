#include "widgets_env.h"

#include "date_text.h"
#include "persiandate.h"
#include "skin_icons.h"

#include <QtGlobal>
#include <QDir>

namespace {
WidgetsEnv *g_installedEnv = nullptr;
}

// Defined beside the shell adapter: the environment the program runs with.
WidgetsEnv &applicationWidgetsEnv();

static void initWidgetsResources()
{
    // The pictures live in this static library; nothing references their
    // object file, so they are registered by hand.
    Q_INIT_RESOURCE(widgets);
    // The pictures drawn from the icon theme at build time.
    registerSkinIcons();
    // Dates shown in Persian use this library's calendar arithmetic.
    setPersianCalendarConverter(&toPersianDateText);
}

WidgetsEnv &WidgetsEnv::instance()
{
    static const bool resourcesReady = (initWidgetsResources(), true);
    Q_UNUSED(resourcesReady);
    return g_installedEnv ? *g_installedEnv : applicationWidgetsEnv();
}

void WidgetsEnv::install(WidgetsEnv *env)
{
    g_installedEnv = env;
}

SettingKey languageSettingKey()
{
    return {QStringLiteral("function-customize/LanguageCurrent"), 1};
}

SettingKey sidebarAutoHideKey()
{
    return {QStringLiteral("gen/sidebarautohide"), -1};
}
