// The channel list of the speaker being edited: rows keyed by 64-bit
// channel ids, the header check box following the rows, merges that keep
// checks, and the check box toggled only by a click inside it.

#include "ydipcrelationmodel.h"

#include "ydchanneldata.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QStyle>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The model is handed bare channel pointers, so the fixture owns the channels in made. The order
// of the two members matters: members are destroyed last to first, so the model goes before the
// channels it points to.
class RelationRows : public ::testing::Test {
protected:
    ydChannelData *channel(quint64 id, const QString &name)
    {
        auto c = std::make_unique<ydChannelData>();
        c->row.ID = id;
        c->row.Name = name;
        made.push_back(std::move(c));
        return made.back().get();
    }
    std::vector<std::unique_ptr<ydChannelData>> made;
    YdIpcRelationModel model;
};

TEST_F(RelationRows, ChannelIdsBeyondThirtyTwoBitsKeepTheirOwnRows)
{
    // Both ids share their low 32 bits, so a key cut to 32 bits would take them for one channel.
    // They are passed high first, so the order checked below must come from the model's own
    // sorting.
    ydChannelData *low = channel(7, "low"), *high = channel(7 + (quint64(1) << 32), "high");
    model.setChannels({high, low});
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.allChannels(), (QList<ydChannelData *>{low, high})) << "ordered by id";
    EXPECT_EQ(model.index(1, 3).data().toString(), "high");
    EXPECT_EQ(model.index(1, 1).data().toString(), "2");
    // 132 is Qt::AlignCenter: AlignHCenter 0x04 plus AlignVCenter 0x80 gives 0x84.
    EXPECT_EQ(model.index(0, 2).data(Qt::TextAlignmentRole).toInt(), 132);
    EXPECT_EQ(model.headerData(3, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), 132);
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable);
}

TEST_F(RelationRows, TheHeaderFollowsTheChecksAndMergesKeepThem)
{
    ydChannelData *a = channel(1, "a"), *b = channel(2, "b"), *c = channel(3, "c");
    QSignalSpy header(&model, &YdIpcRelationModel::checkStateToHeaderView);
    model.setChannels({});
    // takeFirst needs a recorded signal, so setChannels has to report state 0 even for an empty
    // list.
    EXPECT_EQ(header.takeFirst()[0].toInt(), 0) << "empty";
    model.setChannels({a, b, c});
    header.clear();
    for (int row = 0; row < 3; ++row)
        ASSERT_TRUE(model.setData(model.index(row, 0), 2, Qt::CheckStateRole));
    model.setData(model.index(1, 0), 0, Qt::CheckStateRole);
    QList<int> states;
    for (const auto &s : header)
        states << s[0].toInt();
    // With one and then two of three rows checked the header is partial (1), with the third it is
    // full (2), and clearing row 1 brings it back to 1. The signal follows each change, even when
    // the state stays at 1.
    EXPECT_EQ(states, (QList<int>{1, 1, 2, 1}));

    // Merging keeps the checks of the rows that stay; a repeated channel is one row.
    model.mergeChannels({a, c, c, b});
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(0, 0).data(Qt::CheckStateRole).toInt(), 2);
    EXPECT_EQ(model.index(1, 0).data(Qt::CheckStateRole).toInt(), 0);
    model.removeCheckedRows();
    // b was the one row without a check, so it is what remains once a and c are removed.
    EXPECT_EQ(model.allChannels(), (QList<ydChannelData *>{b}));
    model.removeChannels({b});
    EXPECT_EQ(model.rowCount(), 0);

    // The header box checks every row without a further header signal.
    model.setChannels({a, b});
    header.clear();
    model.setCheckStatus(2);
    EXPECT_EQ(model.headerCheckState(), 2);
    EXPECT_TRUE(header.isEmpty());
}

TEST_F(RelationRows, OnlyAClickInsideTheBoxTogglesIt)
{
    model.setChannels({channel(1, "a")});
    QTableView view;
    YdIpcRelationDelegate delegate;
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    // The wide column leaves room beside the box, so a click 5 pixels from the right edge hits the
    // cell but not the box.
    view.setColumnWidth(0, 200);
    view.resize(600, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QRect cell = view.visualRect(model.index(0, 0));
    // The option is built by hand to ask the style where it draws the check box. Without
    // HasCheckIndicator the style would report no box.
    QStyleOptionViewItem opt;
    opt.initFrom(view.viewport());
    opt.rect = cell;
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, &view);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 5, cell.center().y()));
    EXPECT_EQ(model.index(0, 0).data(Qt::CheckStateRole).toInt(), 0) << "outside the box";
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(model.index(0, 0).data(Qt::CheckStateRole).toInt(), 2);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(model.index(0, 0).data(Qt::CheckStateRole).toInt(), 0);
}

} // namespace
