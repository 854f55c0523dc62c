#pragma once
// An IPv4 address editor: four octet fields separated by dots. "." or Return
// in a field moves on to the next one; each field accepts 0 to 255 only.

#include <QString>
#include <QWidget>

class QLineEdit;
class QLabel;
class QRegExpValidator;

class IPAddress : public QWidget {
    Q_OBJECT
public:
    explicit IPAddress(QWidget *parent = nullptr);

    // Sets the four fields from a text of exactly four dot-separated parts;
    // any other text is ignored.
    void setIP(const QString &ip);
    // The four fields joined as "a.b.c.d" (empty fields give empty parts), or
    // the last text given to setIP.
    QString ip() const { return m_ip; }
    QLineEdit *octet(int i) const { return m_edits[i]; }

signals:
    void iptextChange(QString ip);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onTextChanged(const QString &text);

private:
    QLabel *m_dots[3] = {};
    QLineEdit *m_edits[4] = {};
    QRegExpValidator *m_validator = nullptr;
    QString m_ip;
};
