#pragma once
// A shown time line 1400 px wide: the scale is 1200 px from x = 120, one
// division 100 px (two hours at the coarsest zoom). Helpers build segments of
// one day and send real mouse and wheel events.

#include "controls_fixture.h"
#include "language_text.h"
#include "model_settings.h"
#include "test_support.h"
#include "widget_playback_timectrl.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <memory>

namespace timeline_test {

inline const QDate kDay(2026, 3, 14);

inline TimelineSegment segment(const QTime &begin, const QTime &end, const QColor &colour, int type = 1)
{
    TimelineSegment s;
    s.colour = colour;
    s.begin = packDevTime(QDateTime(kDay, begin));
    s.end = packDevTime(QDateTime(kDay, end));
    s.recordType = type;
    return s;
}

inline void sendMove(QWidget *w, const QPoint &p, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

// A wheel turn as the window system delivers it (spontaneous: Qt passes
// only those on to the parents).
inline void sendWheel(QWidget *w, const QPoint &p, int delta)
{
    QWheelEvent wheel(QPointF(p), QPointF(w->mapToGlobal(p)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(w, &wheel); // sendEvent would clear the spontaneous mark

}

class TimelineTest : public PlaybackControlsTest {
protected:
    static constexpr int kWidth = 1400;
    std::unique_ptr<Widget_Playback_TimeCtrl> tl;

    void SetUp() override
    {
        static const bool texts =
            (loadLanguageTable(yd::test::binDir() + QStringLiteral("/Language/ENU.xml")), true);
        (void)texts;
        Model_Settings::setMaxPlaybackChannels(16);
        make();
    }
    void make()
    {
        tl.reset(new Widget_Playback_TimeCtrl);
        tl->resize(kWidth, 150);
        tl->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(tl.get()));
    }
    ydTimeHeadWidge *head() const { return tl->head(); }
    ydTimeControlItem *row(int i) const { return tl->row(i); }
    // Zoom to `level` around the selected row's current time `t`.
    void zoomTo(int level, const QTime &t)
    {
        tl->setCurTime(tl->currentRow(), t.hour(), t.minute(), t.second(), false);
        head()->setZoomLevel(level);
        head()->applyZoomLevel();
    }
    QColor rowPixel(int r, int x, int y = 10) const
    {
        return QColor(row(r)->grab().toImage().pixel(x, y));
    }
};

} // namespace timeline_test
