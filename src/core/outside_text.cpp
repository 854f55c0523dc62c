#include "outside_text.h"

#include <QLabel>
#include <QTextDocument>

namespace {
constexpr ushort kFirstPrintable = 0x20;
constexpr ushort kDelete = 0x7f;
const char kFileNameRefused[] = "/\\:*?\"<>|";
} // namespace

bool isNameControlCharacter(QChar c)
{
    return c.unicode() < kFirstPrintable || c.unicode() == kDelete;
}

QString withoutControlCharacters(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!isNameControlCharacter(c))
            out += c;
    return out;
}

bool isFileNameUnsafe(QChar c)
{
    if (isNameControlCharacter(c))
        return true;
    for (const char *p = kFileNameRefused; *p; ++p)
        if (c == QLatin1Char(*p))
            return true;
    return false;
}

QString fileNameField(const QString &name, QChar replacement)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (!isFileNameUnsafe(c))
            out += c;
        else if (!replacement.isNull())
            out += replacement;
    }
    return out;
}

QString boundedUtf8(const QString &text, int maxBytes)
{
    QString out;
    int bytes = 0;
    for (int i = 0; i < text.size(); ++i) {
        const int width = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString piece = text.mid(i, width);
        const int add = piece.toUtf8().size();
        if (bytes + add > maxBytes)
            break;
        out += piece;
        bytes += add;
        i += width - 1;
    }
    return out;
}

QString plainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

void setPlainLabelText(QLabel *label, const QString &text)
{
    if (!label)
        return;
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
}
