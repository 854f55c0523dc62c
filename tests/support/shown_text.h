#pragma once
// What the operator sees of outside text (device, channel and group names,
// alarm texts): the text a label or a tool tip shows, read the way Qt reads
// it, and a page painted within a bounded time. Names with markup in them
// (`<b>x</b>`, `<img src="/dev/zero">`) must show as the literal text.
// Header only.

#include <QElapsedTimer>
#include <QLabel>
#include <QString>
#include <QTextDocument>
#include <QWidget>

#include <gtest/gtest.h>

namespace yd::test {

// Names a device may give, each of which shows differently when read as
// markup: a bold "x", and a picture read from a file without end.
inline QStringList markupNames()
{
    return {QStringLiteral("<b>x</b>"), QStringLiteral("<img src=\"/dev/zero\">")};
}

// The text a tool tip of `tip` shows: Qt reads a tip as rich text when it
// looks like markup. A picture in it stays a placeholder character (the
// document is not laid out, so nothing is loaded).
inline QString shownToolTipText(const QString &tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument doc;
    doc.setHtml(tip);
    return doc.toPlainText();
}

// Every label of `page` whose text holds `name` shows it as plain text; at
// least one such label is there.
inline ::testing::AssertionResult labelsShowLiterally(QWidget *page, const QString &name)
{
    int seen = 0;
    for (QLabel *l : page->findChildren<QLabel *>()) {
        if (!l->text().contains(name))
            continue;
        ++seen;
        const bool plain = l->textFormat() == Qt::PlainText ||
                           (l->textFormat() == Qt::AutoText && !Qt::mightBeRichText(l->text()));
        if (!plain)
            return ::testing::AssertionFailure()
                   << "label " << l->objectName().toStdString() << " reads \"" << l->text().toStdString()
                   << "\" as markup";
    }
    if (seen == 0)
        return ::testing::AssertionFailure() << "no label shows \"" << name.toStdString() << "\"";
    return ::testing::AssertionSuccess();
}

// Milliseconds `page` takes to paint itself whole.
inline qint64 paintMs(QWidget *page)
{
    QElapsedTimer t;
    t.start();
    page->grab();
    return t.elapsed();
}

} // namespace yd::test
