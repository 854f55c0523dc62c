#include "dialog_base.h"

#include "widget_dialogbase.h"
#include "widgets_env.h"
#include "ydclientsvgpushbtn.h"
#include "ydstylesheet.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kTitleBarHeight = 30;
constexpr Qt::WindowFlags kFrameFlags = Qt::Dialog | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint;
} // namespace

// ---- title bar ----

Dialog_TitleBar::Dialog_TitleBar(int kind, QWidget *parent)
    : QFrame(parent)
    , m_kind(kind)
{
    setObjectName(QStringLiteral("dialog_titlebar"));
    m_icon = new QLabel(this);
    if (kind == 0)
        m_icon->setPixmap(QPixmap(wImage(QStringLiteral("common/CustomDialog/info"))));
    else if (kind == 1)
        m_icon->setPixmap(QPixmap(wImage(QStringLiteral("common/CustomDialog/urgentAlarm"))));

    // Kinds without a picture show no empty place for one.
    m_icon->setVisible(kind == 0 || kind == 1);

    m_title = new QLabel(this);
    m_title->setMinimumWidth(250);
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // Shown with a title: a toast's bar has none.
    m_title->hide();

    m_maxBtn = new YdClientSvgPushBtn(this);
    m_maxBtn->setFixedSize(24, 24);
    m_maxBtn->setImage(wImage(QStringLiteral("home/Header/max")), QString(), 4, 2);
    m_maxBtn->hide();

    m_closeBtn = new QToolButton(this);
    m_closeBtn->setObjectName(QStringLiteral("toolbutton"));
    m_closeBtn->setIcon(QIcon(wImage(QStringLiteral("common/CustomDialog/dialog-closebutton"))));
    m_closeBtn->setToolTip(wText(42));
    connect(m_closeBtn, &QToolButton::clicked, this, &Dialog_TitleBar::closeRequest);

    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 5, 0);
    lay->setSizeConstraint(QLayout::SetMinimumSize);
    lay->addWidget(m_icon);
    lay->addStretch();
    lay->addWidget(m_maxBtn);
    lay->addSpacing(1);
    lay->addWidget(m_closeBtn);

    setFixedHeight(kTitleBarHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    YdStyleSheet::instance()->setStyle(QStringLiteral("SetStyle"), this);
}

void Dialog_TitleBar::setTitle(const QString &text)
{
    m_title->setText(text);
    m_title->setVisible(!text.isEmpty());
    m_title->adjustSize();
    centreTitle();
}

void Dialog_TitleBar::setIcon(const QString &name)
{
    m_icon->setPixmap(QPixmap(wImage(name)));
    m_icon->show();
}

void Dialog_TitleBar::hideIcon()
{
    m_icon->hide();
}

void Dialog_TitleBar::setMaxButtonVisible(bool visible)
{
    m_maxBtn->setVisible(visible);
}

void Dialog_TitleBar::setCloseStatus(bool enabled)
{
    m_closeBtn->setEnabled(enabled);
}

void Dialog_TitleBar::onBtnMaxMinClicked()
{
    if (m_maximized) {
        m_maximized = false;
        m_maxBtn->setImage(wImage(QStringLiteral("home/Header/max")), QString(), 4, 2);
        emit maxOrRestoredRequest(false);
    } else {
        m_maximized = true;
        m_maxBtn->setImage(wImage(QStringLiteral("home/Header/restore")), QString(), 4, 2);
        emit maxOrRestoredRequest(true);
    }
}

void Dialog_TitleBar::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        m_lastPos = e->globalPos();
        m_dragging = true;
    }
    e->ignore();
}

void Dialog_TitleBar::mouseMoveEvent(QMouseEvent *e)
{
    if (m_dragging) {
        const QPoint delta = e->globalPos() - m_lastPos;
        emit moveWindowRequest(delta);
        m_lastPos = e->globalPos();
    }
    e->ignore();
}

void Dialog_TitleBar::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        m_dragging = false;
    e->ignore();
}

void Dialog_TitleBar::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    centreTitle();
}

void Dialog_TitleBar::centreTitle()
{
    m_title->move((width() - m_title->width()) / 2, (height() - m_title->height()) / 2);
}

// ---- frame ----

// The frame's flags are given as it is made: set after its children exist,
// they would make Qt walk the whole tree again to re-polish it.
Dialog_Base::Dialog_Base(QWidget *content, const QString &title, QWidget *parent, int titleBarKind)
    : QDialog(parent, kFrameFlags)
    , m_content(content)
{
    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setObjectName(QStringLiteral("m_pMainLayout"));
    m_mainLayout->setSpacing(0);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->setSizeConstraint(QLayout::SetFixedSize);
    m_innerLayout = new QVBoxLayout;
    m_innerLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_innerLayout->setSpacing(0);
    m_innerLayout->setContentsMargins(0, 0, 0, 0);
    m_innerLayout->setSizeConstraint(QLayout::SetMinimumSize);
    m_mainLayout->addLayout(m_innerLayout);

    m_titleBar = new Dialog_TitleBar(titleBarKind, this);
    if (content)
        content->setParent(this);

    connect(m_titleBar, &Dialog_TitleBar::closeRequest, this, qOverload<>(&Dialog_Base::closeDialog));
    connect(m_titleBar, &Dialog_TitleBar::moveWindowRequest, this, &Dialog_Base::MoveWindow);

    m_mainLayout->insertWidget(0, m_titleBar);
    if (content) {
        // The frame keeps the size the content gave itself: the fixed-size
        // layout would otherwise shrink it to its layout's hint when shown.
        content->setMinimumSize(content->size());
        m_innerLayout->addWidget(content);
        setFixedSize(content->width(), m_titleBar->height() + content->height());
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    setObjectName(QStringLiteral("dialog_base"));
    m_titleBar->setTitle(title);
    setWindowTitle(title);

    if (auto *dlgContent = qobject_cast<Widget_DialogBase *>(content)) {
        connect(dlgContent, &Widget_DialogBase::doneRequest, this, &Dialog_Base::doneResponse);
        connect(dlgContent, &Widget_DialogBase::moveMainWindowRequest, this, &Dialog_Base::MoveWindow);
        connect(dlgContent, &Widget_DialogBase::doneClose, m_titleBar, &Dialog_TitleBar::setCloseStatus);
        connect(dlgContent, &Widget_DialogBase::setCloseBtnEnable, m_titleBar, &Dialog_TitleBar::setCloseStatus);
    } else if (auto *fileDlg = qobject_cast<QFileDialog *>(content)) {
        fileDlg->setFixedSize(590, 365);
        fileDlg->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(fileDlg, &QFileDialog::finished, this, qOverload<int>(&Dialog_Base::closeDialog));
    }
}

void Dialog_Base::setTitle(const QString &text)
{
    m_titleBar->setTitle(text);
}

void Dialog_Base::setTitleIcon(const QString &name)
{
    m_titleBar->setIcon(name);
}

void Dialog_Base::hideTitleIcon()
{
    m_titleBar->hideIcon();
}

void Dialog_Base::setMaximizable(bool on)
{
    if (on) {
        connect(m_titleBar, &Dialog_TitleBar::maxOrRestoredRequest, this, &Dialog_Base::maxOrRestoredRespone,
                Qt::UniqueConnection);
        connect(m_titleBar->maxButton(), &QPushButton::clicked, m_titleBar, &Dialog_TitleBar::onBtnMaxMinClicked,
                Qt::UniqueConnection);
    }
    m_titleBar->setMaxButtonVisible(on);
}

void Dialog_Base::setStaysOnTop(bool on)
{
    Qt::WindowFlags f = kFrameFlags;
    if (on)
        f |= Qt::WindowStaysOnTopHint;
    if (f == windowFlags())
        return;
    // Before the frame has a window of its own there is nobody to tell: the
    // flags are only recorded, and its window is made with them when it is
    // first shown. A change of flags through Qt sets the frame's parent
    // again, which re-polishes every widget of the content (a tenth of the
    // login window's making at start-up). The window type stays a dialog.
    if (!testAttribute(Qt::WA_WState_Created) && (f & Qt::WindowType_Mask) == (windowFlags() & Qt::WindowType_Mask)) {
        overrideWindowFlags(f);
        return;
    }
    setWindowFlags(f);
}

void Dialog_Base::detachToToolWindow()
{
    const Qt::WindowFlags f = (windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool;
    setParent(nullptr);
    setWindowFlags(f);
}

void Dialog_Base::closeDialog()
{
    emit sendCloseReq();
    done(-1);
}

void Dialog_Base::closeDialog(int r)
{
    emit sendCloseReq();
    done(r);
}

void Dialog_Base::reject()
{
    closeDialog();
}

void Dialog_Base::MoveWindow(QPoint delta)
{
    move(pos() + delta);
}

void Dialog_Base::doneResponse(ResultType r, QObject *out)
{
    if (r == 1)
        resultObject = out;
    emit sendCloseReq();
    done(r);
}

void Dialog_Base::maxOrRestoredRespone(bool maximize)
{
    if (!contentHandlesMaximize) {
        QRect target;
        if (maximize) {
            m_normalGeometry = geometry();
            QScreen *screen = QGuiApplication::screenAt(geometry().center());
            if (!screen)
                screen = QGuiApplication::primaryScreen();
            target = screen->availableGeometry();
        } else {
            target = m_normalGeometry;
        }
        if (target.isValid()) {
            // The fixed-size constraint of the main layout follows the
            // content, so the content is resized first.
            if (m_content)
                m_content->setFixedSize(target.width(), target.height() - m_titleBar->height());
            setFixedSize(target.size());
            setGeometry(target);
        }
    }
    emit sendmaxchangeSig();
}

void Dialog_Base::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        e->ignore();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void Dialog_Base::centreOver(QWidget *over)
{
    QScreen *screen = nullptr;
    QRect area;
    if (over) {
        area = over->window()->frameGeometry();
        screen = QGuiApplication::screenAt(area.center());
        if (!screen)
            screen = over->window()->screen();
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    if (!over)
        area = avail;
    QRect r(QPoint(), size());
    r.moveCenter(area.center());
    // A frame larger than the screen keeps its top left (and its title bar) on it.
    r.moveLeft(qBound(avail.left(), r.left(), qMax(avail.left(), avail.right() + 1 - r.width())));
    r.moveTop(qBound(avail.top(), r.top(), qMax(avail.top(), avail.bottom() + 1 - r.height())));
    move(r.topLeft());
}

void Dialog_Base::showEvent(QShowEvent *e)
{
    // QDialog's own placement allows for a window-system frame around the
    // dialog, which this frameless one does not have: it would open left of
    // and above the centre. A position the caller gave is kept.
    if (!e->spontaneous() && !testAttribute(Qt::WA_Moved)) {
        centreOver(parentWidget());
        // Not a position of the caller's: the next show places it again.
        setAttribute(Qt::WA_Moved, false);
        return;
    }
    QDialog::showEvent(e);
}

void Dialog_Base::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    if (m_content)
        emit sendSizechangeSig(m_content->width(), m_content->height());
}
