// The widgets' environment in the program: until the shell's services are
// linked in, the skin pictures of this library and an ini store beside the
// program stand in.
#include "widgets_env.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

class AppWidgetsEnv final : public WidgetsEnv {
public:
    QString text(int id) const override { return QString::number(id); }
    QString image(const QString &name, const QString &ext) const override
    {
        QString p = QStringLiteral(":/png/res/default/png/") + name;
        if (!ext.isEmpty())
            p += QLatin1Char('.') + ext;
        return p;
    }
    ThemeFlags theme() const override { return {}; }
    QString languageCode() const override { return QStringLiteral("ENU"); }
    QSettings *settings() const override
    {
        static QSettings s(QCoreApplication::applicationDirPath() + QStringLiteral("/user.ini"), QSettings::IniFormat);
        return &s;
    }
    void toast(const QString &text, bool success, int timeoutMs) const override
    {
        qInfo() << "toast" << success << timeoutMs << text;
    }
};

} // namespace

WidgetsEnv &applicationWidgetsEnv()
{
    static AppWidgetsEnv env;
    return env;
}
