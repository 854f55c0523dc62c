// The faces of row buttons: a delegate paints a hidden button of its own into
// each cell, and the pictures of that button's style sheet must show from the
// first paint, although the button is never shown (so never polished by Qt).
#include "test_env.h"

#include "rowbuttonpainter.h"
#include "skin_paths.h"
#include "ydportdelegates.h"
#include "ydscheduledelegate.h"
#include "ydtagdelegate.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyleOptionButton>
#include <QTableView>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

bool near(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The commonest opaque colour of a picture, and how many pixels have it.
QPair<QRgb, int> mainColour(const QImage &picture)
{
    QHash<QRgb, int> counts;
    const QImage p = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            if (qAlpha(p.pixel(x, y)) == 255)
                ++counts[p.pixel(x, y) | 0xff000000u];
    QPair<QRgb, int> best{0, 0};
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > best.second)
            best = {it.key(), it.value()};
    return best;
}

// The program styles itself with a sheet of its own: under it, a button
// that was never polished paints no picture of its own sheet.
struct ProgramStyleSheet {
    ProgramStyleSheet()
    {
        QFile qss(skinResourcePath(QStringLiteral("Trelmark_gray1"), SkinQss, true));
        EXPECT_TRUE(qss.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(qss.readAll()));
    }
    ~ProgramStyleSheet() { qApp->setStyleSheet(QString()); }
};

int pixelsNear(const QImage &shot, const QRect &area, QRgb colour)
{
    int n = 0;
    const QRect r = area.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += near(shot.pixel(x, y), colour, 24) ? 1 : 0;
    return n;
}

// The helper itself: a button that was never shown, whose face is a
// style-sheet picture of one colour, paints that picture at once.
TEST(RowButtonFaces, ANeverShownButtonPaintsItsStyleSheetPicture)
{
    TestWidgetsEnv env;
    ProgramStyleSheet sheet;
    yd::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("face.png"));
    QImage picture(20, 20, QImage::Format_ARGB32);
    picture.fill(QColor(200, 0, 200));
    ASSERT_TRUE(picture.save(path));

    QPushButton button;
    button.setStyleSheet(QStringLiteral("QPushButton{border-image:url(%1) 0 0 0 0;}").arg(path));
    QImage canvas(40, 40, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QStyleOptionButton option;
    option.rect = QRect(10, 10, 20, 20);
    option.state = QStyle::State_Enabled;
    {
        QPainter p(&canvas);
        paintRowButton(&p, &button, option);
    }
    EXPECT_FALSE(button.isVisible());
    // Within the border the program's sheet gives push buttons.
    EXPECT_EQ(pixelsNear(canvas, option.rect.adjusted(1, 1, -1, -1), qRgb(200, 0, 200)), 18 * 18);
    EXPECT_EQ(pixelsNear(canvas, QRect(0, 0, 40, 10), qRgb(200, 0, 200)), 0) << "nothing beyond its rect";
}

// Brings the delegate's button in `cell` to its hover state: by the state
// the model keeps for it, or by the mouse moving over it.
using Hover = std::function<void(QAbstractItemDelegate *, QStandardItemModel &, const QModelIndex &, const QRect &)>;

Hover byRole(int role, int state)
{
    return [role, state](QAbstractItemDelegate *, QStandardItemModel &m, const QModelIndex &i, const QRect &) {
        m.setData(i, state, role);
    };
}

Hover byMouse(const std::function<QRect(const QRect &)> &button)
{
    return [button](QAbstractItemDelegate *d, QStandardItemModel &m, const QModelIndex &i, const QRect &cell) {
        QStyleOptionViewItem option;
        option.rect = cell;
        const QPoint at = button(cell).center();
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        d->editorEvent(&move, &m, option, i);
    };
}

// Real delegates, in a view that paints once: the hover slice of their
// button's picture strip is in the button's rect.
TEST(RowButtonFaces, DelegatesPaintTheirButtonsPictureOnTheFirstPaint)
{
    TestWidgetsEnv env;
    ProgramStyleSheet sheet;
    struct Case {
        const char *delegate;
        std::function<QAbstractItemDelegate *()> make;
        int column;
        std::function<QRect(const QRect &)> buttonRect;
        Hover hover;
        const char *picture;
    };
    const auto vlanEdit = [](const QRect &cell) { return ydRemoteVlanDelegate::buttonRect(cell, 0); };
    const QList<Case> cases{
        {"schedule edit", [] { return new YdScheduleDelegate; }, YdScheduleDelegate::EditColumn,
         &YdScheduleDelegate::buttonRect, byRole(YdScheduleDelegate::ButtonStateRole, 1), "Equipmentmanagement/Edit"},
        {"schedule delete", [] { return new YdScheduleDelegate; }, YdScheduleDelegate::DeleteColumn,
         &YdScheduleDelegate::buttonRect, byRole(YdScheduleDelegate::ButtonStateRole, 1),
         "Equipmentmanagement/delete"},
        {"tag edit", [] { return new YdTagdelegate; }, YdTagdelegate::EditColumn, &YdTagdelegate::buttonRect,
         byRole(Qt::UserRole, 0), "Equipmentmanagement/Edit"},
        {"tag play", [] { return new YdTagdelegate; }, YdTagdelegate::PlayColumn, &YdTagdelegate::buttonRect,
         byRole(Qt::UserRole, 0), "playback/TagPlay"},
        {"vlan edit", [] { return new ydRemoteVlanDelegate; }, ydRemoteVlanDelegate::ButtonColumn, vlanEdit,
         byMouse(vlanEdit), "Equipmentmanagement/Edit"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.delegate);
        const QImage strip(wImage(QLatin1String(c.picture)));
        ASSERT_FALSE(strip.isNull());
        // The strip's slices are squares side by side: normal, hover, ...
        const QImage hover = strip.copy(strip.height(), 0, strip.height(), strip.height());
        const QPair<QRgb, int> colour = mainColour(hover);
        ASSERT_GT(colour.second, 10);

        // The second row: some tables keep their first row free of buttons.
        QStandardItemModel model(2, 8);
        for (int r = 0; r < 2; ++r)
            for (int col = 0; col < 8; ++col)
                model.setItem(r, col, new QStandardItem);
        const QModelIndex at = model.index(1, c.column);
        std::unique_ptr<QAbstractItemDelegate> delegate(c.make());
        QTableView view;
        view.setItemDelegate(delegate.get());
        view.setModel(&model);
        view.verticalHeader()->setDefaultSectionSize(40);
        view.horizontalHeader()->setDefaultSectionSize(100);
        view.resize(900, 160);
        const QRect cell = view.visualRect(at);
        c.hover(delegate.get(), model, at, cell);
        const QImage shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // Scaled to the button's rect, the picture keeps most of its pixels.
        EXPECT_GE(pixelsNear(shot, c.buttonRect(cell), colour.first), colour.second / 2);
    }
}

} // namespace
