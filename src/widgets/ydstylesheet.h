#pragma once
// Theme-dependent style sheets of dialog title bars and calendar day buttons.

#include <QObject>
#include <QString>

class QWidget;

class YdStyleSheet : public QObject {
    Q_OBJECT
public:
    explicit YdStyleSheet(QObject *parent = nullptr);

    // "SetStyle" on a Dialog_TitleBar sets the background of its kind; any
    // other key or widget is left alone.
    void setStyle(const QString &key, QWidget *widget);
    // "select_true" styles a calendar button by type 0..3; other types clear
    // its style sheet; other keys do nothing.
    void setButtonStyle(const QString &key, QWidget *widget, int type);

    // The title-bar style sheet of a kind for the current theme (empty for
    // kinds without one).
    static QString titleBarStyle(int kind);

    // The application-wide instance.
    static YdStyleSheet *instance();
};
