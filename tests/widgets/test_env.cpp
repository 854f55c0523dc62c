/*
 * Forwards picture lookups to the application's own environment and queues actions on a zero
 * timer.
 */
#include "test_env.h"

#include <QTimer>

WidgetsEnv &applicationWidgetsEnv();

QString TestWidgetsEnv::applicationImage(const QString &name, const QString &ext)
{
    return applicationWidgetsEnv().image(name, ext);
}

void whenModal(std::function<void()> action)
{
    QTimer::singleShot(0, std::move(action));
}
