/*
 * Rates a password from 0 to 3 and lights that many of three bars, all in the colour of the level.
 * The rating is a static function without state of its own, so it can be used without a widget;
 * the slot keeps its result in m_level and restyles the bars from it.
 */
#include "widget_cipherstrength.h"

#include <QHBoxLayout>
#include <QRegularExpression>

const char *const Widget_CipherStrength::kWeak =
    "QWidget#Widget_Password_Level{ background-color:rgb(228,51,51);  border-radius: 10px;}";
const char *const Widget_CipherStrength::kMedium =
    "QWidget#Widget_Password_Level{ background-color:rgb(255,210,55);  border-radius: 10px;}";
const char *const Widget_CipherStrength::kStrong =
    "QWidget#Widget_Password_Level{ background-color:rgb(80,198,100);  border-radius: 10px;}";
const char *const Widget_CipherStrength::kOff =
    "QWidget#Widget_Password_Level{ background-color:rgb(231,233,234);  border-radius: 10px;}";

Widget_CipherStrength::Widget_CipherStrength(QWidget *parent) : QWidget(parent)
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(4);
    for (QWidget *&b : m_bars) {
        b = new QWidget(this);
        // The style strings select by this object name; under another name their colours would not
        // apply.
        b->setObjectName(tr("Widget_Password_Level"));
        b->setMinimumWidth(40);
        b->setFixedHeight(10);
        b->setAttribute(Qt::WA_StyledBackground);
        b->setStyleSheet(QLatin1String(kOff));
        lay->addWidget(b);
    }
}

int Widget_CipherStrength::passwordLevel(const QString &password)
{
    if (password.isEmpty())
        return 0;
    if (password.size() < 8)
        return 1;
    static const QRegularExpression classes[] = {
        QRegularExpression(QStringLiteral("[A-Z]+")), QRegularExpression(QStringLiteral("([a-z]+)")),
        QRegularExpression(QStringLiteral("((\\d+))")), QRegularExpression(QStringLiteral("([^A-Za-z0-9]+)"))};
    int n = 0;
    for (const QRegularExpression &re : classes)
        if (re.match(password).hasMatch())
            ++n;
    // Of eight characters, "abcdefgh" has one class and gives 1, "abcdefg1" gives 2 and "Abcdefg1"
    // gives 3. "Ab1!" has four classes but is under eight characters, so it gave 1 earlier.
    return n <= 1 ? 1 : n == 2 ? 2 : 3;
}

void Widget_CipherStrength::onPasswordEditTextChange(const QString &password)
{
    m_level = passwordLevel(password);
    // Level 0 also picks kStrong here, but then no bar index is below the level and all three stay
    // off.
    const char *on = m_level == 1 ? kWeak : m_level == 2 ? kMedium : kStrong;
    for (int i = 0; i < 3; ++i)
        m_bars[i]->setStyleSheet(QLatin1String(i < m_level ? on : kOff));
}
