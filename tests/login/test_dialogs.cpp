// Password strength bars.

#include "widget_cipherstrength.h"

#include <gtest/gtest.h>

TEST(CipherStrength, LevelAndBarsPerPassword)
{
    struct Case {
        QString pwd;
        int level;
    } cases[] = {
        {QString(), 0},
        {QStringLiteral("aB3$xY7"), 1},             // seven characters of any kind
        {QStringLiteral("abcdefgh"), 1},            // one class
        {QStringLiteral("abcd1234"), 2},            // two classes
        {QStringLiteral("Abcd1234"), 3},            // three classes
        {QStringLiteral("Abc!1234"), 3},            // four classes
        {QString(9, QChar(0x00E9)), 1},             // non-ASCII letters are "other"
        {QStringLiteral("ABCDEFG") + QChar(0x00E9), 2},
    };
    Widget_CipherStrength w;
    for (const Case &c : cases) {
        w.onPasswordEditTextChange(c.pwd);
        EXPECT_EQ(w.level(), c.level) << c.pwd.toStdString();
        const char *on = c.level == 1 ? Widget_CipherStrength::kWeak
                         : c.level == 2 ? Widget_CipherStrength::kMedium
                                        : Widget_CipherStrength::kStrong;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(w.bar(i)->styleSheet(), QLatin1String(i < c.level ? on : Widget_CipherStrength::kOff))
                << c.pwd.toStdString() << " bar " << i;
    }
    EXPECT_EQ(w.bar(0)->objectName(), QStringLiteral("Widget_Password_Level"));
}
