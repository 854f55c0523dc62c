#pragma once
// A language file whose text n reads "text n", so that tests can tell which
// UI text a widget shows.
#include "language_text.h"
#include "test_support.h"

inline void loadNumberedTexts(int count = 4000)
{
    // Once per process: a loaded table lives as long as the process.
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    static yd::test::TempDir dir;
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources language=\"ENU\">\n";
    for (int i = 0; i < count; ++i)
        xml += "  <string n=\"" + QByteArray::number(i) + "\">text " + QByteArray::number(i) + "</string>\n";
    xml += "</resources>\n";
    loadLanguageTable(dir.write("numbered.xml", xml));
}
