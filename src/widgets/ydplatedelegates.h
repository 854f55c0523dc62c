#pragma once
// Delegates of the plate and backup tables: the plate search rows' hideable
// check box, the plate list with its edit button and import status, and the
// record backup list with progress, delete and stop buttons and the file
// path that opens its folder.

#include "ydattendancedelegates.h"
#include "ydcheckdelegates.h"

#include <QIcon>
#include <QPoint>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>

class QPushButton;
class SSPushButton;

// Strict check box in role 383 (Qt::UserRole + 127).
class YdLicensePlateDelegate : public YdRoleCheckDelegate {
    Q_OBJECT
public:
    YdLicensePlateDelegate();

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};

class ydLPDelegate : public YdRowCheckDelegate {
    Q_OBJECT
public:
    enum { StatusRole = Qt::UserRole + 2 };
    ydLPDelegate(int mode, QObject *parent = nullptr);
    ~ydLPDelegate() override;

    static QRect buttonRect(const QRect &cell);
    static QString statusTip(int status);
    int editColumn() const { return m_mode == 0 ? 1 : 2; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void EditLPinfo(int row);

private:
    SSPushButton *m_edit = nullptr;
    QPushButton *m_status = nullptr;
    int m_pressState = -1;
    QPoint m_lastPos;
    int m_mode;
    QIcon m_pictures[4];
};

class ydPBBackUpRecordDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum { ProgressColumn = 5, ButtonColumn = 6, PathColumn = 7 };
    enum { ProgressRole = Qt::UserRole + 1024, RunningRole = Qt::UserRole + 1025, PathRole = Qt::UserRole + 1026 };
    explicit ydPBBackUpRecordDelegate(QObject *parent = nullptr);
    ~ydPBBackUpRecordDelegate() override;

    // Opens the folder of a file with the file selected; the desktop's file
    // manager unless a test installs another.
    using FolderOpener = std::function<void(const QString &path)>;
    static void setFolderOpener(FolderOpener opener);
    // The command line (after "dbus-send") that asks the desktop's file
    // manager to show the file.
    static QStringList showItemsArguments(const QString &path);

    static QRect buttonRect(const QRect &cell, bool running, int i);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void SendStopOrDeleteRecordSig(int index, bool bDelete);

private:
    SSPushButton *m_stop = nullptr;
    SSPushButton *m_delete = nullptr;
};

// Paints a progress bar with its percentage in a cell (used by the backup
// and upgrade tables).
void paintCellProgress(QPainter *painter, const QStyleOptionViewItem &option, int value);
