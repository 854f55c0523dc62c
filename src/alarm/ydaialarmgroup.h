#pragma once
// Which face groups and which licence-plate groups of an AI recorder take
// part in AI alarms: two lists of the groups the device reported, each with
// an "All" row, ticked as the current selection says. Saving hands the new
// selection to the device record (whose maps the live AI alarms are
// filtered by) and ends with 1; nothing is sent to the device itself.
//
// Group ids are 64-bit: they are kept whole in the rows' data, and the "All"
// row is marked apart from every id, so that no group is ever taken for it.

#include "widget_dialogbase.h"

#include <QJsonObject>
#include <QMap>

class DeviceIteminfo;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class ydAIAlarmGroup : public Widget_DialogBase {
    Q_OBJECT
public:
    using Groups = QMap<qint64, QJsonObject>;
    using Selection = QMap<qint64, bool>;
    // Data roles of a row: the group id, and the mark of the "All" row.
    enum Role { GroupIdRole = Qt::UserRole + 1, AllRowRole = Qt::UserRole + 2 };
    // Build option: the check boxes' pictures are PNG rather than SVG.
    static void setPngCheckBoxImages(bool on);

    explicit ydAIAlarmGroup(QWidget *parent = nullptr);
    ~ydAIAlarmGroup() override;

    void setDevice(DeviceIteminfo *device) { m_device = device; }
    DeviceIteminfo *device() const { return m_device; }
    // The device's current selection, before setGroups.
    void setSelection(const Selection &face, const Selection &plate);
    void setGroups(const Groups &face, const Groups &plate);

    // The selection saved last (valid after a save).
    const Selection &faceSelection() const { return m_face; }
    const Selection &plateSelection() const { return m_plate; }

    QListWidget *faceList() const { return m_faceList; }
    QListWidget *plateList() const { return m_plateList; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    static bool isAllRow(const QListWidgetItem *item);
    static qint64 groupId(const QListWidgetItem *item);

signals:
    // The device's selection after a save (the page stores it and derives
    // the linkage records' AI group texts from it).
    void selectionSaved(DeviceIteminfo *device, const QMap<qint64, bool> &face, const QMap<qint64, bool> &plate);

public slots:
    void onSaveData();
    void onCancelClicked();
    void FacecheckboxStateChanged(QListWidgetItem *item);
    void LPcheckboxStateChanged(QListWidgetItem *item);

private:
    void fill(QListWidget *list, const Groups &groups, const Selection &selection);
    void rowClicked(QListWidget *list, QListWidgetItem *item);
    static Selection selectionOf(const QListWidget *list);
    static void addAllRow(QListWidget *list);

    DeviceIteminfo *m_device = nullptr;
    QLabel *m_faceCaption = nullptr;
    QListWidget *m_faceList = nullptr;
    QLabel *m_plateCaption = nullptr;
    QListWidget *m_plateList = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
    Selection m_face, m_plate;
};
