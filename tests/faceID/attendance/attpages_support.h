#pragma once
// Screenshots of the attendance settings pages, under build/screenshots/.

#include "test_support.h"

#include <QDir>
#include <QWidget>

namespace atttest {

inline void screenshot(QWidget &w, const QString &name)
{
    const QString dir = yd::test::binDir() + "/../screenshots";
    QDir().mkpath(dir);
    w.grab().save(dir + "/" + name + ".png");
}

} // namespace atttest
