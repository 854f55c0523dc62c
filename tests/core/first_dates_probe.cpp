// Several threads write the first date texts of this process at the same
// moment, through the program's own helper and through Qt's default one.
// Exits 1, naming the text, when a thread got a text other than the one the
// same call gives afterwards on one thread.
#include "date_text.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int kThreads = 4, kEach = 20;
const QString kFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

QDateTime moment(int t, int i)
{
    return QDateTime(QDate(2024, 3, 1 + t), QTime(0, 0)).addSecs(i * 60);
}

} // namespace

int main()
{
    std::vector<QString> own(kThreads * kEach), qt(kThreads * kEach);
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&, t] {
            ++ready;
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kEach; ++i) {
                own[t * kEach + i] = formatDateTime(moment(t, i), kFormat);
                qt[t * kEach + i] = moment(t, i).toString(kFormat);
            }
        });
    while (ready.load() < kThreads)
        std::this_thread::yield();
    go = true;
    for (auto &w : writers)
        w.join();
    int bad = 0;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kEach; ++i) {
            // Qt's own text follows the system's locale, so each is checked
            // against its own call on one thread.
            const QString wantOwn = formatDateTime(moment(t, i), kFormat);
            const QString wantQt = moment(t, i).toString(kFormat);
            const std::pair<QString, QString> pairs[] = {{own[t * kEach + i], wantOwn}, {qt[t * kEach + i], wantQt}};
            for (const auto &[got, want] : pairs)
                if (got != want && bad++ < 3)
                    std::fprintf(stderr, "thread %d text %d: '%s' instead of '%s'\n", t, i, qPrintable(got),
                                 qPrintable(want));
        }
    return bad ? 1 : 0;
}
