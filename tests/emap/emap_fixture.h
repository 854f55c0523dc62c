#pragma once
// Maps over the real main database, with a channel tree loaded from it, and
// a receiver that hands the maps' load answers to a model as the service
// locator does.

#include "tree_fixture.h"

#include "dialog_base.h"
#include "ydemap.h"
#include "ydemappage.h"
#include "ydemapsmodel.h"
#include "ydemaptable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <functional>

namespace emaptest {

// Runs `drive` on the next modal dialog once it shows (it may come from an
// answer of the database worker), and closes it if `drive` left it open.
inline void whenDialogShows(std::function<void(Dialog_Base *)> drive)
{
    auto *poll = new QTimer;
    auto *waited = new QElapsedTimer;
    waited->start();
    QObject::connect(poll, &QTimer::timeout, [poll, waited, drive] {
        auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        if (!dlg && waited->elapsed() < 5000)
            return;
        poll->stop();
        poll->deleteLater();
        delete waited;
        if (!dlg) {
            ADD_FAILURE() << "no dialog shown";
            return;
        }
        drive(dlg);
        if (dlg->isVisible())
            dlg->done(-1);
    });
    poll->start(10);
}

class MapLoadReceiver : public QObject {
public:
    YdEMapsModel *model = nullptr;
    QList<QPair<int, bool>> answers; // (type, ok)

protected:
    void customEvent(QEvent *e) override
    {
        auto *d = static_cast<QDataBaseEvent *>(e);
        answers.append({int(e->type()), d->ok()});
        if (!model || d->status() != 3)
            return;
        if (int(e->type()) == 1049)
            model->onEmapsLoaded();
        else if (int(e->type()) == 1050)
            model->onEmapObjectsLoaded();
    }
};

class EmapTest : public treetest::TreeTest {
protected:
    qint64 addMapRow(const QString &name, quint64 parent, int kind = 0)
    {
        return exec("INSERT INTO TEmap(Name,Path,Reserve1,Reserve2) VALUES(?,?,?,?)",
                    {name, QStringLiteral("/maps/%1.png").arg(name), parent, kind})
            .toLongLong();
    }
    // An object row as another program version may have left it: every
    // column given, whatever its type.
    qint64 addObjectRow(qint64 emap, int type, quint64 channel, qint64 link, const QVariant &angle = QStringLiteral("90"))
    {
        return exec("INSERT INTO TEmapObject(CoordinateX,CoordinateY,Type,EmapID,ChannelID,LinkMapID,Name,ColorName,"
                    "picType,Reserve4,Reserve5) VALUES(1.5,2.5,?,?,?,?,'obj','Red',1,'Blue',?)",
                    {type, emap, channel, link, angle})
            .toLongLong();
    }
    // Loads the model the way start-up does and waits for both answers.
    void loadModel(YdEMapsModel &model)
    {
        model.setTreeModel(tree.get());
        mapReceiver.model = &model;
        model.load(&mapReceiver);
        ASSERT_TRUE(yd::test::waitUntil([&] {
            QCoreApplication::sendPostedEvents(&mapReceiver);
            return mapReceiver.answers.size() >= 2;
        }));
    }

    // A map page over `emapTree`, the channel tree and the device list,
    // laid out at a desktop size and shown.
    std::unique_ptr<YdEmapPage> shownPage(YdEmapTreeModel *emapTree)
    {
        YdEmapPage::Sources s;
        s.emapTree = emapTree;
        s.channelTree = tree.get();
        s.devices = list.get();
        auto page = std::make_unique<YdEmapPage>(nullptr, s);
        page->resize(1200, 760);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        return page;
    }

    MapLoadReceiver mapReceiver;
};

} // namespace emaptest
