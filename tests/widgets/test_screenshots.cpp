// Pictures of the dialog frame, the confirmation box, the month calendars and
// the busy indicator in the program's look (Fusion and the widgets' style
// sheet), saved under the build folder; each must have its size and show more
// than a flat fill.
#include "test_env.h"
#include "screenshot_fixture.h"

#include "dialog_base.h"
#include "widget_dialogbase.h"
#include "ydbasecalendar.h"
#include "ydpersiancalendar.h"
#include "ydwaitingdialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMovie>
#include <QSet>
#include <QStyleFactory>
#include <gtest/gtest.h>

namespace {

class Screenshots : public ScreenshotTest {
protected:
    // Saves the widget's picture and checks its size and that it is not flat.
    void shoot(QWidget *w, const QString &name, const QSize &expected)
    {
        w->show();
        QCoreApplication::processEvents();
        const QImage img = w->grab().toImage();
        EXPECT_EQ(img.size(), expected) << name.toStdString();
        const QString path = m_dir + QLatin1Char('/') + name + QStringLiteral(".png");
        ASSERT_TRUE(img.save(path)) << path.toStdString();
        QSet<QRgb> colours;
        for (int y = 0; y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 2)
                colours.insert(img.pixel(x, y));
        EXPECT_GE(colours.size(), 3) << name.toStdString();
        const QImage back(path);
        EXPECT_EQ(back.size(), img.size());
        w->hide();
    }

    TestWidgetsEnv env;
};

TEST_F(Screenshots, DialogFrameAndConfirmationBox)
{
    auto *content = new Widget_DialogBase;
    content->resize(360, 200);
    Dialog_Base frame(content, QStringLiteral("Device settings"));
    frame.setMaximizable(true);
    shoot(&frame, QStringLiteral("dialog_frame"), QSize(360, 230));

    auto *box = new Widget_ConfirmBox(QStringLiteral("Delete the selected devices?"));
    Dialog_Base confirm(box, QStringLiteral("Confirm"));
    shoot(&confirm, QStringLiteral("confirm_box"), QSize(330, 150));

    Dialog_Base alarm(new Widget_ConfirmBox(QStringLiteral("Alarm"), nullptr, 0), QStringLiteral("Alarm"), nullptr, 1);
    shoot(&alarm, QStringLiteral("confirm_box_alarm"), QSize(330, 150));
}

TEST_F(Screenshots, MonthCalendars)
{
    YdNormalCalendar greg(QDate(2024, 9, 10), nullptr);
    greg.resize(227, 225);
    greg.markRecordDay(QDate(2024, 9, 3));
    shoot(&greg, QStringLiteral("calendar_gregorian"), QSize(227, 225));

    YdPersianCalendar persian(QDate(2024, 3, 25), nullptr);
    persian.resize(227, 225);
    persian.markRecordDay(QDate(2024, 3, 28));
    shoot(&persian, QStringLiteral("calendar_persian"), QSize(227, 225));
}

TEST_F(Screenshots, BusyIndicator)
{
    WaitingDialog w(nullptr, 1);
    w.movie()->jumpToFrame(2);
    shoot(&w, QStringLiteral("busy_indicator"), QSize(130, 89));
}

} // namespace
