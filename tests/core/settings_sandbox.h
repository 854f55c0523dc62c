#pragma once
// Points the shared user-ini store and the window-state file at a temporary
// folder for one test, and restores the process-wide names afterwards.

#include "model_settings.h"
#include "test_support.h"

#include <QSettings>
#include <QTemporaryDir>

// The process-wide record, built with a home folder of its own so that tests
// never make folders in the real home.
inline Model_Settings *sandboxedInstance()
{
    static QTemporaryDir home;
    static const bool homeSet = [] {
        qputenv("HOME", home.path().toLocal8Bit());
        return true;
    }();
    (void)homeSet;
    return Model_Settings::instance();
}

class SettingsSandbox {
public:
    explicit SettingsSandbox(const QString &org = "zeztest", const QString &app = "vmsclient")
        : m_oldOrg(Model_Settings::organizationName()), m_oldApp(Model_Settings::applicationName())
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.file("config"));
        Model_Settings::setOrganizationName(org);
        Model_Settings::setApplicationName(app);
        Model_Settings::resetStore();
    }
    ~SettingsSandbox()
    {
        Model_Settings::resetStore();
        Model_Settings::setOrganizationName(m_oldOrg);
        Model_Settings::setApplicationName(m_oldApp);
    }
    const yd::test::TempDir &dir() const { return m_dir; }
    // A record whose folders lie in the sandbox.
    SettingsEnvironment environment(bool programOnRootVolume = false) const
    {
        return SettingsEnvironment{m_dir.file("home"), m_dir.file("program"), programOnRootVolume};
    }

private:
    yd::test::TempDir m_dir;
    QString m_oldOrg, m_oldApp;
};
