// Every tab of the statistics page, as its button shows it: no visible
// control without a text or a picture, no text-less button without a tool
// tip saying what it does.
#include "statistics_support.h"

#include "control_walk.h"
#include "yddataanalysis.h"
#include "ydtreemodel.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <memory>

using namespace statisticstest;

TEST(DataPageControls, EveryTabShowsATextOrAPictureOnEachControl)
{
    loadTexts();
    ydTreeModel tree;
    auto page = std::make_unique<ydDataAnalysis>(nullptr, &tree);
    page->resize(1200, 820);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    const ydDataAnalysis::Form &f = page->form();
    const struct {
        QPushButton *button;
        const char *where;
    } tabs[] = {
        {f.m_pBtnFaceInfoPage, "face"},
        {f.m_pBtnCarInfoPage, "human and vehicle"},
        {f.m_pBtnHeatMapPage, "heat map"},
        {f.m_pBtnCrossPage, "cross counting"},
    };
    for (const auto &t : tabs) {
        SCOPED_TRACE(t.where);
        QTest::mouseClick(t.button, Qt::LeftButton);
        QTest::qWait(20);
        QWidget *shown = f.stackedWidget->currentWidget();
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(shown->isVisible());
        EXPECT_EQ(walk::emptyControls(page.get(), QString::fromLatin1(t.where)).join("\n").toStdString(), "");
    }
}
