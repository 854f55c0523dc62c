#include "ipaddress.h"

#include "widgets_env.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegExpValidator>
#include <QVBoxLayout>

namespace {
// One octet while typing: 0 to 255; "256" cannot be typed.
const char kOctetPattern[] = "(2[0-5]{2}|2[0-4][0-9]|1?[0-9]{1,2})";
} // namespace

IPAddress::IPAddress(QWidget *parent) : QWidget(parent)
{
    m_validator = new QRegExpValidator(QRegExp(QString::fromLatin1(kOctetPattern)), this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frameIP"));
    outer->addWidget(frame);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    static const char *const names[4] = {"txtIP1", "m_txtIP2", "m_txtIP3", "txtIP4"};
    for (int i = 0; i < 4; ++i) {
        auto *edit = new QLineEdit(frame);
        edit->setObjectName(QLatin1String(names[i]));
        edit->setMaximumWidth(50);
        edit->setAlignment(Qt::AlignCenter);
        edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        edit->setValidator(m_validator);
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, &IPAddress::onTextChanged);
        m_edits[i] = edit;
        row->addWidget(edit);
        if (i < 3) {
            m_dots[i] = new QLabel(QStringLiteral("."), frame);
            m_dots[i]->setAlignment(Qt::AlignCenter);
            row->addWidget(m_dots[i]);
        }
    }
    const bool grey = WidgetsEnv::instance().theme().greyTheme;
    QString sheet = grey ? QStringLiteral("QFrame#frameIP{border:1px solid #b3b3b3;border-radius:3px;}"
                                          "QLabel{min-width:15px;background-color:#282828;}"
                                          "QLineEdit{background-color:#282828;border:none;}")
                         : QStringLiteral("QFrame#frameIP{border:1px solid #a6b5b8;border-radius:3px;}"
                                          "QLabel{min-width:15px;background-color:#ffffff;}"
                                          "QLineEdit{background-color:#ffffff;border:none;}");
    sheet += QStringLiteral("QLineEdit#txtIP1{border-top-left-radius:3px;border-bottom-left-radius:3px;}"
                            "QLineEdit#txtIP4{border-top-right-radius:3px;border-bottom-right-radius:3px;}");
    frame->setStyleSheet(sheet);
}

void IPAddress::setIP(const QString &ip)
{
    const QStringList parts = ip.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return;
    for (int i = 0; i < 4; ++i)
        m_edits[i]->setText(parts[i]);
    m_ip = ip;
}

void IPAddress::onTextChanged(const QString &)
{
    m_ip = QStringLiteral("%1.%2.%3.%4")
               .arg(m_edits[0]->text(), m_edits[1]->text(), m_edits[2]->text(), m_edits[3]->text());
    emit iptextChange(m_ip);
}

bool IPAddress::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        for (int i = 0; i < 3; ++i) {
            if (watched != m_edits[i])
                continue;
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->text() == QLatin1String("."))
                m_edits[i + 1]->setFocus();
        }
    }
    // Never consumed: the field still sees the key, and its validator refuses ".".
    return QWidget::eventFilter(watched, event);
}
