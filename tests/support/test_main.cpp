// One main for every test executable: Qt runs offscreen, so widgets can be
// created and driven without a display. ctest's discovered tests receive only
// the first entry of their environment list, so the rest is set here when the
// test was started without it (the simulators it starts read it too).
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <openssl/crypto.h>

#include "language_choice.h"

namespace {
void setDefault(const char *name, const QByteArray &value)
{
    if (qEnvironmentVariableIsEmpty(name))
        qputenv(name, value);
}
} // namespace

int main(int argc, char **argv)
{
    // Qt's network threads (the network manager's, which makes the TLS
    // handshakes) are detached: the manager's end waits for its thread to
    // finish its work, not for the thread to be gone, so it may still be
    // ending when the process exits. OpenSSL's own clean-up at exit removes
    // its per-thread state key first; a thread that ends after that leaves
    // its random generators and error state behind (a leak that fails the
    // suite under the address sanitizer), and one that ends during it frees
    // state beside the clean-up. Asked for first, OpenSSL stays whole until
    // the process ends.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_LOAD_CONFIG, nullptr);
    setDefault("QT_QPA_PLATFORM", "offscreen");
    setDefault("QTWEBENGINE_DISABLE_SANDBOX", "1");
    setDefault("ZEZ_SOURCE_DIR", ZEZ_SOURCE_DIR_DEFAULT);
    setDefault("ZEZ_BIN_DIR", ZEZ_BIN_DIR_DEFAULT);
    // The program's own locale, as the program sets it: widgets under test
    // show what they show in the program, on any system locale.
    setProgramLocale();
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
