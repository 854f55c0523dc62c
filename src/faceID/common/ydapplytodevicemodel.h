#pragma once
// The devices a face operation can be applied to at once: one row per
// logged-in face-capable device with a check box, its name, whether its AI
// hub is there and logged in, and the result text the dialogs write after
// they ran the operation on it. One model serves every face dialog, so the
// chosen devices and the results stay until the next reload.

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QPushButton>
#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>

class DeviceIteminfo;

struct YdApplyToDeviceEntry {
    QString name;
    QString result;
    bool online = false;
    DeviceIteminfo *device = nullptr; // not owned
};

class YdApplyToDeviceModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Column 0: whether the row's device is chosen; column 2: online.
    static constexpr int kChosenRole = 1280;
    static constexpr int kOnlineRole = 1281;
    enum Column { CheckColumn = 0, NameColumn = 1, OnlineColumn = 2, ResultColumn = 3 };

    explicit YdApplyToDeviceModel(QObject *parent = nullptr);
    ~YdApplyToDeviceModel() override;

    // Where the candidates come from: every configured device, in ascending
    // id order (the program's device list unless a test gives its own).
    static std::function<QList<DeviceIteminfo *>()> &deviceSource();
    // The program's device list in ascending id order (the default source,
    // which the other face device tables use as well).
    static QList<DeviceIteminfo *> programDevices();

    void reloadDevices();
    void clearSelection();
    // The chosen rows' entries themselves, in row order: the dialogs write
    // their result texts into them.
    QList<YdApplyToDeviceEntry *> getSelectedList() const;
    QList<qint64> chosenIds() const { return m_chosen; }
    const QList<YdApplyToDeviceEntry *> &entries() const { return m_rows; }

    // The row of this device (by its id: two devices may share a name) is
    // chosen on every reload; none for a null device.
    void setCurrentDevice(const DeviceIteminfo *device);
    qint64 currentDeviceId() const { return m_currentDevId; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // 0 no device chosen, 1 some, 2 all.
    void checkStateToHeaderView(int state);

public slots:
    void headerViewStateToTable(int state);

private:
    int checkState() const;
    bool isChosen(const YdApplyToDeviceEntry *e) const;

    QList<YdApplyToDeviceEntry *> m_rows;
    QStringList m_headers;
    QList<qint64> m_chosen;
    static constexpr qint64 kNoDevice = -1;
    qint64 m_currentDevId = kNoDevice;
};

class YdApplyToDeviceDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kIconSize = 25;
    static constexpr int kCheckIconSize = 14;

    explicit YdApplyToDeviceDelegate(QObject *parent = nullptr);
    ~YdApplyToDeviceDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // Where the row number stands beside the check box of a cell.
    static QRect numberRect(const QRect &checkBox);
    // The icon square of the online cell.
    static QRect iconRect(const QRect &cell);

private:
    QIcon m_offlineIcon;
    QIcon m_onlineIcon;
    std::unique_ptr<QPushButton> m_iconButton; // only the style source of the icon cell
    int m_iconWidth = kIconSize;
    int m_iconHeight = kIconSize;
};
