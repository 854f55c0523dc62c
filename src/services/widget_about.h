#pragma once
// Content of the About box: logo, program name, version and, for one customer
// profile, the support e-mail address. Shown in a dialog frame by
// runAboutDialog.
#include "widget_dialogbase.h"

class QLabel;
class LogoPicture;

class Widget_About : public Widget_DialogBase {
    Q_OBJECT
public:
    // `programPath` is the running executable; `version` the settings record's
    // productVersion; `supportEmail` the profile's address (flag 6).
    Widget_About(const QString &programPath, const QString &version, const QString &supportEmail,
                 QWidget *parent = nullptr);

    QLabel *m_LabName, *m_LabVersion, *m_LabEmail, *m_NameLab, *m_VersionLab, *m_EmailLab, *label, *label_2;
    LogoPicture *m_LabIcon = nullptr;
    QWidget *m_svgLogo = nullptr;
    // The logo bytes handed to the picture widget, and the path they came from.
    QByteArray logoBytes() const { return m_logo; }
    QString logoPath() const { return m_logoPath; }

private:
    QByteArray m_logo;
    QString m_logoPath;
};

// The About command: builds the box, runs it modally in a dialog frame titled
// with UI text 322 and destroys both before returning the frame's result
// (-1 when closed).
int runAboutDialog(QWidget *parent, const QString &programPath, const QString &version,
                   const QString &supportEmail);
