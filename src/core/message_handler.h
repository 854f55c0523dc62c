#pragma once
// Every diagnostic line of the program passes through one Qt message handler,
// which stamps it with the time and writes it to the debugger output (stderr
// here). Debug, info and warning lines are written while their switch is on;
// the switches start on and follow debug.ini once it has been read. Critical
// and fatal lines are always written.

#include <QString>
#include <QtGlobal>

void installMessageHandler();
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);
void setLogLevels(bool debug, bool info, bool warning);

// Whether debug lines are written at the moment.
bool debugOutputOn();

// qDebug() whose line, its operands included, is built only while debug
// output is on: a plain qDebug() formats everything it is given and the
// handler then drops it, which on paths run for every report of every device
// of a site is most of their cost.
#define ydDebug()                                                                                                     \
    for (bool ydDebugOn_ = debugOutputOn(); ydDebugOn_; ydDebugOn_ = false)                                          \
    qDebug()

// The start-up configuration: announces the paths, installs the handler and
// reads "debug.ini" in the folder of `applicationFilePath`. A missing or
// unreadable file leaves only critical and fatal output on.
void configureDiagnostics(const QString &applicationFilePath);
