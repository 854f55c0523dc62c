#pragma once
// The view editor over a shared tree of one device (group 70, 20 channels)
// and two plain groups (71 with 40 and 72 with 140 channels) below the
// default group, channels 1000 + n named "CH<n + 1>".

#include "../preview_fixture.h"

#include "addcruisetaskdialog.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "ydchanneldata.h"
#include "ydgroupdata.h"
#include "ydtreemodel.h"
#include "ydviewscreen.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <memory>

namespace vieweditortest {

class ViewEditorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        qRegisterMetaType<ResultType>("ResultType");
        if (!languageTextTable() || languageTextTable()->count == 0)
            loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
    }
    void SetUp() override
    {
        YdPreviewEnv::install(&env);
        device = std::make_unique<DeviceIteminfo>(true);
        device->m_id = 7;
        device->m_groupId = 70;
        env.addDevice(device.get());
        tree = std::make_unique<ydTreeModel>();
        top = addGroup(1, 0, QStringLiteral("All"), YdItemType::DefaultGroup);
        tree->insertChildren({top}, nullptr);
        addGroup(70, 1, QStringLiteral("Recorder"))->offline = device->isOnline() ? 0 : 1;
        addGroup(71, 1, QStringLiteral("Lobby"));
        addGroup(72, 1, QStringLiteral("Yard"));
        for (int i = 0; i < 200; ++i) {
            auto *ch = new ydChannelData;
            ch->row.ID = 1000 + i;
            ch->row.DeviceID = 7;
            // Groups of 20 (70), 40 (71) and 140 (72) channels.
            ch->row.GroupID = i < 20 ? 70 : i < 60 ? 71 : 72;
            ch->row.NO = i;
            ch->row.Name = QStringLiteral("CH%1").arg(i + 1);
            channels << ch;
            env.addChannel(ch);
        }
        tree->addChannels(channels);
    }
    void TearDown() override
    {
        editor.reset();
        for (ydChannelData *ch : channels)
            env.removeChannel(ch);
        tree.reset(); // with its items
        env.removeDevice(device.get());
        YdPreviewEnv::install(nullptr);
    }
    ydGroupData *addGroup(quint64 id, quint64 parent, const QString &name, int type = YdItemType::Group)
    {
        auto *g = new ydGroupData;
        g->setId(id);
        g->setItemType(type);
        g->parentId = parent;
        g->setName(name);
        g->offline = 0;
        tree->addGroup(g, false);
        return g;
    }
    AddCruiseTaskDialog *open(YdView &v)
    {
        editor = std::make_unique<AddCruiseTaskDialog>(&v);
        editor->resize(1024, 768);
        editor->show();
        return editor.get();
    }
    YdViewScreen *grid() const { return editor->screen(); }
    // A saved task "Gate" of 10 s in layout 1 with these windows, whose
    // first channel's own stream choice is the main stream.
    YdView gateTask(const ViewChannelMap &windows)
    {
        YdView v;
        v.Name = "Gate";
        v.ScreenIndex = 1;
        v.Time = 10;
        v.channels = windows;
        ydpreview::setStreamType(channels.at(0), 0);
        return v;
    }
    int bound() const
    {
        int n = 0;
        for (YdViewFrame *f : grid()->frames())
            n += f->channel() != nullptr;
        return n;
    }
    quint64 idAt(int window) const
    {
        ydChannelData *ch = grid()->frames().at(window)->channel();
        return ch ? ch->row.ID : 0;
    }
    // The operator's drag of the tree row at `row` (viewport coordinates):
    // a press and a move of the held button past the drag distance.
    static void pressAndMove(QTreeView *view, const QPoint &row)
    {
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, row);
        const QPoint to = row + QPoint(QApplication::startDragDistance() + 4, 0);
        QMouseEvent move(QEvent::MouseMove, to, view->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &move);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, row);
    }
    // A point on the text of the view's row `index`, scrolled into sight.
    static QPoint pointOf(QTreeView *view, const QModelIndex &index)
    {
        view->scrollTo(index);
        const QRect r = view->visualRect(index);
        return QPoint(r.left() + 4, r.center().y());
    }

    previewtest::TestPreviewEnv env;
    std::unique_ptr<DeviceIteminfo> device;
    std::unique_ptr<ydTreeModel> tree;
    ydGroupData *top = nullptr;
    QList<ydChannelData *> channels;
    std::unique_ptr<AddCruiseTaskDialog> editor;
};

} // namespace vieweditortest
