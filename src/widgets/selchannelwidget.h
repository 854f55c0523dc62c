#pragma once
// The pop-up channel picker of the picture dialogs: a check list of one
// device's channels under a select-all box. Pages exchange the checked
// channels as row numbers.

#include <QFrame>
#include <QList>
#include <functional>

class DeviceIteminfo;
class QCheckBox;
class QListWidget;
class QListWidgetItem;

class SelChannelWidget : public QFrame {
    Q_OBJECT
public:
    // Fills the list with one unchecked row per listed channel of the device
    // ("CH%1" when numbered, else the channel's name). The live view installs
    // its channel list's filler; without one, nothing is listed.
    using ChannelFiller = std::function<void(QListWidget *list, DeviceIteminfo *device, bool numbered)>;
    static void setChannelFiller(ChannelFiller filler);

    explicit SelChannelWidget(QWidget *parent = nullptr);

    void setDevice(DeviceIteminfo *device, bool numbered);
    void checkedChannels(QList<int> &out);
    void setChannelChecks(const QList<int> &rows);

    DeviceIteminfo *device() const { return m_device; }
    QCheckBox *selectAllBox() const { return m_chkAll; }
    QListWidget *list() const { return m_list; }

public slots:
    void checkChannel(QListWidgetItem *item);

signals:
    void channelCheck(QListWidgetItem *item);

private:
    void onSelectAllClicked(bool checked);

    DeviceIteminfo *m_device = nullptr;
    QCheckBox *m_chkAll = nullptr;
    QListWidget *m_list = nullptr;
};
