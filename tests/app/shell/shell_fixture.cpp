/*
 * Gives each test its own copy of the template database, opened as "base", and clears the
 * process-wide login state before and after it. SetUp must succeed before addAccount can store
 * rows. The loaded texts stay for later tests.
 */
#include "shell_fixture.h"

#include "accountpassword.h"
#include "databasewrap.h"
#include "device_login_mode.h"
#include "language_text.h"
#include "logincontext.h"
#include "ydusertable.h"

#include <QFile>

void useProgramTexts()
{
    static bool loaded = false;
    if (loaded)
        return;
    loadLanguageTable(yd::test::binDir() + QStringLiteral("/Language/ENU.xml"));
    loaded = true;
}

void ShellDatabaseTest::SetUp()
{
    useProgramTexts();
    ydlogin::setAccountPasswordIterations(1000);
    DeviceLoginMode = 0;
    LoginContext::instance().reset();
    DataBaseWrap::setDatabaseKey("ShellTestKey01234567");
    const QString target = dir.file(QStringLiteral("base.db"));
    ASSERT_TRUE(QFile::copy(yd::test::binDir() + QStringLiteral("/sqldatabase/base.db"), target));
    // QFile::copy carries over the template's permissions, so a read-only template would otherwise
    // give a copy that cannot be written.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    DataBaseWrap *w = DataBaseWrap::instance(QStringLiteral("base"));
    w->setCreateKey(true);
    w->open(target);
    ASSERT_TRUE(w->isRunning());
}

void ShellDatabaseTest::TearDown()
{
    LoginContext::instance().reset();
    DataBaseWrap::release(QStringLiteral("base"));
    DeviceLoginMode = 0;
}

YdUser *ShellDatabaseTest::addAccount(const QString &name, int type, const std::function<void(YdUser &)> &edit)
{
    YdUser u;
    u.Name = name;
    u.Type = quint8(type);
    u.Password = ydlogin::hashAccountPassword(QStringLiteral("Passw0rd!"));
    // Length of the plain password, "Passw0rd!", not of its hash.
    u.PwdLength = 9;
    if (edit)
        edit(u);
    YdUserTable t;
    EXPECT_TRUE(t.insertUser(&u));
    // Copied after the insert, so it includes anything insertUser wrote into u.
    return new YdUser(u);
}
