#pragma once

// What the face page tests set up alike: the program's English texts, loaded
// once per test program, and the folder their screenshots go to.

#include "language_text.h"
#include "test_support.h"

#include <QDir>
#include <QString>

namespace facepagetest {

inline void loadTexts()
{
    static const bool loaded = [] {
        loadLanguageTable(yd::test::sourceDir() + "/src/core/data/Language/ENU.xml");
        return true;
    }();
    (void)loaded;
}

inline QString screenshotDir()
{
    const QString dir = yd::test::binDir() + "/../screenshots";
    QDir().mkpath(dir);
    return dir;
}

} // namespace facepagetest
