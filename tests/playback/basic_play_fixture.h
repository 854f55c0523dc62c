#pragma once
// Windows of the basic tab playing the simulated recorder's recordings
// through the tab's play road, singly or in one synchronous session.

#include "date_text.h"
#include "playback_fixture.h"

#include "basicplaybackplay.h"

#include <QDateTime>
#include <QLabel>

#include <memory>
#include <vector>

namespace playbacktest {

class BasicPlaySim : public PlaybackSim {
protected:
    // `recordedUntil`: when the channels' recordings end (they all start at
    // 10:00:00); the windows ask for 10:00:00 to 10:10:00 all the same.
    // `windowCount` windows (one a channel when not given); window i shows
    // channel i modulo the channels.
    bool start(int channels, const QString &recordedUntil = QStringLiteral("2026-12-01 10:10:00"),
               int windowCount = -1)
    {
        QJsonArray records;
        for (int ch = 0; ch < channels; ++ch)
            records.append(QJsonObject{{"channel", ch}, {"begin", "2026-12-01 10:00:00"},
                                       {"end", recordedUntil}, {"type", 1}});
        pbEnv.folder = dir.path();
        if (!startDevice(channels, QJsonObject{{"records", records}}))
            return false;
        for (int i = 0; i < (windowCount < 0 ? channels : windowCount); ++i) {
            auto w = std::make_unique<Widget_Playback_Video>(&page, &current);
            w->setWindowIndex(i);
            w->setTimeCtrl(&rows);
            prepare(w.get(), rows, i % channels);
            list << w.get();
            windows.push_back(std::move(w));
        }
        page.resize(800, 600);
        page.show();
        play.setWindows(list);
        play.setTimeRows(&rows);
        play.setSelectedDate(QDate(2026, 12, 1));
        return true;
    }
    // The played times the windows show, in seconds of the day.
    QList<int> shownSeconds()
    {
        QList<int> out;
        for (Widget_Playback_Video *w : list) {
            const QDateTime t = parseDateTime(w->timeLabel()->text(), "yyyy-MM-dd hh:mm:ss");
            out << (t.isValid() ? t.time().msecsSinceStartOfDay() / 1000 : -1);
        }
        return out;
    }
    void TearDown() override
    {
        play.setSyncMode(true);
        play.stopAll();
        play.setSyncMode(false);
        play.stopAll();
        windows.clear();
        PlaybackSim::TearDown();
    }
    QWidget page;
    Widget_Playback_Video *current = nullptr;
    PlaybackTimeRows rows;
    std::vector<std::unique_ptr<Widget_Playback_Video>> windows;
    QList<Widget_Playback_Video *> list;
    BasicPlaybackPlay play;
};

} // namespace playbacktest
