#pragma once
// What the shared widgets need of the application shell: texts by number,
// skin pictures, the theme flags and the UI language of the settings, the
// user settings store and toasts. The widgets reach the shell only through
// this seam, so that a test can hand them a settings store and theme flags of
// its own.

#include "uilanguage.h"

#include <QSettings>
#include <QString>

// One setting of the user ini file: its key and its default.
struct SettingKey {
    QString key;
    int defaultValue = 0;
};


// Customer look flags of the settings object (all false in the standard build).
struct ThemeFlags {
    bool accentTheme = false;
    bool charcoalTheme = false;
    bool continuousLabel = false;
    bool darkTheme = false;
    bool extraSmartTypes = false;
    bool fixedSmartTypes = false;
    bool greyTheme = false;
    bool lavenderTheme = false;
    bool lightTheme = false;
    bool mintTheme = false;
    bool noAllRecordType = false;
    bool orangeTheme = false;
    bool sageTheme = false;
    bool silverTheme = false;
    bool stoneTheme = false;
    bool tealTheme = false;
};

class WidgetsEnv {
public:
    virtual ~WidgetsEnv() = default;
    // Text number `id` of the UI text table.
    virtual QString text(int id) const = 0;
    // Resource path of a skin picture ("common/CustomDialog/info"), with the
    // given extension appended ("png", "svg", "gif"; empty for none).
    virtual QString image(const QString &name, const QString &ext) const = 0;
    virtual ThemeFlags theme() const = 0;
    // Three-letter code of the UI language ("ENU", "POS", ...).
    virtual QString languageCode() const = 0;
    // The shared store of the user ini file.
    virtual QSettings *settings() const = 0;
    // A toast message.
    virtual void toast(const QString &text, bool success, int timeoutMs) const = 0;

    // The process-wide environment (the application's shell unless a test
    // installed another).
    static WidgetsEnv &instance();
    static void install(WidgetsEnv *env);
};

// Short forms used throughout the widgets.
inline QString wText(int id) { return WidgetsEnv::instance().text(id); }
inline QString wImage(const QString &name) { return WidgetsEnv::instance().image(name, QStringLiteral("png")); }
inline QString wSvgImage(const QString &name) { return WidgetsEnv::instance().image(name, QStringLiteral("svg")); }
inline QString wGifImage(const QString &name) { return WidgetsEnv::instance().image(name, QStringLiteral("gif")); }
inline ThemeFlags wTheme() { return WidgetsEnv::instance().theme(); }

// The theme flags that the program's own environment hands the widgets:
// start-up sets them once from the settings record's customer flags, before
// the first page is built (all false until then, as in the standard build).
void setApplicationTheme(const ThemeFlags &flags);

// The UI language setting and the side-bar setting read by the widgets.
SettingKey languageSettingKey();
SettingKey sidebarAutoHideKey();
