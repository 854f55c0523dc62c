#pragma once
// The widgets' environment with the theme flags of a customer build under
// the test's control: texts are the prefix and the text's number, so that a
// test sees which text a widget shows; pictures are empty; settings live in
// a file of the test's own.

#include "test_support.h"
#include "widgets_env.h"

#include <QSettings>
#include <QString>

namespace yd::test {

class ThemeWidgetsEnv : public WidgetsEnv {
public:
    explicit ThemeWidgetsEnv(const QString &textPrefix = QStringLiteral("text#"))
        : m_textPrefix(textPrefix)
        , m_store(m_dir.file(QStringLiteral("user.ini")), QSettings::IniFormat)
    {
        install(this);
    }
    ~ThemeWidgetsEnv() override { install(nullptr); }
    QString text(int id) const override { return m_textPrefix + QString::number(id); }
    QString image(const QString &, const QString &) const override { return QString(); }
    ThemeFlags theme() const override { return flags; }
    QString languageCode() const override { return QStringLiteral("ENU"); }
    QSettings *settings() const override { return const_cast<QSettings *>(&m_store); }
    void toast(const QString &, bool, int) const override {}
    ThemeFlags flags;

private:
    QString m_textPrefix;
    TempDir m_dir;
    QSettings m_store;
};

} // namespace yd::test
