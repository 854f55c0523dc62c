#pragma once
// Maps over the real main database, with a channel tree loaded from it, and
// a receiver that hands the maps' load answers to a model as the service
// locator does.

#include "tree_fixture.h"

#include "ydemap.h"
#include "ydemapsmodel.h"
#include "ydemaptable.h"

namespace emaptest {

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

    MapLoadReceiver mapReceiver;
};

} // namespace emaptest
