#pragma once
// Small widgets of the alarm pop-up window: the handling-comment pop-up, the
// list of an alarm's handling records and the picture widget of face and
// plate details.

#include <QByteArray>
#include <QString>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class QTextEdit;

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

private:
    void limitText();
    void submit();

    QLabel *m_label = nullptr;
    QTextEdit *m_edit = nullptr;
    QPushButton *m_button = nullptr;
};

// The handling records of one alarm, one row each (user, time, comment).
class YdProcessListWidget : public QWidget {
    Q_OBJECT
public:
    explicit YdProcessListWidget(QWidget *parent = nullptr);

    void appendRecord(const QString &user, const QString &comment, const QString &time);
    void insertRecordFirst(const QString &user, const QString &comment, const QString &time);
    void clearRecords();

    int count() const;
    // The comment of a row (empty for a row that does not exist).
    QString commentAt(int row) const;
    QString userAt(int row) const;
    QListWidget *list() const { return m_list; }

private:
    void insertAt(int row, const QString &user, const QString &comment, const QString &time);

    QListWidget *m_list = nullptr;
};

// Paints its picture file when it has a path, else its picture bytes, scaled
// to the whole widget.
class YdFacePicWidget : public QWidget {
    Q_OBJECT
public:
    explicit YdFacePicWidget(QWidget *parent = nullptr);

    void setPicData(const QByteArray &bytes);
    void setPicPath(const QString &path);
    const QByteArray &picData() const { return m_bytes; }
    QString picPath() const { return m_path; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QByteArray m_bytes;
    QString m_path;
};
