#pragma once
// The hot-key tab of the configuration page: one row per main-window action
// and the key bound to it (F1 to F12, Ctrl+A to Ctrl+Z), edited with the
// key-capture editor. Bindings are stored under "hotkey/" as indexes into
// the 38 key names, and only when the configuration page saves.

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>
#include <QWidget>

struct SettingEntry;
class QTableView;
class HotkeyItemDelegate;

class HotkeyItemModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit HotkeyItemModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Rebuilds the rows from the stored bindings or from the defaults.
    void loadKeys(bool defaults);
    // The settings of the rows, in row order (four in device-login mode).
    QVector<const SettingEntry *> rowEntries() const;
    const QVector<int> &keyIndexes() const { return m_keys; }

public slots:
    void ModifyHotRes(int row, int keyIndex);

private:
    QStringList m_headers;
    QVector<int> m_keys;
    QStringList m_labels;
};

class widget_config_hotkey : public QWidget {
    Q_OBJECT
public:
    explicit widget_config_hotkey(QWidget *parent = nullptr);

    // Stores the bindings; false (and a toast naming the keys) when two
    // actions share a key, then nothing is written.
    bool saveSettings();
    void restoreDefaults();

    HotkeyItemModel *model() const { return m_model; }
    QTableView *view() const { return m_view; }

private:
    HotkeyItemModel *m_model;
    HotkeyItemDelegate *m_delegate;
    QTableView *m_view;
};
