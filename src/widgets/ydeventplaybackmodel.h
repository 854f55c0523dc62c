#pragma once
// The list of recordings an event search found, twenty to a page: the model
// over copies of the page's records with row checks and the states of three
// buttons per row, the header with a select-all box, and the delegate that
// paints the play, backup and lock buttons.

#include "ydcheckallheaderview.h"
#include "ydcheckdelegates.h"
#include "ydtagdelegate.h"

#include <QAbstractTableModel>
#include <QPoint>
#include <QStyledItemDelegate>
#include <QVariantMap>

class QCheckBox;
class SSPushButton;

// One recording found by the event playback search. The page fills it; the
// list copies it member-wise.
struct EventPlaybackRecord {
    QString name;
    quint32 byteCount = 0; // a recording of 2 GiB or more is no negative size
    qint32 diskEventId = 0;
    qint32 recordId = 0;
    QString dateText;  // "dd/MM/yyyy"
    QString startText; // "hh:mm:ss"
    QString endText;   // "hh:mm:ss"
    qint32 channelIndex = 0;
    bool locked = false;
    quint8 playState = 255; // 255 normal, 0 hovered, 1 pressed
    quint8 backupState = 255;
    quint8 lockState = 255;
    QString key; // empty when the record has none
    // Further fields of the page, carried along unchanged.
    QVariantMap pageData;
};

class YdEventPlayBackModel : public QAbstractTableModel, public YdTagButtonStates {
    Q_OBJECT
public:
    enum { CheckColumn = 0, PlayColumn = 8, BackupColumn = 9, LockColumn = 10, CheckRole = Qt::UserRole + 1024 };
    explicit YdEventPlayBackModel(QObject *parent = nullptr);
    ~YdEventPlayBackModel() override;

    void setRecords(const QList<EventPlaybackRecord> &records, int page);
    EventPlaybackRecord record(int row) const;
    QList<EventPlaybackRecord> checkedRecords() const;
    void checkedKeyedRecords(QStringList &keys, QList<EventPlaybackRecord> &records) const;
    void setLockState(int recordId, int diskEventId, bool locked);
    void setLockStateByKey(const QString &key, bool locked);

    void setButtonState(const QModelIndex &index, int state) override;
    void setActiveButtonState(const QModelIndex &index, int state);
    void clearButtonStates() override;
    void switchButtonState(const QModelIndex &index, int state) override { setActiveButtonState(index, state); }
    int normalButtonState() const override { return 255; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

public slots:
    void changeSubCheckBox(Qt::CheckState state);

signals:
    void changeCheckBox(Qt::CheckState state);

private:
    quint8 *buttonOf(int row, int column) const;

    QStringList m_headers;
    QList<EventPlaybackRecord *> m_rows;
    QList<int> m_checked;
    int m_page = 1;
};

class YdEventPlayBackHeaderView : public YdCheckAllHeaderView {
    Q_OBJECT
public:
    YdEventPlayBackHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr)
        : YdCheckAllHeaderView(orientation, parent, true)
    {
    }
};

class YdEventPlayBackDelegate : public YdModelButtonDelegate {
    Q_OBJECT
public:
    explicit YdEventPlayBackDelegate(QObject *parent = nullptr);
    ~YdEventPlayBackDelegate() override;

protected:
    SSPushButton *buttonFor(const QModelIndex &index) const override;

private:
    SSPushButton *m_lock = nullptr;
    SSPushButton *m_play = nullptr;
    SSPushButton *m_backup = nullptr;
};
