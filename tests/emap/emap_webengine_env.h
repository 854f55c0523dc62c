#pragma once
// The process environment a web engine starts in, set before the
// application object exists. The engine needs a GL context, which the
// offscreen platform does not give: the suite runs on an X server of its own
// (Xvfb, Mesa's software GL); it shares GL contexts with the widgets and
// draws in software.

#include "test_support.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <cstdlib>

namespace emaptest {

inline QProcess *startXvfb()
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        return nullptr;
    auto *xvfb = new QProcess;
    xvfb->start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    if (!xvfb->waitForStarted(yd::test::kProcessStartGuardMs) || !xvfb->waitForReadyRead(10000)) {
        delete xvfb;
        return nullptr;
    }
    qputenv("DISPLAY", ":" + xvfb->readLine().trimmed());
    qputenv("QT_QPA_PLATFORM", "xcb");
    return xvfb;
}

// The suite's X server, null when there is none.
inline QProcess *g_xvfb = nullptr;

inline const bool kEngineSetUp = [] {
    g_xvfb = startXvfb();
    std::atexit([] {
        if (g_xvfb) {
            g_xvfb->terminate();
            g_xvfb->waitForFinished(3000);
        }
    });
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox --no-zygote");
    return true;
}();

} // namespace emaptest
