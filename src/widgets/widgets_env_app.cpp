// The widgets' environment in the program: the shell's text table, skin
// paths and settings store.
#include "widgets_env.h"

#include "language_text.h"
#include "model_settings.h"
#include "skin_paths.h"

#include <QDebug>

namespace {

ThemeFlags &applicationTheme()
{
    static ThemeFlags flags;
    return flags;
}

class AppWidgetsEnv final : public WidgetsEnv {
public:
    QString text(int id) const override { return languageText(id); }
    QString image(const QString &name, const QString &ext) const override
    {
        if (ext == QLatin1String("svg"))
            return svgImagePath(name);
        if (ext == QLatin1String("gif"))
            return gifImagePath(name);
        if (ext.isEmpty())
            return imagePath(name, false);
        return imagePath(name);
    }
    // The customer's look, as start-up took it from the settings record.
    ThemeFlags theme() const override { return applicationTheme(); }
    QString languageCode() const override
    {
        const Model_Settings *s = Model_Settings::instance();
        return s ? s->languageCode : QString();
    }
    QSettings *settings() const override { return Model_Settings::qsettings(); }
    void toast(const QString &text, bool success, int timeoutMs) const override
    {
        // The shell's toast service is not in the program yet: the message
        // goes to the diagnostic output.
        qInfo().noquote() << "toast" << (success ? "ok" : "error") << timeoutMs << text;
    }
};

} // namespace

void setApplicationTheme(const ThemeFlags &flags) { applicationTheme() = flags; }

WidgetsEnv &applicationWidgetsEnv()
{
    static AppWidgetsEnv env;
    return env;
}
