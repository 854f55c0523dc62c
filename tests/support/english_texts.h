#pragma once
// The English language file as the process-wide text table for one test, so
// that the test reads the wording the operator sees; the table loaded before
// (a fixture's numbered texts) comes back when it ends; where none was
// loaded the English one stays, as the tests that load it on first need do.
// Header only.

#include "language_text.h"
#include "test_support.h"

#include <QStringList>

namespace yd::test {

class EnglishTexts {
public:
    EnglishTexts()
    {
        if (const LanguageTextTable *t = languageTextTable())
            m_before = t->texts;
        m_restore = !m_before.isEmpty();
        loadLanguageTable(sourceDir() + QStringLiteral("/src/core/data/Language/ENU.xml"));
    }
    ~EnglishTexts()
    {
        if (!m_restore)
            return;
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources>\n";
        for (const QString &t : m_before)
            xml += "<string>" + t.toHtmlEscaped().toUtf8() + "</string>\n";
        loadLanguageTable(m_dir.write(QStringLiteral("before.xml"), xml + "</resources>\n"));
    }
    EnglishTexts(const EnglishTexts &) = delete;
    EnglishTexts &operator=(const EnglishTexts &) = delete;

private:
    TempDir m_dir;
    QStringList m_before;
    bool m_restore = false;
};

} // namespace yd::test
