#pragma once
// Shared set-up of the window tests: a settings record in a temporary home,
// a language table whose text n reads "text n", and a stand-in main window
// that records what the frame asks of it.

#include "device_login_mode.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "model_settings.h"
#include "widget_popup.h"
#include "test_support.h"
#include "ydwindbase.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QCloseEvent>
#include <QWidget>
#include <gtest/gtest.h>

// Readable QStrings in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace wintest {

inline void prepareProcess()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.filePath("config"));
    Model_Settings::setOrganizationName("zeztest");
    Model_Settings::setApplicationName("vmsclient");
    Model_Settings::resetStore();
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources language=\"ENU\">\n";
    for (int i = 0; i < 4000; ++i) // past the last text number
        xml += "  <string n=\"" + QByteArray::number(i) + "\">text " + QByteArray::number(i) + "</string>\n";
    xml += "</resources>\n";
    QFile f(home.filePath("numbered.xml"));
    f.open(QIODevice::WriteOnly);
    f.write(xml);
    f.close();
    loadLanguageTable(f.fileName());
}

// Sets customer profile flags for one test and clears them afterwards.
class FlagScope {
public:
    explicit FlagScope(std::initializer_list<int> set, std::initializer_list<int> cleared = {})
    {
        for (int f : set)
            change(f, 1);
        for (int f : cleared)
            change(f, 0);
    }
    ~FlagScope()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            Model_Settings::instance()->customerProfileFlag[it->first] = it->second;
    }

private:
    void change(int f, quint8 value)
    {
        m_saved.append({f, Model_Settings::instance()->customerProfileFlag[f]});
        Model_Settings::instance()->customerProfileFlag[f] = value;
    }
    QList<QPair<int, quint8>> m_saved;
};

// Installs a toast service for one test; lastText() is what it shows.
class ToastScope {
public:
    ToastScope() { Model_MsgHelper::setInstance(&m_helper); }
    ~ToastScope() { Model_MsgHelper::setInstance(nullptr); }
    QString lastText() const { return m_helper.popup() ? m_helper.popup()->messageText() : QString(); }

private:
    Model_MsgHelper m_helper;
};

// The main window as far as the frame is concerned.
class FakeMainWindow : public YdWindBase {
public:
    FakeMainWindow()
        : YdWindBase(nullptr, 0)
    {
        if (!firstMainWindow)
            firstMainWindow = this;
    }
    void openSubWindow(int index, bool btn) override { opened.append({index, btn}); }
    void openPlayer(const QString &path) override { players.append(path); }
    void logoutAndRestart() override { ++logouts; }
    void checkDevicesFirmware() override { ++firmwarePasses; }

    QList<QPair<int, bool>> opened;
    QStringList players;
    int logouts = 0;
    int firmwarePasses = 0;
};

// A page with an object name, optionally recording the window's notices.
class TestPage : public QWidget {
public:
    explicit TestPage(const QString &name, QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(name);
    }
    int closes = 0;

protected:
    void closeEvent(QCloseEvent *e) override
    {
        ++closes;
        QWidget::closeEvent(e);
    }
};

inline QVariant pageData(QWidget *page) { return QVariant::fromValue(static_cast<void *>(page)); }

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { prepareProcess(); }
    void TearDown() override
    {
        // Windows a test made on its own (drag-outs) go with it.
        QList<QPointer<YdWindBase>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *win = qobject_cast<YdWindBase *>(w))
                windows.append(win);
        for (const QPointer<YdWindBase> &w : windows)
            delete w.data();
        QApplication::processEvents();
        firstMainWindow = nullptr;
        pageList.clear();
        DeviceLoginMode = 0;
    }
};

} // namespace wintest
