/*
 * Fills, colours and times a small toast whose text is either plain or a link to a saved file. A
 * caller picks the time and title bar with setTimeout, then sets title and result style, and
 * setMessage puts in the text and starts the countdown. Colours come from tables of customer flags
 * searched from the top, where the first flag set decides. A click on the link hands the stored
 * path to the folder opener, and the countdown or the title bar's close request hides the toast.
 * Nothing here shows the toast; that is left to the caller.
 */
#include "widget_popup.h"

#include "language_text.h"
#include "services_env.h"
#include "skin_paths.h"

#include <QApplication>
#include <QFontMetrics>
#include <QProcess>
#include <QUrl>
#include <QVBoxLayout>

namespace {

struct Look {
    QString label;
    QString title;
};

// Suffixes are listed in lower case because accepts() lowers the text before it compares. A kind
// without a list gets the empty one, so its files are refused.
const QStringList &suffixesOf(int kind)
{
    static const QStringList pictures{"jpg", "png", "bmp", "tiff", "jpeg"};
    static const QStringList videos{"rf", "mp4", "avi", "lf"};
    static const QStringList documents{"txt", "xml", "xlsx", "xls", "db", "bin", "json", "csv", "pdf"};
    static const QStringList none;
    switch (kind) {
    case ToastPictureSaved:
    case ToastPictureAsDocument:
        return pictures;
    case ToastVideoSaved:
        return videos;
    case ToastDocumentSaved:
        return documents;
    default:
        return none;
    }
}

// Flag 91 has no row of its own in the colour tables; the loops call this for the row of 68, so
// both flags share its colours.
bool flag68or91() { return yd::services::customerFlag(68) || yd::services::customerFlag(91); }

// Holds the one opener shared by all toasts. The default starts a separate process and does not
// wait for it, so the toast stays responsive.
std::function<void(const QString &)> &folderOpener()
{
    static std::function<void(const QString &)> f = [](const QString &path) {
        // The desktop's file manager, with the file selected.
        QProcess::startDetached("dbus-send",
                                {"--session", "--dest=org.freedesktop.FileManager1", "--type=method_call",
                                 "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
                                 "array:string:" + QUrl::fromLocalFile(path).toString(), "string:"});
    };
    return f;
}

} // namespace

Widget_Popup::Widget_Popup(int timeoutMs, int styleType)
    : QDialog(nullptr), m_timeout(timeoutMs)
{
    setObjectName("tooltip");
    setFixedSize(220, 165);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setWindowFlags(Qt::ToolTip);
    // The timer is a member as well as a child; its own destructor takes it off the child list
    // before QObject deletes the children, so it is not freed twice.
    m_timer.setParent(this);
    m_timer.setInterval(m_timeout);
    connect(&m_timer, &QTimer::timeout, this, &Widget_Popup::closeResponse);

    m_label = new QLabel(this);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setCursor(Qt::PointingHandCursor);
    m_label->setStyleSheet(defaultTextStyle());
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                     | Qt::LinksAccessibleByKeyboard);
    connect(m_label, &QLabel::linkActivated, this, &Widget_Popup::openFolder);
    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignCenter);

    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(2);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_titleBar = new Dialog_TitleBar(styleType, this);
    connect(m_titleBar, &Dialog_TitleBar::closeRequest, this, &Widget_Popup::closeResponse);
    m_layout->addWidget(m_titleBar);
    m_layout->addWidget(m_icon);
    m_layout->addWidget(m_label);
}

void Widget_Popup::setTimeout(int timeoutMs, int styleType)
{
    // Stopped first so that a countdown from the earlier message cannot hide the toast while it is
    // being changed.
    m_timer.stop();
    m_timeout = timeoutMs;
    // The bar is rebuilt only when its style differs. A new one does not receive the earlier title
    // or colours, so setTitle and setResultStyle belong after this call.
    if (m_titleBar && m_titleBar->kind() != styleType) {
        delete m_titleBar;
        m_titleBar = nullptr;
    }
    if (!m_titleBar) {
        m_titleBar = new Dialog_TitleBar(styleType, this);
        // Index 0 puts the new bar back above the icon and the text; addWidget would place it at
        // the bottom.
        m_layout->insertWidget(0, m_titleBar);
        connect(m_titleBar, &Dialog_TitleBar::closeRequest, this, &Widget_Popup::closeResponse);
    }
    m_timer.setInterval(m_timeout);
    // A time of 0 or less starts no countdown, and the toast then stays until it is closed.
    if (m_timeout > 0)
        m_timer.start();
}

void Widget_Popup::setTitle(const QString &title)
{
    if (m_titleBar)
        m_titleBar->setTitle(title);
}

void Widget_Popup::setResultStyle(bool success)
{
    using yd::services::customerFlag;
    if (!success) {
        m_icon->setPixmap(QPixmap(imagePath("common/CustomDialog/failed")));
        m_label->setStyleSheet(failureTextStyle());
        if (m_titleBar) {
            m_titleBar->setStyleSheet("background-color:#E43333;");
            m_titleBar->hideIcon();
        }
        return;
    }
    m_icon->setPixmap(QPixmap(imagePath("common/CustomDialog/success")));
    // First flag set wins; an empty label entry leaves the label as it is.
    static const struct {
        int flag;
        const char *label;
        const char *title;
    } chain[] = {
        {68, "color: #00b450;", "background-color:#00b450;"},
        {1, nullptr, "background-color:#16272f;color: #f5f7f8;"},
        {83, "color: black;", "background-color:#1b2026;"},
        {6, "color: rgb(51, 51, 51);", "background: rgb(51,51,51);"},
        {80, "color: #dddddd;", "background-color:#454545;"},
        {102, "color: rgb(242, 110, 44);", "background: rgb(242,110,44);"},
        {105, "color: rgb(174,36,36);", "background: rgb(174,36,36);"},
        {19, "color: rgb(255,255,255);", "background: rgb(73,73,73);"},
        {107, "color: rgb(211,161,102);", "background: rgb(211,161,102);"},
        {110, "color: rgb(240,90,36);", "background: rgb(240,90,36);"},
        {111, "color: rgb(147,41,0);", "background: rgb(147,41,0);"},
        {61, "color: rgb(35,163,164);", "background: #202e3c;color: #f5f7f8;"},
        {66, "color: rgb(0,0,0);", "background: rgb(0,0,0);"},
        {127, "color:rgb(119, 20, 189);", "background-color:#590099;"},
        {130, "color:rgb(243, 108, 33);", "background-color:#f36c21;"},
    };
    const QString fallback = defaultTextStyle();
    const char *label = nullptr;
    const char *title = "background-color:#004598;";
    bool chosen = false;
    for (const auto &c : chain) {
        // With flags 1 and 6 both set, the row of flag 1 is reached first: the title bar turns
        // #16272f and the row of 6 is not looked at.
        const bool set = c.flag == 68 ? flag68or91() : customerFlag(c.flag);
        if (set) {
            label = c.label;
            title = c.title;
            chosen = true;
            break;
        }
    }
    // A null label has two meanings, and "chosen" tells them apart: the row of flag 1 keeps the
    // label's present style, while no matching row sets the default one.
    if (label)
        m_label->setStyleSheet(label);
    else if (!chosen)
        m_label->setStyleSheet(fallback);
    if (m_titleBar)
        m_titleBar->setStyleSheet(title);
}

// Changes only the label, and leaves it as it is when no flag matches. The row order differs from
// setResultStyle: with 1 and 83 both set, 83 wins here and 1 wins there.
void Widget_Popup::applyPlainTextColour()
{
    using yd::services::customerFlag;
    static const struct {
        int flag;
        const char *style;
    } chain[] = {
        {68, "color: rgb(0, 180, 80);"}, {83, "color: rgb(27, 32, 38);"}, {1, "color: rgb(22, 39, 47);"},
        {6, "color: rgb(51, 51, 51);"},  {102, "color:rgb(242,110,44);"}, {80, "color:rgb(221,221,221);"},
        {19, "color:rgb(255,255,255);"},
    };
    for (const auto &c : chain) {
        if (c.flag == 68 ? flag68or91() : customerFlag(c.flag)) {
            m_label->setStyleSheet(c.style);
            return;
        }
    }
}

QString Widget_Popup::failureTextStyle()
{
    // A red light enough to read on the skin's dark toast (the darker red
    // stood out from it by 3.6:1).
    return QStringLiteral("color:#ff6b6b;");
}

QString Widget_Popup::defaultTextStyle()
{
    // The toast's text in the program's link colour (the skin's, which
    // reads on its dark panels), as its links.
    return QStringLiteral("color:%1;").arg(QGuiApplication::palette().color(QPalette::Link).name());
}

QString Widget_Popup::linkColour(int kind)
{
    using yd::services::customerFlag;
    static const struct {
        int flag;
        const char *colour;
    } chain[] = {
        {68, "rgb(0, 180, 80)"}, {83, "rgb(27, 32, 38)"},  {90, "rgb(74, 74, 74)"},   {6, "rgb(51, 51, 51)"},
        {48, "rgb(255, 109, 0)"}, {1, "rgb(22, 39, 47)"},  {102, "rgb(242,110,44)"}, {105, "rgb(174,36,36)"},
        {19, "rgb(255,255,255)"}, {111, "rgb(147,41,0)"},  {61, "rgb(35,163,164)"},  {80, "rgb(221,221,221)"},
        {127, "rgb(119, 20, 189)"}, {130, "rgb(243, 108, 33)"},
    };
    for (const auto &c : chain) {
        // Pictures listed as documents skip flag 127 and, just below, do not count flag 91 as 68.
        // With 91 alone set, a video link is rgb(0, 180, 80), while such a picture gets the
        // palette's link colour.
        if (kind == ToastPictureAsDocument && c.flag == 127)
            continue;
        bool set;
        if (c.flag == 68)
            set = kind == ToastPictureAsDocument ? customerFlag(68) : flag68or91();
        else
            set = customerFlag(c.flag);
        if (set)
            return c.colour;
    }
    // The program's link colour (the skin's, which reads on its panels).
    return QGuiApplication::palette().color(QPalette::Link).name();
}

bool Widget_Popup::accepts(const QString &text, int kind)
{
    if (kind == ToastPlain)
        return true;
    const int dot = text.lastIndexOf('.');
    // "/rec/cam1.MP4" gives "mp4", which passes as a video but not as a picture. Text without a
    // dot is compared whole, and text ending in a dot gives an empty suffix, which is refused.
    const QString suffix = (dot < 0 ? text : text.mid(dot + 1)).toLower();
    return suffixesOf(kind).contains(suffix);
}

// Returns false for an unknown kind or an unfitting suffix. By then the new kind and text are
// stored and the label is cleared and hidden, but no countdown has been started.
bool Widget_Popup::setMessage(const QString &text, int kind)
{
    m_kind = kind;
    m_text = text;
    m_label->clear();
    m_label->hide();
    if (kind == ToastPlain) {
        // Texts come from devices and files as well: never read as markup.
        m_label->setTextFormat(Qt::PlainText);
        m_label->setText(text);
        // The range test relies on the file kinds lying together in the enum, from
        // ToastPictureSaved to ToastPictureAsDocument. A kind added between them also needs a list
        // in suffixesOf.
        m_label->show();
    } else if (kind >= ToastPictureSaved && kind <= ToastPictureAsDocument) {
        if (!accepts(text, kind))
            return false;
        // Only the visible text is cut to 160 pixels; the link target and m_text keep the full
        // path. Escaping follows the cut, since cutting escaped text could split an entity.
        const QString elided = QFontMetrics(QApplication::font()).elidedText(text, Qt::ElideRight, 160);
        // The link is the only markup; the path is text inside it.
        m_label->setTextFormat(Qt::RichText);
        m_label->setText(QStringLiteral("<a style=\"color:%1;\" href = \"").arg(linkColour(kind))
                         + text.toHtmlEscaped() + QStringLiteral("\">") + elided.toHtmlEscaped()
                         + QStringLiteral("</a>"));
        m_label->show();
    } else {
        return false;
    }
    if (m_timeout > 0)
        m_timer.start(m_timeout);
    return true;
}

// Hides the toast without deleting it, so the same object can take another message. Stopping the
// timer keeps it from firing again.
void Widget_Popup::closeResponse()
{
    m_timer.stop();
    hide();
}

void Widget_Popup::openFolder(const QString &)
{
    // Uses the stored path, not the link passed in. An empty opener set through setFolderOpener
    // makes the click do nothing.
    if (folderOpener())
        folderOpener()(m_text);
}

void Widget_Popup::setFolderOpener(std::function<void(const QString &)> opener)
{
    folderOpener() = std::move(opener);
}

void Widget_Popup::enterEvent(QEvent *e)
{
    // The countdown rests while the pointer is over the toast, so the link does not vanish before
    // it can be clicked.
    m_timer.stop();
    QDialog::enterEvent(e);
}

void Widget_Popup::leaveEvent(QEvent *e)
{
    // The full time starts again: a 5000 ms toast entered after 4900 ms stays another 5000 ms once
    // the pointer leaves.
    if (m_timeout > 0)
        m_timer.start(m_timeout);
    QDialog::leaveEvent(e);
}
