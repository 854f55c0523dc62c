#pragma once
// The dialog content in which the cameras a speaker serves are picked from
// the channel tree: picks in the left tree take effect in the right tree
// (the picked cameras) only with ">>"; the confirm button ends the dialog
// with 0 and the caller reads selectedChannels.

#include "widget_dialogbase.h"

#include <QMap>
#include <QPersistentModelIndex>

class QPushButton;
class QTreeView;
class ydChannelData;
class ydTreeModelProxy;

class associatedDevAdd : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit associatedDevAdd(const QList<ydChannelData *> &channels, QWidget *parent = nullptr);

    QList<ydChannelData *> selectedChannels() const;
    QTreeView *sourceTree() const { return m_source; }
    QTreeView *pickedTree() const { return m_picked; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *confirmButton() const { return m_confirm; }

private slots:
    void exportChannels();
    void OnTriggeredModify();

private:
    QTreeView *m_source = nullptr;
    QTreeView *m_picked = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_confirm = nullptr;
    ydTreeModelProxy *m_sourceProxy = nullptr;
    ydTreeModelProxy *m_pickedProxy = nullptr;
    QList<ydChannelData *> m_channels;
    // Picks of the left tree not yet applied: tree-model index -> state.
    QMap<QPersistentModelIndex, int> m_pending;
};
