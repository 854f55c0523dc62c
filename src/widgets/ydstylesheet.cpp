#include "ydstylesheet.h"

#include "dialog_base.h"
#include "widgets_env.h"

#include <QWidget>

namespace {

struct ButtonPalette {
    const char *background;
    const char *text;
    const char *accent;
    const char *border;
};

ButtonPalette buttonPalette(const ThemeFlags &t)
{
    if (t.darkTheme)
        return {"rgb(83,83,83)", "rgb(221,221,221)", "rgb(221,221,221)", "rgb(77,77,77)"};
    if (t.accentTheme)
        return {"rgb(255,255,255)", "rgb(0,0,0)", "rgb(243, 108, 33)", "rgb(244, 236, 231)"};
    return {"rgb(255,255,255)", "rgb(0,0,0)", "rgb(51,110,211)", "rgb(231,239,244)"};
}

} // namespace

YdStyleSheet::YdStyleSheet(QObject *parent)
    : QObject(parent)
{
}

YdStyleSheet *YdStyleSheet::instance()
{
    static YdStyleSheet sheet;
    return &sheet;
}

QString YdStyleSheet::titleBarStyle(int kind)
{
    const ThemeFlags t = wTheme();
    const bool alarm = kind == 1 || kind == 3;
    if (kind < 0 || kind > 3)
        return {};
    QString bg;
    if (t.darkTheme)
        bg = QStringLiteral("rgb(69,69,69)");
    else if (alarm)
        bg = QStringLiteral("rgb(228, 51, 51)");
    else if (t.accentTheme)
        bg = QStringLiteral("rgb(243, 108, 33)");
    else
        bg = QStringLiteral("rgb(15,76,178)");
    if (kind == 1)
        return QStringLiteral("background: %1;font-size:20px;color: white;").arg(bg);
    return QStringLiteral("background: %1;color: white;").arg(bg);
}

void YdStyleSheet::setStyle(const QString &key, QWidget *widget)
{
    if (key != QLatin1String("SetStyle"))
        return;
    auto *bar = qobject_cast<Dialog_TitleBar *>(widget);
    if (!bar)
        return;
    const QString style = titleBarStyle(bar->kind());
    if (!style.isEmpty())
        bar->setStyleSheet(style);
}

void YdStyleSheet::setButtonStyle(const QString &key, QWidget *widget, int type)
{
    if (key != QLatin1String("select_true") || !widget)
        return;
    const ButtonPalette p = buttonPalette(wTheme());
    QString style;
    switch (type) {
    case 0:
    case 1:
        style = QStringLiteral("QPushButton{background-color: %1;border: 1px solid %2;border-radius:0px; color:%3;}"
                               "QPushButton:hover{border-color: rgb(255,85,0);}"
                               "QPushButton:pressed{margin: 0px;border-color: rgb(255,85,0);}")
                    .arg(QLatin1String(p.background), QLatin1String(p.border), QLatin1String(p.text));
        break;
    case 2:
        style = QStringLiteral("QPushButton{border: 0px;color:black;border-radius:0px;background-color: %1;}"
                               "QPushButton:pressed{margin: 0px;}")
                    .arg(QLatin1String(p.accent));
        break;
    case 3:
        style = QStringLiteral("QPushButton{background-color: %1;border: 1px solid %2;border-radius:0px; color:rgb(129,120,137);}"
                               "QPushButton:hover{border-color: rgb(255,85,0);}"
                               "QPushButton:pressed{margin: 0px;border-color: rgb(255,85,0);}")
                    .arg(QLatin1String(p.background), QLatin1String(p.border));
        break;
    default:
        break;
    }
    widget->setStyleSheet(style);
}
