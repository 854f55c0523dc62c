#pragma once
// Content of the About box: logo, program name, version and, for one customer
// profile, the support e-mail address.
#include <QWidget>

class QLabel;
class QHBoxLayout;
class QSpacerItem;

class Widget_About : public QWidget {
    Q_OBJECT
public:
    // `programPath` is the running executable; `version` the settings record's
    // productVersion; `supportEmail` the profile's address (flag 6).
    Widget_About(const QString &programPath, const QString &version, const QString &supportEmail,
                 QWidget *parent = nullptr);

    QLabel *m_LabName, *m_LabVersion, *m_LabEmail, *m_NameLab, *m_VersionLab, *m_EmailLab, *label, *label_2;
    QLabel *m_LabIcon = nullptr;
    QWidget *m_svgLogo = nullptr;
    // The logo bytes handed to the picture widget, and the path they came from.
    QByteArray logoBytes() const { return m_logo; }
    QString logoPath() const { return m_logoPath; }

private:
    QByteArray m_logo;
    QString m_logoPath;
};
