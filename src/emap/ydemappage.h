#pragma once
// The page on which the operator builds the electronic maps: makes, edits
// and deletes maps, shows the chosen map in the view of its kind (the
// picture canvas, or one of the two online maps when the build offers them)
// and offers the channel tree from which cameras are dragged onto the map.
// Every change goes through the map tree and the maps model.

#include "ydemapsmodel.h"
#include "ydemaptreemodel.h"

#include <QFrame>
#include <QList>
#include <QModelIndex>
#include <QPointer>

class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class YdBaseToolBox;
class YdDeviceTreeFilter;
class YdEMapsModel;
class YdEditEmapWidget;
class YdEmap;
class YdEmapObject;
class YdEquipmentModel;
class ydCustomTreeWidget;
class ydTreeModel;
namespace yd::onlinemaps {
class View;
}

class YdEmapPage : public QFrame, public YdEmapShownMapSource {
    Q_OBJECT
public:
    // What the page works on: the shared map tree (its maps model with it)
    // and the channel tree; the instances of the program when null. Hot
    // spots of channels and devices that go are taken off the maps by the
    // maps model (which follows the program's device list), whose deletions
    // the page's views follow; `devices` is no longer read.
    struct Sources {
        YdEmapTreeModel *emapTree = nullptr;
        ydTreeModel *channelTree = nullptr;
        YdEquipmentModel *devices = nullptr;
    };

    YdEmapPage(QWidget *parent, const Sources &sources);
    ~YdEmapPage() override;

    void showEmap(YdEmap *map);
    QModelIndex indexOfShownEmap() const override;
    // Called before the main window closes: the views write their pending
    // changes once, while the database is still there.
    void saveOnClose();

    // The parts, for the hosts and the tests.
    YdBaseToolBox *toolBox() const { return m_prevView; }
    YdEmapTreeView *mapTreeView() const { return m_emapTree; }
    YdEmapTreeView *channelTreeView() const { return m_channelTree; }
    ydCustomTreeWidget *channelWidget() const { return m_channelWidget; }
    QStackedWidget *stackedWidget() const { return m_stackedWidget; }
    YdEditEmapWidget *canvas() const { return m_editEmap; }
    // The online view of kind 1 or 2; null while online maps are off or
    // their module cannot be opened.
    yd::onlinemaps::View *onlineView(int kind) const;
    QPushButton *createButton() const { return m_btnCreate; }
    QPushButton *editButton() const { return m_btnEdit; }
    QPushButton *deleteButton() const { return m_btnDel; }
    YdEmapTreeModel *emapTreeModel() const { return m_treeModel; }
    // The map current in the map tree, or null.
    YdEmap *currentEmap() const;

public slots:
    void onBtnCreateRespond();
    void onBtnEditRespond();
    void onBtnDelRespond();
    void openView(const QModelIndex &index);
    void pressObjectResponse(quint8 type, quint64 channelID);
    void setselEmap(YdEmap *curemap, bool isdelete = false);
    void ChangeShowEmapByChID(quint64 chid);
    // An object the maps model deleted leaves the view that shows its map.
    void onEmapObjectChanged(YdEmap *map, YdEmapObject *object, YdEMapsModel::UPDATEOBJ type);

private:
    void buildForm();
    YdEMapsModel *maps() const;
    void toast(int textId) const;
    // Opens every collapsed ancestor of `index` in `view`.
    static void expandAncestors(QTreeView *view, const QModelIndex &index, int levels);

    // The form.
    QGridLayout *gridLayout = nullptr;
    YdBaseToolBox *m_prevView = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *m_btnCreate = nullptr;
    QPushButton *m_btnEdit = nullptr;
    QPushButton *m_btnDel = nullptr;
    QStackedWidget *m_stackedWidget = nullptr;

    YdEmapTreeModel *m_treeModel = nullptr;
    YdEmapTreeView *m_emapTree = nullptr;
    YdEmapTreeView *m_channelTree = nullptr;
    yd::onlinemaps::View *m_firstWebEmap = nullptr;
    yd::onlinemaps::View *m_secondWebEmap = nullptr;
    YdEditEmapWidget *m_editEmap = nullptr;
    ydCustomTreeWidget *m_channelWidget = nullptr;
    QPointer<ydTreeModel> m_channels;
};
