#include "language_text.h"

#include <QFile>
#include <QMutex>
#include <QXmlStreamReader>

#include <atomic>
#include <memory>
#include <vector>

namespace {
// Never freed: lookups may run on any thread until the process exits. A second
// load (tests only) keeps the previous table rather than pulling it from under
// a reader, listed so that it is still held, not lost.
std::atomic<LanguageTextTable *> g_table{nullptr};

void keepReplaced(LanguageTextTable *table)
{
    static QMutex lock;
    static std::vector<std::unique_ptr<LanguageTextTable>> *replaced = new std::vector<std::unique_ptr<LanguageTextTable>>;
    QMutexLocker l(&lock);
    replaced->emplace_back(table);
}
} // namespace

QStringList readLanguageTexts(QIODevice &device)
{
    QStringList texts;
    QXmlStreamReader reader(&device);
    reader.readNext();
    while (!reader.atEnd()) {
        if (reader.isStartElement() && reader.name() == QLatin1String("string")) {
            // A child element inside a text is an error: the text read so far
            // is kept and the stream reports its end.
            texts.append(reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement));
        }
        reader.readNext();
    }
    reader.clear();
    return texts;
}

QStringList readLanguageFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return readLanguageTexts(file);
}

void installLanguageTexts(const QStringList &texts)
{
    auto *table = new LanguageTextTable;
    table->texts = texts;
    table->count = table->texts.size();
    if (LanguageTextTable *previous = g_table.exchange(table, std::memory_order_acq_rel))
        keepReplaced(previous);
}

void loadLanguageTable(const QString &path)
{
    installLanguageTexts(readLanguageFile(path));
}

QString languageText(int n)
{
    const LanguageTextTable *table = g_table.load(std::memory_order_acquire);
    if (!table || n < 0 || n >= table->texts.size())
        return QString();
    return table->texts.at(n);
}

const LanguageTextTable *languageTextTable()
{
    return g_table.load(std::memory_order_acquire);
}
