#pragma once
// What the statistics tabs share around their form and their channel tree:
// the controls each tab's layout places, the tree of the channels the tab
// may ask (a filtered proxy over the shared device tree) with its name
// filter, and the bar colour of the colour scheme.

#include "statisticslook.h"

#include <QColor>
#include <QModelIndex>
#include <QString>

#include <utility>

class QAbstractItemDelegate;
class QAction;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QObject;
class QPushButton;
class QWidget;
class QwtPlot;
class YdDateTimeEdit;
class YdTreeView;
class YdXPComboBox;
class ydBaseLineEdit;
class ydChannelData;
class ydTreeModel;
class ydTreeModelProxy;

namespace statistics {

// ---- the controls of a form ----

// The channel name filter above a tab's tree.
ydBaseLineEdit *makeFilterEdit(QWidget *parent, const char *name);
YdTreeView *makeTreeView(QWidget *parent, const char *name);
QLabel *makeLabel(QWidget *parent, const char *name);
// A combo 35 high and at most 180 wide; `fixedWidth` makes it exactly 180.
YdXPComboBox *makeCombo(QWidget *parent, const char *name, bool fixedWidth);
// A button of the "tablebtn" look.
QPushButton *makeTableButton(QWidget *parent, int minHeight);
// A chart plot; `framed` gives it the raised panel frame.
QwtPlot *makePlot(QWidget *parent, const char *name, bool framed = true);
// A date-only picker on today, 35 high and at most `maxWidth` wide.
YdDateTimeEdit *makeDayEdit(QWidget *parent, const char *name, int maxWidth);
// The report types of the cross-counting and heat-map tabs: daily, weekly,
// monthly and annual, as 0 ... 3.
void addReportTypes(YdXPComboBox *combo);
// The periods of the face and human and vehicle tabs: the day, this week,
// month, quarter and year, as 0 ... 4.
void addPeriods(YdXPComboBox *combo);
// Moves `popup` to the right of `button`, its bottom on the button's bottom.
void placeBeside(QWidget *popup, const QWidget *button);
// A row of `label` and `control` added to `column`.
void addLabelledRow(QBoxLayout *column, QLabel *label, QWidget *control);
// A row of a new label and a new combo (as makeCombo) added to `column`.
std::pair<QLabel *, YdXPComboBox *> addComboRow(QBoxLayout *column, QWidget *parent, const char *labelName,
                                                const char *comboName, bool fixedWidth);
// The filter edit and under it the channel tree, added to `column`.
std::pair<ydBaseLineEdit *, YdTreeView *> addChannelPane(QBoxLayout *column, QWidget *parent,
                                                         const char *filterName, const char *treeName);

// ---- the channel tree ----

// The proxy over `tree` (none: an empty tree) that shows the channels of
// `filterMode`, kept up to date as devices connect and disconnect, shown in
// `view` with `delegate`; `channelDrag` lets channels be dragged out.
ydTreeModelProxy *setupChannelTree(YdTreeView *view, ydTreeModel *tree, int filterMode,
                                   QAbstractItemDelegate *delegate, bool channelDrag, QObject *owner);
// The magnifier action at the end of the filter edit.
QAction *addFilterAction(QLineEdit *edit, QObject *owner);
// Shows the channels whose names hold the filter text and unfolds the groups
// that hold them; `depth` 0 unfolds the group alone, 1 its subgroups too.
void filterChannelTree(YdTreeView *view, ydTreeModelProxy *proxy, ydTreeModel *tree, const QString &text,
                       int depth);
// A double click folds or unfolds a group; channels and invalid items stay.
void toggleGroup(YdTreeView *view, ydTreeModelProxy *proxy, const QModelIndex &index);
// The channels of a removed device leave the tree: `channel`, a member of
// `context`, is forgotten before it is freed.
void forgetChannelOfRemovedDevice(ydTreeModel *tree, QObject *context, ydChannelData *&channel);

// ---- charts ----

// The bars of the one-series charts of the heat-map, face and human and
// vehicle tabs, by colour scheme.
QColor schemeBarColour(const StatisticsLook &look);

} // namespace statistics
