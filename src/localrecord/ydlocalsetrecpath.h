#pragma once
// The page that chooses where local recordings go before local recording is
// used the first time: the overwrite period and the record disk table. The
// main window shows it in a dialog while no disk is current and opens the
// local record page when it ends with a save.

#include "widget_dialogbase.h"

#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QPushButton;
class QTableView;
class YdEquipmentHeadView;
class YdXPComboBox;
class ydLocalRecDiskModel;
class ydlocaldiskdelegate;

class ydLocalSetRecPath : public Widget_DialogBase {
    Q_OBJECT
public:
    // Null: the program's disk model.
    explicit ydLocalSetRecPath(QWidget *parent = nullptr, ydLocalRecDiskModel *disks = nullptr);
    // Closed without a save that took: the rows go back to what they were.
    ~ydLocalSetRecPath() override;

    // The folder chooser (directories only) starting at a folder; empty
    // when cancelled. Tests install their own.
    using FolderChooser = std::function<QString(QWidget *, const QString &start)>;
    static void setFolderChooser(FolderChooser chooser);

    YdXPComboBox *overwriteChoice() const { return m_overwrite; }
    QTableView *diskTable() const { return m_table; }
    QPushButton *saveButton() const { return m_save; }
    ydlocaldiskdelegate *diskDelegate() const { return m_delegate; }

public slots:
    void ModifyVideoPath(int Row);
    void SaveDiskChange();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ydLocalRecDiskModel *m_disks;
    YdXPComboBox *m_overwrite = nullptr;
    QPushButton *m_save = nullptr;
    QTableView *m_table = nullptr;
    YdEquipmentHeadView *m_header = nullptr;
    ydlocaldiskdelegate *m_delegate = nullptr;
    // The rows' folders and ticks as the page found them; the settings
    // page shows and saves the same rows.
    QList<QPair<QString, int>> m_shownRows;
    bool m_saved = false;
};

// The overwrite periods offered (text number, value of the setting).
struct LocalRecordOverwriteItem {
    int text;
    int data;
};
QList<LocalRecordOverwriteItem> localRecordOverwriteItems();
