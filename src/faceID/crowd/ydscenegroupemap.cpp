/*
 * Shows a group's site map with buttons to add a picture, move the places on it and go full
 * screen. setGroupMap lends it the record to show and says whether it may be changed; until that
 * is granted the buttons stay disabled and their handlers do no work. A new picture or a finished
 * edit is announced with SendSetEmapSig, and nothing is posted to the recorder from here. Full
 * screen takes the widget out of its stacked parent and makes it a window of its own; the same
 * toggle puts it back.
 */
#include "ydscenegroupemap.h"

#include "bounded_file.h"
#include "crowdsetuphooks.h"
#include "language_text.h"
#include "skin_paths.h"
#include "ydclientsvgpushbtn.h"
#include "ydeditscenegroupemapwidget.h"
#include "ydfiledialog.h"
#include "ydsceneimagewidget.h"
#include "ydscenesingleemap.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QtDebug>

namespace {
constexpr int kAddText = 2821;
constexpr int kEditText = 2822;
constexpr int kFullScreenText = 2823;
const char *const kPictureTypes[] = {"png", "jpg", "bmp"};
constexpr int kPictureLargerText = 1541, kPictureNotReadText = 1088;
static_assert(ydSceneGroupEmap::kMaxPictureBytes == ydSceneImageWidget::kMaxImageBytes,
              "the map's picture is bounded as the scene pictures are");

YdClientSvgPushBtn *button(QWidget *parent, const char *name, const char *icon, int tip)
{
    auto *b = new YdClientSvgPushBtn(parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(48, 48);
    b->setIconSize(QSize(48, 48));
    b->setIcon(QIcon(imagePath(QLatin1String(icon))));
    b->setToolTip(languageText(tip));
    return b;
}
} // namespace

ydSceneGroupEmap::ydSceneGroupEmap(QWidget *parent)
    : QWidget(parent)
    , m_form(new Form)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    buildForm();
    Form &f = *m_form;
    // A checkable button flips its own state before clicked arrives, so each path through
    // switchEdit sets the checked state explicitly.
    f.m_BtnEditEmap->setCheckable(true);
    for (YdClientSvgPushBtn *b : {f.m_BtnAddEmap, f.m_BtnEditEmap, f.m_BtnFullScreen})
        b->setEnabled(false);
    f.m_BtnFullScreen->setVisible(true);
    connect(f.m_BtnAddEmap, &QPushButton::clicked, this, &ydSceneGroupEmap::addPicture);
    connect(f.m_BtnEditEmap, &QPushButton::clicked, this, &ydSceneGroupEmap::switchEdit);
    connect(f.m_BtnFullScreen, &QPushButton::clicked, this, &ydSceneGroupEmap::dofullOrRestoreScreen);
}

// Frees just the struct of pointers; the widgets and the layout are children of this widget and go
// with it.
ydSceneGroupEmap::~ydSceneGroupEmap() { delete m_form; }

void ydSceneGroupEmap::buildForm()
{
    Form &f = *m_form;
    setObjectName(QStringLiteral("ydSceneGroupEmap"));
    resize(400, 300);
    f.gridLayout = new QGridLayout(this);
    f.gridLayout->setObjectName(QStringLiteral("gridLayout"));
    f.gridLayout->setSpacing(0);
    f.gridLayout->setContentsMargins(0, 0, 0, 0);
    // The expanding spacer takes the spare width of column 0 and keeps the buttons at the right;
    // the map below spans all four columns.
    f.gridLayout->addItem(new QSpacerItem(217, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0);
    f.m_BtnAddEmap = button(this, "m_BtnAddEmap", "emap/emap-hot-region-add", kAddText);
    f.m_BtnEditEmap = button(this, "m_BtnEditEmap", "emap/emap-hot-region-modify", kEditText);
    f.m_BtnFullScreen = button(this, "m_BtnFullScreen", "AIScene/Full", kFullScreenText);
    f.gridLayout->addWidget(f.m_BtnAddEmap, 0, 1);
    f.gridLayout->addWidget(f.m_BtnEditEmap, 0, 2);
    f.gridLayout->addWidget(f.m_BtnFullScreen, 0, 3);
    f.widget = new ydEditSceneGroupEmapWidget(this);
    f.widget->setObjectName(QStringLiteral("widget"));
    f.gridLayout->addWidget(f.widget, 1, 0, 1, 4);
}

// The record is borrowed, not copied: the live page clears and refills the same object. It passes
// false when it asks for a map and true once the reply has been used.
void ydSceneGroupEmap::setGroupMap(ydSceneSingleEmap *record, bool editable)
{
    Form &f = *m_form;
    m_editable = editable;
    m_record = record;
    for (YdClientSvgPushBtn *b : {f.m_BtnAddEmap, f.m_BtnEditEmap, f.m_BtnFullScreen})
        b->setEnabled(editable);
    f.widget->setSingleEmap(record);
}

// Joins the patterns with a blank after each one, giving "*.png *.jpg *.bmp " with a trailing
// blank.
QString ydSceneGroupEmap::pictureFilter()
{
    QString filter;
    for (const char *type : kPictureTypes)
        filter += QStringLiteral("*.") + QLatin1String(type) + QLatin1Char(' ');
    return filter;
}

void ydSceneGroupEmap::addPicture()
{
    if (!m_editable || !m_record)
        return;
    // The picture is saved to the recorder at once: the right is asked
    // before the operator picks a file.
    if (!crowdsetup::requireAiConfig())
        return;
    const QString file = crowdsetup::chooseOnePicture(this, lastUsedFolder(), pictureFilter());
    if (file.isEmpty())
        return;
    // Remembered before the picture is read, so the next dialog opens in this folder even if the
    // file is refused.
    lastUsedFolder() = QFileInfo(file).absolutePath();
    // Bounded before it is read, and read whole or not taken: a cut read
    // would go to the recorder as the map's picture.
    const boundedfile::Result picture = boundedfile::readFile(file, kMaxPictureBytes);
    if (!picture.ok()) {
        qWarning().noquote() << "scene map picture" << file << "not taken:" << picture.reason();
        // A file that vanished since it was chosen is left without a word,
        // as before; one that is there but too large or cut says so.
        if (picture.refusal == boundedfile::Refusal::TooLarge)
            crowdsetup::toast(kPictureLargerText, false);
        else if (picture.refusal != boundedfile::Refusal::Missing)
            crowdsetup::toast(kPictureNotReadText, false);
        return;
    }
    // The picture goes in before the signal, because the page's save builds its request from the
    // record.
    m_form->widget->AddEmapImage(picture.bytes);
    emit SendSetEmapSig();
}

// Two flags are at work: m_editable here says the map may be changed at all, the editor's own says
// the places can be dragged now.
void ydSceneGroupEmap::switchEdit()
{
    Form &f = *m_form;
    ydEditSceneGroupEmapWidget *editor = f.widget;
    if (!m_editable) {
        // The click has already flipped the button, so it is set back to the editor's real state.
        f.m_BtnEditEmap->setChecked(editor->m_editable);
        return;
    }
    f.m_BtnEditEmap->setIcon(QIcon(imagePath(QStringLiteral("emap/emap-hot-region-modify"))));
    if (editor->m_editable) {
        editor->m_editable = false;
        f.m_BtnEditEmap->setChecked(false);
        // The dragged places go to the recorder.
        emit SendSetEmapSig();
        return;
    }
    // Edits end in a save, which needs the right: without it the places
    // cannot be dragged at all.
    if (!crowdsetup::requireAiConfig()) {
        f.m_BtnEditEmap->setChecked(false);
        return;
    }
    editor->m_editable = true;
    f.m_BtnEditEmap->setChecked(true);
}

void ydSceneGroupEmap::dofullOrRestoreScreen()
{
    if (!m_editable)
        return;
    // The stack is looked up once, while it is still the direct parent, since full screen drops
    // the parent. If the parent is no QStackedWidget, the button has no effect from then on.
    if (!m_stackLooked) {
        m_stackLooked = true;
        m_stack = qobject_cast<QStackedWidget *>(parentWidget());
        // While full screen the window has no parent: it goes with the page
        // it was taken from.
        if (m_stack)
            connect(m_stack, &QObject::destroyed, this, [this] {
                // With a parent, Qt deletes this widget as a child of the stack; deleting it here
                // is for the parentless case alone.
                if (!parent())
                    delete this;
            });
    }
    if (!m_stack)
        return;
    if (m_fullScreen) {
        setParent(m_stack);
        m_stack->addWidget(this);
        showNormal();
        setWindowFlags(Qt::SubWindow);
        m_stack->window()->show();
        // addWidget appends, so the page is picked by pointer rather than by an index it may no
        // longer have.
        m_stack->setCurrentWidget(this);
        // setWindowFlags hides the widget, so it has to be shown again.
        show();
        m_fullScreen = false;
        return;
    }
    m_stack->removeWidget(this);
    // Only a top-level window can fill the screen, so the parent is dropped before showFullScreen.
    setParent(nullptr);
    QScreen *primary = QGuiApplication::primaryScreen();
    const QRect available = primary ? primary->availableGeometry() : QRect(0, 0, 1280, 800);
    const int screens = QGuiApplication::screens().size();
    QScreen *stackScreen = QGuiApplication::screenAt(m_stack->mapToGlobal(m_stack->rect().center()));
    m_stack->window()->hide();
    // A starting size: with the 1280 by 800 fallback it is 1180 by 700 at 10,10. With several
    // screens, the geometry of the one holding the stack's centre replaces it, so full screen
    // opens there.
    setGeometry(10, 10, available.width() - 100, available.height() - 100);
    if (screens > 1 && stackScreen)
        setGeometry(stackScreen->geometry());
    showFullScreen();
    show();
    activateWindow();
    raise();
    // Key events go to the focused widget; without this Escape might not reach keyPressEvent.
    setFocus();
    m_fullScreen = true;
}

void ydSceneGroupEmap::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dofullOrRestoreScreen();
        event->accept();
        return;
    }
    // Ignored keys are passed on by Qt to the parent widget, if there is one.
    event->ignore();
}
