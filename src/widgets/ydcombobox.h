/*
 * Gives the combo boxes one common base, ydBaseComboBox, and varies what opens below or beside it.
 * CheckComboBox and YdComboBox override showPopup and hidePopup and each keep a list widget of
 * their own, while YdFileComboBox intercepts mouse presses and filtered events. Each
 * YdComboBoxItem carries a qint64 id that its signals pass on, and the box's slots take the same
 * type, so a row can be named by an id that does not shift when another row goes.
 */
#pragma once
// Combo boxes: the read-only text base, the ordinary drop-down, the path
// field that opens a file dialog, the record-type check list, and the
// drop-down whose rows carry a remove button.

#include <QComboBox>
#include <QFileDialog>
#include <QWidget>

class QLabel;
class QListWidget;
class RecordTypeListWidget;
class Widget_Playback_CheckBox;
class YdClientSvgPushBtn;

class ydBaseComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ydBaseComboBox(QWidget *parent = nullptr);
    void enableTextEditing();

private:
    QMetaObject::Connection m_homeConnection;
};

class YdXPComboBox : public ydBaseComboBox {
    Q_OBJECT
public:
    explicit YdXPComboBox(QWidget *parent = nullptr);
    YdXPComboBox(int, QWidget *parent);
};

class YdFileComboBox : public YdXPComboBox {
    Q_OBJECT
public:
    explicit YdFileComboBox(QWidget *parent = nullptr);

    void setDirectory(const QString &dir);
    void setDialogMode(int option);
    void setNameFilter(const QString &filter) { m_nameFilter = filter; }
    void setFileMode(int mode) { fileMode = mode; }
    void setDialogTitle(const QString &title) { m_dialogTitle = title; }
    QString dialogTitle() const { return m_dialogTitle; }
    QString nameFilter() const { return m_nameFilter; }
    QString directory() const { return m_directory; }

    int fileMode = 0;
    bool sameDriveOnly = false;

signals:
    // Hides QComboBox::currentTextChanged(const QString &): a connect through YdFileComboBox names
    // this signal without arguments, and the inherited one has to be named through QComboBox.
    void currentTextChanged();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void pickFile();

    int m_option = 0;
    bool m_optionSet = false;
    QString m_nameFilter;
    QString m_dialogTitle;
    QString m_directory = QStringLiteral(".");
};

class CheckComboBox : public ydBaseComboBox {
    Q_OBJECT
public:
    // The values 0 to 3 are used directly as indexes into m_rows, without a range check, so a new
    // row also needs a larger array.
    enum Row { AllRow, ARow, BRow, CRow };

    explicit CheckComboBox(QWidget *parent = nullptr);

    void setCheckedMask(int mask, bool alternativeLayout);
    int mask() const { return m_mask; }
    Widget_Playback_CheckBox *row(Row r) const { return m_rows[r]; }
    QString summaryText() const;

    void showPopup() override;
    void hidePopup() override;

    int cThreshold = 12;
    int bThreshold = 3;

signals:
    void chkChange(uint mask);

public slots:
    void recvChkAll(bool b);
    void recvChkOne(bool b);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void updateAllRow();

    Widget_Playback_CheckBox *m_rows[4] = {};
    RecordTypeListWidget *m_list = nullptr;
    // As an int, -1 has all bits set; converted to the uint that chkChange carries, it would read
    // 4294967295.
    int m_mask = -1;
    bool m_shownOnce = false;
};

class YdComboBoxItem : public QWidget {
    Q_OBJECT
public:
    YdComboBoxItem(const QString &text, qint64 id, QWidget *parent, bool removable);

    qint64 id() const { return m_id; }
    QString text() const;
    YdClientSvgPushBtn *removeButton() const { return m_remove; }

signals:
    void SignalRemoveItem(qint64 id);
    void SignalShowItem(qint64 id);

protected:
    void mousePressEvent(QMouseEvent *e) override;

private:
    qint64 m_id;
    QLabel *m_label = nullptr;
    YdClientSvgPushBtn *m_remove = nullptr;
};

class YdComboBox : public ydBaseComboBox {
    Q_OBJECT
public:
    explicit YdComboBox(QWidget *parent = nullptr);

    // QComboBox::addItem is not virtual, so this overload hides the inherited ones, and a call
    // through a QComboBox pointer does not reach it.
    void addItem(const QString &text, qint64 id, bool removable);
    QString itemTextById(qint64 id) const;
    void removeItemByText(const QString &text);
    void setCurrentItem(int index);
    YdComboBoxItem *itemAt(int row) const;
    int itemCount() const;

    void showPopup() override;
    void hidePopup() override;

signals:
    void removeItemReq(qint64 id);

public slots:
    void SlotShowItem(qint64 id);
    void SlotRemoveItem(qint64 id);

private:
    int rowOf(qint64 id) const;
    void removeRow(int row);

    QListWidget *m_list = nullptr;
};
