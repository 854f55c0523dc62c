#pragma once
// A widgets environment for the tests: texts carry their number, pictures
// come from the library's skin, theme flags and settings are the test's own,
// and toasts are recorded.

#include "test_support.h"
#include "widgets_env.h"

#include <QStringList>
#include <memory>

class TestWidgetsEnv : public WidgetsEnv {
public:
    TestWidgetsEnv()
        : m_store(std::make_unique<QSettings>(m_dir.file(QStringLiteral("user.ini")), QSettings::IniFormat))
    {
        install(this);
    }
    ~TestWidgetsEnv() override { install(nullptr); }

    // Texts with place markers keep them, as the real table does.
    QString text(int id) const override
    {
        if (id == 2400)
            return QStringLiteral("text#2400 %1..%2");
        return QStringLiteral("text#%1").arg(id);
    }
    QString image(const QString &name, const QString &ext) const override
    {
        return applicationImage(name, ext);
    }
    ThemeFlags theme() const override { return flags; }
    QString languageCode() const override { return language; }
    QSettings *settings() const override { return m_store.get(); }
    void toast(const QString &text, bool success, int timeoutMs) const override
    {
        toasts.append(text);
        lastToastSuccess = success;
        lastToastMs = timeoutMs;
    }

    // The picture path the program itself uses.
    static QString applicationImage(const QString &name, const QString &ext);

    void setLanguageMask(unsigned mask) { m_store->setValue(languageSettingKey().key, mask); }

    ThemeFlags flags;
    QString language = QStringLiteral("ENU");
    mutable QStringList toasts;
    mutable bool lastToastSuccess = false;
    mutable int lastToastMs = 0;

private:
    yd::test::TempDir m_dir;
    std::unique_ptr<QSettings> m_store;
};

// Runs `action` once the next modal loop is running.
void whenModal(std::function<void()> action);
