/*
 * Sends the log handler's output to a temporary file and compares the written lines with patterns.
 * A capture object swaps the output descriptor for the length of a scope, and the tests read the
 * file back through it. Lines reach the handler either by a direct call or through Qt's logging
 * once a handler is installed. The level switches, the installed handler and the default locale
 * belong to the whole process, so what a test changes is put back for the next one.
 */
#include "message_handler.h"

#include "date_text.h"
#include "test_support.h"
#include "yd_windows.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Collects what the handler writes to the debugger output.
class DebugCapture {
public:
    // The descriptor that was in use is kept, so that captures can follow one another and each
    // hands back what it found.
    DebugCapture()
    {
        m_fd = ::open(m_dir.file("out").toLocal8Bit().constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        m_previous = setDebugOutputFd(m_fd);
    }
    ~DebugCapture()
    {
        // The old descriptor goes back before this one is closed, so the handler is never left
        // pointing at a closed one. The levels are not restored but all switched on, whatever they
        // were before.
        setDebugOutputFd(m_previous);
        ::close(m_fd);
        setLogLevels(true, true, true);
    }
    QString text() const
    {
        // Opens the file anew by name, so reading does not move the write position of m_fd, and a
        // test may call this between two log lines.
        QFile f(m_dir.file("out"));
        f.open(QIODevice::ReadOnly);
        return QString::fromLocal8Bit(f.readAll());
    }

private:
    // Destroyed after the destructor's body has run, so the descriptor is closed before the folder
    // object goes.
    yd::test::TempDir m_dir;
    int m_fd = -1;
    int m_previous = 2;
};

// In QRegularExpression \d matches ASCII digits alone unless Unicode properties are asked for, so
// a time written in another script's digits fails this pattern.
const QString kTime = "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}";

TEST(MessageHandler, LineFormatsBySwitches)
{
    struct Case {
        QtMsgType type;
        bool debug, info, warning;
        QString expected;   // a regular expression; empty: nothing written
    };
    const QString esc = "\\x1b";
    // A level is tried with only its own switch on, then with only the other two on, so a mixed-up
    // switch shows either way. Critical lines have no switch and no colour, and are written with
    // all three off. Debug and info lines end with the source position; warning and critical lines
    // do not.
    const Case cases[] = {
        {QtDebugMsg, true, false, false, esc + "\\[0m Debug:\\[" + kTime + "\\] text \\(file\\.cpp:42, fn\\)" + esc + "\\[0m\n"},
        {QtDebugMsg, false, true, true, ""},
        {QtInfoMsg, false, true, false, esc + "\\[31m Info:\\[" + kTime + "\\] text \\(file\\.cpp:42, fn\\)" + esc + "\\[0m\n"},
        {QtInfoMsg, true, false, true, ""},
        {QtWarningMsg, false, false, true, esc + "\\[33m Warning:\\[" + kTime + "\\] text" + esc + "\\[0m\n"},
        {QtWarningMsg, true, true, false, ""},
        {QtCriticalMsg, false, false, false, "Critical:\\[" + kTime + "\\] text\n"},
    };
    for (const Case &c : cases) {
        // A new capture for each case starts with an empty file, so the pattern has to match the
        // whole output of one call.
        DebugCapture capture;
        setLogLevels(c.debug, c.info, c.warning);
        messageHandler(c.type, QMessageLogContext("file.cpp", 42, "fn", "default"), "text");
        const QString out = capture.text();
        if (c.expected.isEmpty())
            EXPECT_TRUE(out.isEmpty()) << c.type << out.toStdString();
        else
            EXPECT_TRUE(QRegularExpression("^" + c.expected + "$").match(out).hasMatch())
                << c.type << " " << out.toStdString();
    }
}

// A line's time is the local wall clock, in plain digits whatever the
// program's locale.
TEST(MessageHandler, TheLineTimeIsTheLocalClockInPlainDigits)
{
    // A default-constructed QLocale is a copy of the current default, which makes it the value to
    // restore. That happens before the first ASSERT, which could leave the function early.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Persian, QLocale::Iran));
    DebugCapture capture;
    const QDateTime asked = QDateTime::currentDateTime();
    messageHandler(QtCriticalMsg, QMessageLogContext(), "text");
    QLocale::setDefault(before);
    const QRegularExpressionMatch m = QRegularExpression("^Critical:\\[(" + kTime + ")\\] text\n$").match(capture.text());
    ASSERT_TRUE(m.hasMatch()) << capture.text().toStdString();
    const QDateTime written = parseDateTime(m.captured(1), QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    ASSERT_TRUE(written.isValid());
    // The comparison is between moments, so a line written in UTC would be off by the zone's whole
    // offset. Two seconds leave room for a slow run.
    EXPECT_LE(std::abs(asked.msecsTo(written)), 2000);
}

TEST(MessageHandler, NoContextAndPercentMarkersStayAsTheyAre)
{
    DebugCapture capture;
    setLogLevels(true, true, true);
    messageHandler(QtDebugMsg, QMessageLogContext(), "50%1 done %2");
    EXPECT_TRUE(capture.text().contains("] 50%1 done %2 (:0, )")) << capture.text().toStdString();
}

TEST(MessageHandler, DebugIniDecidesTheSwitches)
{
    struct Case {
        const char *ini;   // nullptr: no file
        bool warningWritten, infoWritten;
    };
    // Without a readable setting the warning and info switches are off, and critical lines still
    // come through. "1" counts as true, while "yes" leaves the level off.
    const Case cases[] = {
        {nullptr, false, false},
        {"[function-customize]\nInfoMsg=true\nDebugMsg=false\nWarnMsg=false\n", false, true},
        {"[function-customize]\nWarnMsg=yes\nInfoMsg=1\n", false, true},   // "yes" is no boolean
        {"\x01\x02 not an ini", false, false},
    };
    for (const Case &c : cases) {
        yd::test::TempDir dir;
        if (c.ini)
            dir.write("debug.ini", c.ini);
        // The capture has to exist before configureDiagnostics runs, since that call itself writes
        // the "no debug path:" line when debug.ini is absent from the program's folder.
        DebugCapture capture;
        configureDiagnostics(dir.file("vmsclient"));
        qWarning("a warning");
        qInfo("an info");
        qCritical("a critical");
        // A null handler brings back Qt's default one, so later tests do not log through the
        // configured handler.
        qInstallMessageHandler(nullptr);
        const QString out = capture.text();
        EXPECT_EQ(out.contains("a warning"), c.warningWritten) << (c.ini ? c.ini : "none");
        EXPECT_EQ(out.contains("an info"), c.infoWritten) << (c.ini ? c.ini : "none");
        EXPECT_TRUE(out.contains(QRegularExpression("Critical:\\[" + kTime + "\\] a critical\n")));
        EXPECT_EQ(out.contains("no debug path:"), c.ini == nullptr);
    }
}

} // namespace

namespace {
// The count sits behind a pointer because the operand is streamed as a const reference, and a
// temporary one at that.
struct CountedOperand {
    int *made;
};
QDebug operator<<(QDebug d, const CountedOperand &c)
{
    ++*c.made;
    return d << "operand";
}
} // namespace

// A guarded debug line evaluates and formats its operands only while debug
// output is on, and is then written as a plain one.
TEST(MessageHandler, GuardedDebugLinesAreBuiltOnlyWhileDebugOutputIsOn)
{
    DebugCapture capture;
    const QtMessageHandler previous = qInstallMessageHandler(messageHandler);
    int made = 0;
    setLogLevels(false, true, true);
    EXPECT_FALSE(debugOutputOn());
    ydDebug() << "off" << CountedOperand{&made};
    // Still 0 shows that the operand's streaming operator was not run at all, rather than its text
    // being dropped afterwards.
    EXPECT_EQ(made, 0);
    setLogLevels(true, true, true);
    EXPECT_TRUE(debugOutputOn());
    ydDebug() << "on" << CountedOperand{&made};
    qInstallMessageHandler(previous);
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(capture.text().contains("off"));
    EXPECT_TRUE(capture.text().contains("on operand")) << capture.text().toStdString();
}
