#pragma once
// The view editor: a view's name, dwell time, layout and the channel and
// stream of each window. Tour pages use it in tour mode to add or change a
// task; the view tree uses it in tree mode (no dwell time), where a save is
// reported through sigInform. Saving writes the caller's view; Cancel (or
// closing the frame) changes nothing. The streams chosen here belong to the
// view: the channels' own stream choice, which the live wall opens with, is
// never touched.

#include "widget_dialogbase.h"
#include "ydtreemodelproxy.h"
#include "ydview.h"

#include <QMap>
#include <QPointer>
#include <QTreeView>

#include <functional>
#include <memory>

class QDrag;
class QLabel;
class QToolButton;
class ydBaseLineEdit;
class ydChannelData;
class ydGroupData;
class ydItemData;
class YdPreviewModelDelege;
class ydPopMenuWidget;
class ydTreeItem;
class YdClientSvgPushBtn;
class YdVideoScreenLayoutMenu;
class YdViewScreen;

// The editor's channel tree: the shared group/device/channel tree through a
// filter proxy of its own, so that devices added, removed or changing state
// anywhere in the program show here at once. Groups and channels are
// dragged into the grid (a drag names the item by kind and id); a group's
// menu switches all its channels to the main or the sub stream.
class CruiseTaskTree : public QTreeView {
    Q_OBJECT
public:
    explicit CruiseTaskTree(QWidget *parent = nullptr);

    // The proxy over the shared tree (also the view's model).
    void setProxy(ydTreeModelProxy *proxy);
    ydTreeModelProxy *proxy() const { return m_proxy; }
    // The shared tree's item of a view row, and the view row of an item
    // (invalid when filtered out).
    ydItemData *itemAt(const QModelIndex &viewIndex) const;
    QModelIndex indexOf(const ydItemData *item) const;
    QModelIndex indexOfGroup(quint64 groupId) const;
    QModelIndex indexOfChannel(quint64 channelId) const;

    // Enables the two entries for the group row `viewIndex`; null when the
    // row offers no menu (a channel, an offline device).
    ydPopMenuWidget *prepareStreamMenu(const QModelIndex &viewIndex);
    QAction *mainAllAction() const { return m_mainAll; }
    QAction *subAllAction() const { return m_subAll; }
    // A channel's stream as the editor has it (the grid's choice).
    std::function<int(const ydChannelData *)> streamOf;

    // Runs the row drags (the drag loop by default; tests hand the drag on
    // themselves, the offscreen platform has no drag loop).
    using DragRunner = std::function<Qt::DropAction(QDrag *)>;
    static void setDragRunner(DragRunner runner);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void dragRow(const QModelIndex &viewIndex);

    QPointer<ydTreeModelProxy> m_proxy;
    QPoint m_pressPos;
    ydPopMenuWidget *m_streamMenu = nullptr;
    QAction *m_mainAll = nullptr;
    QAction *m_subAll = nullptr;
};

class AddCruiseTaskDialog : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit AddCruiseTaskDialog(YdView *view, QWidget *parent = nullptr);
    ~AddCruiseTaskDialog() override;

    void setExistingNames(const QStringList &names) { m_existingNames = names; }
    void setTreeMode();
    bool tourMode() const { return m_tourMode; }
    bool isModified() const;
    int layoutIndex() const { return m_layoutIndex; }

    YdViewScreen *screen() const { return m_screen; }
    CruiseTaskTree *tree() const { return m_tree; }
    ydBaseLineEdit *nameEdit() const { return m_editName; }
    ydBaseLineEdit *timeEdit() const { return m_editTime; }
    QToolButton *saveButton() const { return m_btnSave; }
    QToolButton *cancelButton() const { return m_btnCancel; }
    YdVideoScreenLayoutMenu *layoutMenu() const { return m_layoutMenu; }

    // Window counts of layouts 0 to 15.
    static const QList<int> &windowCounts();

signals:
    void sigInform(ydTreeItem *item, int type);

public slots:
    void showLayoutMenu();
    void switchScreenLayout(int index);
    void fitLayoutToChannels(int count);
    void OnSaveBtnClick();
    void OnCancelBtnClick();
    void mainStreamAll();
    void subStreamAll();

private:
    void Init();
    void InitParam();
    void setGroupStream(int type);

    YdView *m_view;
    bool m_tourMode = true;
    int m_layoutIndex = 0;
    QStringList m_existingNames;

    CruiseTaskTree *m_tree = nullptr;
    ydTreeModelProxy *m_treeProxy = nullptr;
    // The tree's row delegate, the live page's without row buttons; kept by
    // the dialog, not by the view.
    std::unique_ptr<YdPreviewModelDelege> m_treeDelegate;
    YdViewScreen *m_screen = nullptr;
    QLabel *m_labName = nullptr;
    QLabel *m_labTime = nullptr;
    ydBaseLineEdit *m_editName = nullptr;
    ydBaseLineEdit *m_editTime = nullptr;
    YdClientSvgPushBtn *m_btnLayout = nullptr;
    QToolButton *m_btnSave = nullptr;
    QToolButton *m_btnCancel = nullptr;
    YdVideoScreenLayoutMenu *m_layoutMenu = nullptr;
};
