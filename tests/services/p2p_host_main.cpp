// Holds a P2P server watchdog in a process of its own, so that a test can
// kill this process and see the server go with it. Prints "SERVER <pid>".
#include "yddoublecheckpross.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    ydDoublecheckPross watchdog(QString::fromLocal8Bit(argv[1]));
    QObject::connect(&watchdog, &ydDoublecheckPross::sendResetLoginP2PSig, [&] {
        std::printf("SERVER %lld\n", static_cast<long long>(watchdog.serverPid()));
        std::fflush(stdout);
    });
    return app.exec();
}
