// The custom layout round trip from the live page: the layout menu opens the
// editor, the operator draws a layout with the mouse, and after the editor
// closes the wall shows it; "screen.xml" keeps it for the next start.
#include "preview_fixture.h"
#include "mouse_drag.h"

#include "dialog_base.h"
#include "previewvideoframe.h"
#include "widgets_env.h"
#include "ydaddcustomlayout.h"
#include "ydcustomcutwidget.h"
#include "ydcustomscreen.h"
#include "ydpreview.h"
#include "ydscreenlayoutfile.h"
#include "ydvideoscreen.h"
#include "ydvideoscreenlayout.h"
#include "ydvideoscreenlayoutmenu.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace previewtest;

namespace {

const auto drag = yd::test::mouseDrag;

template <class Content>
Content *modalContent(Dialog_Base **frameOut = nullptr)
{
    auto *frame = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
    if (frameOut)
        *frameOut = frame;
    return frame ? qobject_cast<Content *>(frame->content()) : nullptr;
}

class CustomLayoutRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        YdPreviewEnv::install(&env);
        resetLayouts();
    }
    void TearDown() override
    {
        page.reset();
        resetLayouts();
        YdPreviewEnv::install(nullptr);
    }
    // What a new start of the program has: fresh layouts, an empty registry.
    static void resetLayouts()
    {
        delete YdVideoScreenLayoutManager::instance();
        clearCustomScreens();
    }
    void makePage()
    {
        page = std::make_unique<YdPreview>();
        page->resize(1280, 800);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    QToolButton *barButton(const char *name) const
    {
        return page->findChild<QToolButton *>(QLatin1String(name));
    }
    // Opens the layout menu with the page's layout button.
    YdVideoScreenLayoutMenu *openMenu()
    {
        QTest::mouseClick(barButton("m_pBtnLayout"), Qt::LeftButton);
        YdVideoScreenLayoutMenu *menu = page->layoutMenu();
        EXPECT_TRUE(menu->isVisible());
        return menu;
    }
    // Runs the editor from the menu's Edit button; `inEditor` drives it
    // while its dialog runs, then the dialog is closed by its close button.
    void runEditor(std::function<void(ydcustomcutwidget *)> inEditor)
    {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            Dialog_Base *frame = nullptr;
            auto *editor = modalContent<ydcustomcutwidget>(&frame);
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(frame->parentWidget(), page->window());
            inEditor(editor);
            ran = true;
            QTest::mouseClick(frame->titleBar()->closeButton(), Qt::LeftButton);
        });
        YdVideoScreenLayoutMenu *menu = openMenu();
        QTest::mouseClick(menu->button(QStringLiteral("m_pBtnEdit")), Qt::LeftButton);
        EXPECT_TRUE(ran);
        EXPECT_FALSE(menu->isVisible());
    }
    static void addLayout(ydcustomcutwidget *editor, const QString &name)
    {
        QTimer::singleShot(0, [name] {
            auto *prompt = modalContent<YdAddCustomLayout>();
            ASSERT_NE(prompt, nullptr);
            QTest::keyClicks(prompt->nameEdit(), name);
            QTest::mouseClick(prompt->okButton(), Qt::LeftButton);
        });
        QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    }
    // Drags over the top-left 2 x 2 cells of the 3 x 3 canvas and merges them.
    static void mergeTopLeft(ydcustomcutwidget *editor)
    {
        ydCustomScreen *canvas = editor->canvas();
        const QSize s = canvas->size();
        drag(canvas, QPoint(s.width() / 6, s.height() / 6), QPoint(s.width() / 2, s.height() / 2));
        QTest::mouseClick(editor->mergeButton(), Qt::LeftButton);
    }
    // The shown cells of the wall, in window order, with their sizes.
    QList<QSize> shownCellSizes() const
    {
        QList<QSize> out;
        for (PreviewVideoFrame *c : page->wall()->cells())
            if (c->isVisible())
                out << c->size();
        return out;
    }
    static void expectBigWindowAndFiveSmall(const QList<QSize> &cells)
    {
        ASSERT_EQ(cells.size(), 6);
        for (int i = 1; i < 6; ++i) {
            EXPECT_GT(cells.at(0).width(), cells.at(i).width() * 3 / 2) << i;
            EXPECT_GT(cells.at(0).height(), cells.at(i).height() * 3 / 2) << i;
        }
    }

    TestPreviewEnv env;
    LayoutWidgetsEnv widgetsEnv;
    std::unique_ptr<YdPreview> page;
};

// The picker opens above its button, its bottom on the button's top and its
// right edge on the button's right edge; where that would reach over the
// side panel (the button sits near the bar's left end), it starts at the
// panel's edge instead, still over the button. Always wholly on the screen
// and clear of the device tree: on the first opening as on later ones, also
// once a custom layout made it taller.
TEST_F(CustomLayoutRoundTrip, ThePickerOpensAtItsButton)
{
    makePage();
    // The page as a maximised window on the (small) test screen.
    page->setGeometry(page->screen()->availableGeometry());
    QTest::qWait(0);
    QToolButton *button = barButton("m_pBtnLayout");
    ASSERT_NE(button, nullptr);
    QWidget *tree = page->deviceTreeWidget();
    ASSERT_NE(tree, nullptr);
    auto check = [&](const char *when) {
        SCOPED_TRACE(when);
        YdVideoScreenLayoutMenu *menu = openMenu();
        const QRect at = menu->frameGeometry();
        const QRect buttonAt(button->mapToGlobal(QPoint(0, 0)), button->size());
        const QRect panelAt(page->leftPanel()->mapToGlobal(QPoint(0, 0)), page->leftPanel()->size());
        const QRect treeAt(tree->mapToGlobal(QPoint(0, 0)), tree->size());
        EXPECT_EQ(at.bottom() + 1, buttonAt.top());
        EXPECT_EQ(at.right(), std::max(buttonAt.right(), panelAt.right() + at.width()));
        EXPECT_LE(at.left(), buttonAt.left());
        EXPECT_GE(at.right(), buttonAt.right());
        EXPECT_TRUE(menu->screen()->geometry().contains(at))
            << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
        EXPECT_FALSE(at.intersects(treeAt)) << "over the device tree";
        page->HideLayoutMenu();
    };
    check("first opening");
    check("second opening");
    runEditor([](ydcustomcutwidget *editor) { addLayout(editor, QStringLiteral("Hall")); });
    page->HideLayoutMenu();
    check("with a custom layout");
}

TEST_F(CustomLayoutRoundTrip, ADrawnLayoutReachesTheWallAndTheFileAndSurvivesARestart)
{
    makePage();
    runEditor([](ydcustomcutwidget *editor) {
        addLayout(editor, QStringLiteral("Hall"));
        mergeTopLeft(editor);
        // No save button click: closing the editor keeps what it shows.
    });
    const QString path = ydcustomcutwidget::layoutFilePath();
    const YdScreenLayoutFile::ReadResult file = YdScreenLayoutFile::read(path);
    ASSERT_EQ(file.layouts.size(), 1) << file.problems.join('\n').toStdString();
    EXPECT_EQ(file.layouts.at(0).index, 21);
    EXPECT_EQ(file.layouts.at(0).name, QStringLiteral("Hall"));
    EXPECT_EQ(file.layouts.at(0).cells.at(0).rowSpan, 2);
    EXPECT_EQ(file.layouts.at(0).cells.at(0).columnSpan, 2);
    EXPECT_TRUE(widgetsEnv.toasts.isEmpty()) << "the round trip writes quietly";

    // The menu now offers the layout by its name; picking it fills the wall.
    YdVideoScreenLayoutMenu *menu = openMenu();
    QToolButton *custom = menu->button(QStringLiteral("m_pbtnCustom1"));
    ASSERT_TRUE(custom->isVisible());
    EXPECT_EQ(custom->text(), QStringLiteral("Hall"));
    EXPECT_FALSE(menu->button(QStringLiteral("m_pbtnCustom2"))->isVisible());
    QTest::mouseClick(custom, Qt::LeftButton);
    EXPECT_EQ(page->currentLayoutIndex(), 21);
    expectBigWindowAndFiveSmall(shownCellSizes());

    // A new start: the page and layouts come back from "screen.xml" alone.
    page.reset();
    resetLayouts();
    EXPECT_EQ(YdVideoScreenLayoutManager::instance()->readEditorLayoutFile(), 1);
    makePage();
    menu = openMenu();
    QTest::mouseClick(menu->button(QStringLiteral("m_pbtnCustom1")), Qt::LeftButton);
    EXPECT_EQ(page->currentLayoutIndex(), 21);
    expectBigWindowAndFiveSmall(shownCellSizes());
}

TEST_F(CustomLayoutRoundTrip, EditingTheLayoutOnTheWallRedrawsItAndDeletedOnesLeaveTheMenu)
{
    makePage();
    runEditor([](ydcustomcutwidget *editor) {
        addLayout(editor, QStringLiteral("Hall"));
        addLayout(editor, QStringLiteral("Yard"));
    });
    YdVideoScreenLayoutMenu *menu = openMenu();
    QTest::mouseClick(menu->button(QStringLiteral("m_pbtnCustom1")), Qt::LeftButton);
    ASSERT_EQ(page->currentLayoutIndex(), 21);
    EXPECT_EQ(shownCellSizes().size(), 9) << "a new layout starts as a plain 3 x 3 grid";

    // The layout on the wall is merged in the editor: the wall follows at
    // once. The other one is deleted: its button goes.
    runEditor([](ydcustomcutwidget *editor) {
        QListWidget *list = editor->layoutList();
        ASSERT_EQ(list->count(), 2);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        ASSERT_EQ(editor->currentLayoutIndex(), 22);
        QTimer::singleShot(0, [] {
            auto *box = modalContent<Widget_ConfirmBox>();
            ASSERT_NE(box, nullptr);
            box->yesButton()->click();
        });
        QTest::mouseClick(editor->deleteButton(), Qt::LeftButton);
        ASSERT_EQ(list->count(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        mergeTopLeft(editor);
    });
    EXPECT_EQ(page->currentLayoutIndex(), 21);
    expectBigWindowAndFiveSmall(shownCellSizes());
    menu = openMenu();
    EXPECT_TRUE(menu->button(QStringLiteral("m_pbtnCustom1"))->isVisible());
    EXPECT_FALSE(menu->button(QStringLiteral("m_pbtnCustom2"))->isVisible());
    EXPECT_EQ(YdScreenLayoutFile::read(ydcustomcutwidget::layoutFilePath()).layouts.size(), 1);
}

} // namespace
