// One main for every test executable: Qt runs offscreen, so widgets can be
// created and driven without a display. ctest's discovered tests receive only
// the first entry of their environment list, so the rest is set here when the
// test was started without it (the simulators it starts read it too).
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
void setDefault(const char *name, const QByteArray &value)
{
    if (qEnvironmentVariableIsEmpty(name))
        qputenv(name, value);
}
} // namespace

int main(int argc, char **argv)
{
    setDefault("QT_QPA_PLATFORM", "offscreen");
    setDefault("QTWEBENGINE_DISABLE_SANDBOX", "1");
    setDefault("ZEZ_SOURCE_DIR", ZEZ_SOURCE_DIR_DEFAULT);
    setDefault("ZEZ_BIN_DIR", ZEZ_BIN_DIR_DEFAULT);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // The program's settings of one test process are its own: test processes
    // run side by side, and one that switches the interface to Persian in the
    // user's settings file would change the dates another one reads.
    QTemporaryDir settings;
    if (settings.isValid())
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    return RUN_ALL_TESTS();
}
