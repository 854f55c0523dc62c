#include "skin_paths.h"

#include "skin_icons.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPalette>

// The pictures live in this static library; register them before the first
// path is handed out so that loading a path always finds its picture.
static void registerSkinResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(skin);
        registerSkinIcons();
        return true;
    }();
    (void)done;
}

const QString skinName = QStringLiteral("darkgreen");

namespace {
// Safe to use from other static initialisers, unlike the global above.
QString skin() { return QStringLiteral("darkgreen"); }
} // namespace

QString skinResourcePath(const QString &name, int kind, bool withExtension)
{
    registerSkinResources();
    QString prefix;
    QString extension;
    switch (kind) {
    case SkinPng: prefix = ":/png/res/" + skin() + "/png/"; extension = ".png"; break;
    case SkinIcon: prefix = ":/icon/res/" + skin() + "/icon/"; extension = ".icon"; break;
    case SkinQss: prefix = ":/qss/res/" + skin() + "/"; extension = ".qss"; break;
    case SkinGif: prefix = ":/png/res/" + skin() + "/png/"; extension = ".gif"; break;
    case SkinBmp: prefix = ":/png/res/" + skin() + "/png/"; extension = ".bmp"; break;
    case SkinSvg: prefix = ":/png/res/" + skin() + "/png/"; extension = ".svg"; break;
    default: return QString();
    }
    return withExtension ? prefix + name + extension : prefix + name;
}

QString imagePath(const QString &name, bool withExtension, const QString &)
{
    return skinResourcePath(name, SkinPng, withExtension);
}

QString svgImagePath(const QString &name, bool withExtension)
{
    return skinResourcePath(name, SkinSvg, withExtension);
}

QString bmpImagePath(const QString &name, bool withExtension)
{
    return skinResourcePath(name, SkinBmp, withExtension);
}

QString gifImagePath(const QString &name, bool withExtension)
{
    return skinResourcePath(name, SkinGif, withExtension);
}

QString skinFilePath(const QString &name)
{
    const QString local = QCoreApplication::applicationDirPath() + "/skin/" + name;
    if (QFileInfo(local).isFile())
        return local;
    return skinResourcePath(name, SkinPng, false);
}

QIcon skinIcon(const QString &name)
{
    return QIcon(skinFilePath(name));
}

QColor skinLinkColour() { return QColor(0x7a, 0xb8, 0xff); }

void applySkin(QApplication &app)
{
    QFile qss(skinResourcePath(QStringLiteral("Trelmark_gray1"), SkinQss, true));
    qss.open(QIODevice::ReadOnly);   // unreadable: an empty style sheet
    // The links: Qt's blue is lost on the dark panels.
    QPalette palette = app.palette();
    palette.setColor(QPalette::Link, skinLinkColour());
    palette.setColor(QPalette::LinkVisited, skinLinkColour());
    app.setPalette(palette);
    app.setStyleSheet(QString::fromUtf8(qss.readAll()));
}
