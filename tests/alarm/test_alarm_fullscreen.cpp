// The full-screen alarm video: shown only for a channel, for the configured
// seconds (or until Escape or the caller), over the configured screen.
#include "ydalarmvideofullscreen.h"

#include "model_settings.h"
#include "ydchanneldata.h"
#include "ydemapvideoscreen.h"

#include "test_support.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The temporary directory is a function static, so it lasts until the program exits and the
// settings can be read and written through all cases. HOME and both names are in place before
// instance() is reached, so paths derived from them point into the temporary directory.
Model_Settings *settingsRecord()
{
    static QTemporaryDir home;
    // A static initialised by a lambda runs its body once, however many fixtures call this
    // function.
    static const bool set = [] {
        qputenv("HOME", home.path().toLocal8Bit());
        Model_Settings::setOrganizationName("zeztest");
        Model_Settings::setApplicationName("vmsclient");
        return true;
    }();
    (void)set;
    return Model_Settings::instance();
}

class AlarmFullScreen : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(settingsRecord(), nullptr); }
    // Values written by one case would otherwise be read by the next, which may count on the
    // defaults.
    void TearDown() override
    {
        Model_Settings::qsettings()->remove(QStringLiteral("function-customize/AlarmPopupTIME"));
        Model_Settings::qsettings()->remove(QStringLiteral("function-customize/AlarmPopupPosition"));
    }
    void set(const char *key, int value)
    {
        Model_Settings::qsettings()->setValue(QStringLiteral("function-customize/") + QLatin1String(key), value);
    }
};

TEST_F(AlarmFullScreen, NoChannelLeavesTheWindowAsItWas)
{
    YdAlarmVideoFullScreen w;
    EXPECT_FALSE(w.isVisible());
    w.showAlarmVideo(nullptr);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.closeTimer().isActive());
    EXPECT_EQ(w.currentChannel(), nullptr);
}

TEST_F(AlarmFullScreen, TheDisplayTimeEndsTheShowOrZeroKeepsItUntilEscape)
{
    ydChannelData channel;
    struct Case {
        int seconds; // -1: the default
        int interval; // 0: no timer
    };
    // A time whose milliseconds overflow an int runs as long as a timer can.
    for (const Case &c : {Case{-1, 6000}, Case{3, 3000}, Case{0, 0}, Case{-5, 0}, Case{3000000, 2147483000}}) {
        // The default can be seen only while the key is absent, so the -1 case has to stay first:
        // values set by the later cases remain until TearDown.
        if (c.seconds != -1)
            set("AlarmPopupTIME", c.seconds);
        YdAlarmVideoFullScreen w;
        w.showAlarmVideo(&channel);
        EXPECT_TRUE(w.isVisible()) << c.seconds;
        EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(w.closeTimer().isActive(), c.interval > 0) << c.seconds;
        if (c.interval > 0) {
            // 3000000 s would be 3000000000 ms, above the int limit of 2147483647. The expected
            // 2147483000 is the largest number of whole seconds that fits.
            EXPECT_EQ(w.closeTimer().interval(), c.interval);
            // The timer's end hides it.
            QMetaObject::invokeMethod(const_cast<QTimer *>(&w.closeTimer()), "timeout", Qt::DirectConnection);
            EXPECT_FALSE(w.isVisible());
        } else {
            QTest::keyClick(&w, Qt::Key_A);
            EXPECT_TRUE(w.isVisible()) << "other keys do nothing";
            QTest::keyClick(&w, Qt::Key_Escape);
            EXPECT_FALSE(w.isVisible());
        }
        // Holds for both endings, the timer and Escape: hiding also lets go of the channel.
        EXPECT_EQ(w.currentChannel(), nullptr);
    }
}

TEST_F(AlarmFullScreen, AScreenNumberBeyondTheScreensMeansTheWindowsOwn)
{
    ydChannelData channel;
    const QList<QScreen *> screens = QGuiApplication::screens();
    ASSERT_FALSE(screens.isEmpty());
    // All four positions must give the first screen, so the case needs a setup where 3 names no
    // other screen.
    for (int position : {-1, int(screens.size()), 3, 0}) {
        set("AlarmPopupPosition", position);
        YdAlarmVideoFullScreen w;
        w.showAlarmVideo(&channel);
        EXPECT_EQ(w.geometry(), screens.first()->geometry()) << position;
        w.hideAlarmVideo();
        EXPECT_FALSE(w.isVisible());
        EXPECT_FALSE(w.closeTimer().isActive());
    }
}

} // namespace
