// The crowd-control pages and dialogs as an operator first sees them: no
// visible control without a text or a picture, no text-less button without
// a tool tip saying what it does.
#include "crowdsetup_support.h"

#include "control_walk.h"
#include "ydeditscenegroupemapwidget.h"
#include "ydscenealarmwidget.h"
#include "ydscenegroupchannel.h"
#include "ydscenegroupemap.h"
#include "ydscenesingleemap.h"
#include "ydsceneimagewidget.h"
#include "ydscenesearch.h"
#include "ydscenesetup.h"

#include <gtest/gtest.h>

#include <QTest>

#include <functional>
#include <memory>

using namespace crowdsetuptest;

TEST(CrowdControls, EveryPageAndDialogShowsATextOrAPictureOnEachControl)
{
    loadTexts();
    const struct {
        const char *where;
        std::function<QWidget *()> make;
        QSize size;
    } pages[] = {
        {"live view", [] { return new ydSceneGroupChannel; }, {1400, 800}},
        {"statistics search", [] { return new ydSceneSearch; }, {1400, 800}},
        {"set-up", [] { return new ydSceneSetup; }, {1400, 800}},
        {"group map", [] { return new ydSceneGroupEmap; }, {1200, 760}},
        {"group map editor", [] { return new ydEditSceneGroupEmapWidget; }, {1200, 760}},
        {"alarm linkage", [] { return new ydSceneAlarmWidget; }, {600, 400}},
        {"picture list", [] { return new ydSceneImageWidget; }, {900, 600}},
    };
    for (const auto &p : pages) {
        SCOPED_TRACE(p.where);
        std::unique_ptr<QWidget> w(p.make());
        w->resize(p.size);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        QTest::qWait(20);
        EXPECT_EQ(walk::emptyControls(w.get(), QString::fromLatin1(p.where)).join("\n").toStdString(), "");
    }
}
