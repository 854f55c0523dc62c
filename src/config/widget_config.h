#pragma once
// The main window's configuration page: the general, file settings, hot-key
// and (when the e-mail feature is on) e-mail tabs, with one Default and one
// Save for all of them. Only Save writes: every setting of the general and
// file tabs, the hot keys and the mailbox, and the autostart entry; a
// language change asks for a restart.

#include <QFrame>

class QLabel;
class QPushButton;
class QTabWidget;
class Widget_Config_Email;
class Widget_Config_File;
class Widget_Config_General;
class widget_config_hotkey;

class Widget_Config : public QFrame {
    Q_OBJECT
public:
    explicit Widget_Config(QWidget *parent = nullptr);

    void setCurrentTab();

    Widget_Config_General *generalPage() const { return m_general; }
    Widget_Config_File *filePage() const { return m_file; }
    widget_config_hotkey *hotkeyPage() const { return m_hotkey; }
    Widget_Config_Email *emailPage() const { return m_email; }
    QTabWidget *tabWidget() const { return m_tabs; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *defaultButton() const { return m_default; }

    // The autostart entry of the desktop ("<program name>.desktop" in the
    // autostart folder): written with the program's current path, or removed.
    static QString autostartEntryPath();
    static bool writeAutostartEntry(bool on);

public slots:
    void SaveSet();
    void DefaultSet();

signals:
    void rebootZEZSig();

private:
    QTabWidget *m_tabs;
    QPushButton *m_default, *m_save;
    QLabel *m_caption, *m_caption2;
    Widget_Config_General *m_general;
    Widget_Config_File *m_file;
    widget_config_hotkey *m_hotkey;
    Widget_Config_Email *m_email = nullptr;
};
