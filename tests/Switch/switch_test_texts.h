#pragma once
// What every switch page test needs before its first page: the English
// texts loaded once, and the program's toast helper installed.
#include "language_text.h"
#include "model_msghelper.h"
#include "test_support.h"

namespace switch_test {

inline void loadTexts()
{
    static bool loaded = false;
    if (!loaded) {
        loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
        loaded = true;
    }
}

inline void useTextsAndToasts()
{
    loadTexts();
    static Model_MsgHelper *helper = nullptr;
    if (!helper)
        helper = new Model_MsgHelper;
    Model_MsgHelper::setInstance(helper);
}

} // namespace switch_test
