#pragma once
// Small widgets of the alarm pop-up window: the handling-comment pop-up and
// the list of an alarm's handling records; the picture widget of face and
// plate details is a shared widget.

#include <QByteArray>
#include <QImage>
#include <QListWidget>
#include <QString>
#include <QWidget>

#include "ydfacepicwidget.h"

class QLabel;
class QListWidgetItem;
class QPushButton;
class QTextEdit;
struct AlarmProcessRecord;

// A 270 x 150 pop-up that takes one handling comment of at most 100
// characters.
class YdAlarmProcess : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxChars = 100;

    explicit YdAlarmProcess(QWidget *parent = nullptr);

    QTextEdit *textEdit() const { return m_edit; }
    QPushButton *submitButton() const { return m_button; }
    QLabel *captionLabel() const { return m_label; }

signals:
    void submitComments(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    // The pop-up is made once and reused: a close only hides it.
    void closeEvent(QCloseEvent *event) override;

private:
    void limitText();
    void submit();

    QLabel *m_label = nullptr;
    QTextEdit *m_edit = nullptr;
    QPushButton *m_button = nullptr;
};

// One handling record as a list entry: user and time above the comment,
// which wraps; the entry's height follows the list's width.
class YdProcessListItem : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 6;

    YdProcessListItem(const AlarmProcessRecord &record, QListWidgetItem *item, QListWidget *list = nullptr);

    QLabel *userLabel() const { return m_user; }
    QLabel *timeLabel() const { return m_time; }
    QTextEdit *commentView() const { return m_comment; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_user = nullptr;
    QLabel *m_time = nullptr;
    QTextEdit *m_comment = nullptr;
    QListWidgetItem *m_item = nullptr;
};

// The handling records of one alarm, one entry each, newest first.
class YdProcessListWidget : public QListWidget {
    Q_OBJECT
public:
    explicit YdProcessListWidget(QWidget *parent = nullptr);

    void appendProcess(const AlarmProcessRecord &record);
    void prependProcess(const AlarmProcessRecord &record);
    void clearProcesses();

    void appendRecord(const QString &user, const QString &comment, const QString &time);
    void insertRecordFirst(const QString &user, const QString &comment, const QString &time);
    void clearRecords() { clearProcesses(); }

    // The comment of a row (empty for a row that does not exist).
    QString commentAt(int row) const;
    QString userAt(int row) const;
    QListWidget *list() { return this; }
    YdProcessListItem *entryAt(int row) const;

private:
    void insertAt(int row, const AlarmProcessRecord &record);
};

