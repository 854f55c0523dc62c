/*
 * Shows one picture file stretched over a label of fixed size and lets the operator pick another
 * through a file combo box. The combo box drives the display: a change of its current index passes
 * the entry's text to OpenFile(), which loads and scales the picture. openPictureViewer() relies
 * on this by merely inserting the path before it runs the frame.
 */
#include "widget_menu_openpicture.h"

#include "bounded_picture.h"
#include "language_text.h"
#include "localfilenames.h"
#include "model_settings.h"
#include "ydcombobox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
constexpr int kViewerTitleText = 165;
constexpr int kChooserCaptionText = 649;
constexpr int kComboWidth = 550;
const QSize kViewerSize(630, 570);
const QSize kDisplaySize(800, 600);
} // namespace

Widget_Menu_OpenPicture::Widget_Menu_OpenPicture(QWidget *parent)
    : Widget_DialogBase(parent)
{
    auto *layout = new QVBoxLayout(this);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 10);
    m_pSelectPicture = new YdFileComboBox(this);
    m_pSelectPicture->setObjectName(QStringLiteral("m_pSelectPicture"));
    QSizePolicy comboPolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    comboPolicy.setHorizontalStretch(1);
    m_pSelectPicture->setSizePolicy(comboPolicy);
    m_pSelectPicture->setFixedHeight(35);
    m_pSelectPicture->setFixedWidth(kComboWidth);
    row->addWidget(m_pSelectPicture);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(row);

    m_display = new QLabel(this);
    m_display->setObjectName(QStringLiteral("showPictureLabel"));
    QSizePolicy labelPolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    labelPolicy.setVerticalStretch(1);
    m_display->setSizePolicy(labelPolicy);
    m_display->setFixedSize(kDisplaySize);
    layout->addWidget(m_display);
    // The frame that shows the viewer takes the viewer's size when it is
    // made; the fixed display and the box above it need more than the
    // viewer's nominal size, so the viewer grows to hold them whole.
    const QSize size = layout->sizeHint().expandedTo(kViewerSize);
    resize(size);
    setMinimumSize(size);

    m_pSelectPicture->setFileMode(1); // one existing file
    m_pSelectPicture->setDialogTitle(languageText(kChooserCaptionText));
    if (Model_Settings *s = Model_Settings::instance())
        m_pSelectPicture->setDirectory(s->picturePath());
    QString filter;
    // Gives one space-separated pattern list: extensions a and b become "*.a *.b " with a trailing
    // space.
    for (const QString &ext : pictureExtensions())
        filter += QStringLiteral("*.") + ext + QLatin1Char(' ');
    m_pSelectPicture->setNameFilter(filter);

    // Inserting into an empty combo box makes the new entry current, which fires this signal, so
    // addRecentFolder() on a new viewer also loads the picture.
    connect(m_pSelectPicture, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { OpenFile(m_pSelectPicture->itemText(index)); });
}

void Widget_Menu_OpenPicture::OpenFile(const QString &path)
{
    // "/a/b.JPG" gives "jpg"; lowering the case here is what lets the case-sensitive lookup below
    // accept it. Without a dot, lastIndexOf() returns -1 and the whole path is taken as the
    // extension.
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const QString ext = path.mid(dot + 1).toLower();
    if (pictureExtensions().contains(ext, Qt::CaseSensitive)) {
        // A file that does not load, or is past the outside picture bound,
        // leaves a null picture: the display goes blank.
        m_picture = QPixmap::fromImage(boundedpicture::readFile(path, "local picture"));
        m_display->setPixmap(m_picture.isNull() ? QPixmap()
                                                : m_picture.scaled(m_display->width(), m_display->height(),
                                                                   Qt::IgnoreAspectRatio, Qt::FastTransformation));
        return;
    }
    m_pSelectPicture->removeItem(0);
    m_display->clear();
}

void Widget_Menu_OpenPicture::addRecentFolder(const QString &path)
{
    m_pSelectPicture->insertItem(0, path);
    // An empty box counts 1 after the insert and keeps it. A box with one older path counts 2, and
    // the older one, now last, is dropped.
    if (m_pSelectPicture->count() > 1)
        m_pSelectPicture->removeItem(m_pSelectPicture->count() - 1);
    // "/a/b/c.x" gives the folder "/a/b".
    m_pSelectPicture->setDirectory(path.left(path.lastIndexOf(QLatin1Char('/'))));
}

int openPictureViewer(const QString &path, QWidget *parent)
{
    auto *viewer = new Widget_Menu_OpenPicture;
    // Done before the frame runs, since exec() does not return until the viewer is closed.
    viewer->addRecentFolder(path);
    Dialog_Base frame(viewer, languageText(kViewerTitleText), parent);
    return frame.exec();
}
