/*
 * Builds the About box in one constructor: first the widgets and nested layouts, then the fixed
 * texts, then the parts that depend on customer flags. The flags choose between an SVG and a
 * bitmap logo, the styling of the program name and whether the e-mail row is seen. runAboutDialog
 * puts the finished box into a modal frame.
 */
#include "widget_about.h"

#include "language_text.h"
#include "logopicture.h"
#include "services_env.h"
#include "skin_paths.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QSvgWidget>
#include <QVBoxLayout>

Widget_About::Widget_About(const QString &programPath, const QString &version, const QString &supportEmail,
                           QWidget *parent)
    : Widget_DialogBase(parent)
{
    using yd::services::customerFlag;
    resize(327, 142);
    setObjectName("Mydialogwidget");
    auto *grid2 = new QGridLayout(this);
    grid2->setObjectName("gridLayout_2");
    auto *hl = new QHBoxLayout;
    hl->setObjectName("horizontalLayout");
    m_LabIcon = new LogoPicture(this);
    m_LabIcon->setObjectName("m_LabIcon");
    m_LabIcon->setMinimumSize(0, 0);
    auto *spacerAfterIcon = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto *grid = new QGridLayout;
    grid->setObjectName("gridLayout");
    grid->setHorizontalSpacing(9);
    auto mk = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(name);
        return l;
    };
    m_NameLab = mk("m_NameLab");
    m_LabName = mk("m_LabName");
    m_VersionLab = mk("m_VersionLab");
    m_LabVersion = mk("m_LabVersion");
    m_EmailLab = mk("m_EmailLab");
    m_LabEmail = mk("m_LabEmail");
    grid->addWidget(m_NameLab, 0, 0);
    grid->addWidget(m_LabName, 0, 1);
    grid->addWidget(m_VersionLab, 1, 0);
    grid->addWidget(m_LabVersion, 1, 1);
    grid->addWidget(m_EmailLab, 2, 0);
    grid->addWidget(m_LabEmail, 2, 1);
    hl->addWidget(m_LabIcon);
    hl->addItem(spacerAfterIcon);
    hl->addLayout(grid);
    auto *vl = new QVBoxLayout;
    vl->setObjectName("verticalLayout");
    label_2 = mk("label_2");
    label = mk("label");
    vl->addWidget(label_2);
    vl->addItem(new QSpacerItem(17, 13, QSizePolicy::Minimum, QSizePolicy::Fixed));
    vl->addWidget(label);
    // The expanding spacers on all four sides keep the logo and the data grid in the middle; the
    // two closing lines span all three columns below them.
    grid2->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 1);
    grid2->addItem(new QSpacerItem(69, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    grid2->addLayout(hl, 1, 1);
    grid2->addItem(new QSpacerItem(69, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
    grid2->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 1);
    grid2->addLayout(vl, 3, 0, 1, 3);
    grid2->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), 4, 1);

    m_NameLab->setText(languageText(717));
    m_VersionLab->setText(languageText(832));
    m_EmailLab->setText(languageText(833));
    label_2->setText(languageText(2759));
    label->setText(languageText(2760));

    // A path ending in demo.exe gives "demo"; a name without that ending is kept whole.
    QString name = QFileInfo(programPath).fileName();
    if (name.endsWith(".exe"))
        name.chop(4);
    m_LabVersion->setText(":  " + version + "(x64)");
    // This branch builds markup, so the name is escaped first; an ampersand in it could otherwise
    // be read as the start of an entity.
    if (customerFlag(118))
        m_LabName->setText(":  <span style='font-family:arial;'><em>" + name.toHtmlEscaped() + "</em>&trade;</span>");
    else
        m_LabName->setText(":  " + name);

    // On this path no bitmap is loaded, so logoBytes() and logoPath() stay empty.
    if (customerFlag(99)) {
        auto *svg = new QSvgWidget(skinFilePath("app.svg"), this);
        svg->setFixedSize(82, 48);
        m_svgLogo = svg;
        hl->insertWidget(0, svg);
        // Removed from the layout and hidden, the picture widget leaves no gap, but it is still a
        // child of the box, so m_LabIcon stays valid.
        hl->removeWidget(m_LabIcon);
        m_LabIcon->hide();
    } else {
        m_logoPath = skinFilePath("app.png");
        m_LabIcon->setFixedSize(48, 48);
        if (customerFlag(15)) {
            // removeItem gives ownership of the spacer back, so it has to be deleted here, and
            // only after the layout has let go of it.
            hl->removeItem(spacerAfterIcon);
            delete spacerAfterIcon;
            m_LabIcon->setFixedSize(240, 60);
            m_logoPath = imagePath("login/Logo");
            label_2->setAlignment(Qt::AlignCenter);
            label->setAlignment(Qt::AlignCenter);
        }
        const QImage img(m_logoPath);
        QBuffer buf(&m_logo);
        buf.open(QIODevice::WriteOnly);
        // The format is taken from the last three characters of the path, so app.png is encoded as
        // PNG. If the image did not load, nothing is written and the logo bytes stay empty.
        img.save(&buf, m_logoPath.right(3).toUpper().toLatin1().constData());
        m_LabIcon->setPictureBytes(m_logo);
    }
    // A build without an address given has no row to show.
    const bool email = customerFlag(6) && !supportEmail.isEmpty();
    m_LabEmail->setText(email ? ":  " + supportEmail : QString());
    m_EmailLab->setVisible(email);
    m_LabEmail->setVisible(email);
}

int runAboutDialog(QWidget *parent, const QString &programPath, const QString &version,
                   const QString &supportEmail)
{
    // The box is created without a parent and left to the frame, which ends with this function, so
    // no pointer to either may be kept.
    Dialog_Base frame(new Widget_About(programPath, version, supportEmail), languageText(322), parent, 0);
    frame.activateWindow();
    frame.raise();
    return frame.exec();
}
