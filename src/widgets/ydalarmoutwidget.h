#pragma once
// Content of the small modal selection dialog in which pages pick some of a
// device's alarm outputs or channels: a select-all box over a grid of check
// boxes, with OK (result 0) and Cancel (result -1). It lives here, beside the
// dialog frame, because pages of several folders embed it (voice prompts,
// the AI boards and the face and plate dialogs).

#include "widget_dialogbase.h"

#include <QList>
#include <QMap>
#include <QStringList>

class Model_Settings;
class QCheckBox;
class QGridLayout;
class QPushButton;
class QScrollArea;

class ydAlarmOutWidget : public Widget_DialogBase {
    Q_OBJECT
public:
    // The customer look of the OK and Cancel buttons. The widget takes it
    // from the customer look flags of the settings record (at most one is set,
    // at start-up); setButtonTheme puts another in its place, Default giving
    // the record's back.
    enum class ButtonTheme { Default, RedOrange, Green, Gray, Gold, DarkRed, Purple, Orange, Teal };
    static void setButtonTheme(ButtonTheme theme);
    static QString buttonStyle(ButtonTheme theme);
    static ButtonTheme themeOf(const Model_Settings &record);

    // Keyed form: entries laid out in ascending key order.
    ydAlarmOutWidget(QMap<int, QString> entries, QStringList checkedNames, bool whiteText, QWidget *parent = nullptr);
    // List form: entries laid out in list order, duplicates included.
    ydAlarmOutWidget(QStringList entries, QStringList checkedNames, bool whiteText, QWidget *parent = nullptr);
    ~ydAlarmOutWidget() override;

    QStringList getCheckedNames() const;
    QList<quint8> getAlarmOutBits() const;
    void getAlarmOutMasks(qint32 *w0, qint32 *w1, qint32 *w2, qint32 *w3) const;

    QCheckBox *checkAllBox() const { return m_checkAll; }
    const QList<QCheckBox *> &boxes() const { return m_boxes; }
    QPushButton *okButton() const { return m_btnOk; }
    QPushButton *cancelButton() const { return m_btnCancel; }
    QGridLayout *grid() const { return m_grid; }
    QScrollArea *scrollArea() const { return m_scroll; }

signals:
    void changePos();

protected:
    void showEvent(QShowEvent *e) override;

private:
    struct Entry {
        int key;
        QString name;
    };
    void build(const QList<Entry> &entries, bool keyed, const QStringList &checkedNames, bool whiteText);
    void onBoxStateChanged(int state);
    void onCheckAllStateChanged(int state);

    int m_checkedCount = 0;
    QList<QCheckBox *> m_boxes;
    QMap<int, QCheckBox *> m_boxByKey;
    QCheckBox *m_checkAll = nullptr;
    QPushButton *m_btnOk = nullptr;
    QPushButton *m_btnCancel = nullptr;
    QGridLayout *m_grid = nullptr;
    QScrollArea *m_scroll = nullptr;
};
