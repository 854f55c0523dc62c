#pragma once
// Three coloured bars showing how strong the password being typed is.

#include <QWidget>

class Widget_CipherStrength : public QWidget {
    Q_OBJECT
public:
    explicit Widget_CipherStrength(QWidget *parent = nullptr);

    // 0 empty, 1 weak, 2 medium, 3 strong.
    static int passwordLevel(const QString &password);
    int level() const { return m_level; }
    QWidget *bar(int i) const { return m_bars[i]; }

    static const char *const kWeak, *const kMedium, *const kStrong, *const kOff;

public slots:
    void onPasswordEditTextChange(const QString &password);

private:
    QWidget *m_bars[3];
    int m_level = 0;
};
