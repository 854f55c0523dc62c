#include "ydsceneimagewidget.h"

#include "aiscenepicture.h"
#include "language_text.h"
#include "model_msghelper.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {
enum Text { TextImageTooLarge = 1541, TextTooManyImages = 1298 };
constexpr int kColumns = 4;
const QSize kThumb(120, 68);
} // namespace

void sceneToastText(const QString &text, bool success)
{
    if (Model_MsgHelper *h = Model_MsgHelper::instance())
        h->showMessage(text, success, 0, false, 3000, true);
}

void sceneToast(int text, bool success) { sceneToastText(languageText(text), success); }

const QStringList &ydSceneImageWidget::fileFilters()
{
    static const QStringList f{QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.bmp")};
    return f;
}

ydSceneImageWidget::ydSceneImageWidget(QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    m_grid = new QGridLayout;
    outer->addLayout(m_grid);
    outer->addStretch(1);
}

void ydSceneImageWidget::setImages(const QMap<QString, QByteArray> &images)
{
    m_images = images;
    m_decoded.clear();
    qDeleteAll(m_tiles);
    m_tiles.clear();
    int n = 0;
    for (auto it = images.cbegin(); it != images.cend(); ++it, ++n) {
        auto *tile = new QWidget(this);
        auto *v = new QVBoxLayout(tile);
        auto *pic = new QLabel(tile);
        pic->setFixedSize(kThumb);
        const QImage img = aiscenepicture::decode(QByteArray::fromBase64(it.value()));
        m_decoded.insert(it.key(), !img.isNull());
        if (!img.isNull())
            pic->setPixmap(QPixmap::fromImage(img.scaled(kThumb, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        else
            pic->setStyleSheet(QStringLiteral("background-color:#22303c;"));
        v->addWidget(pic);
        v->addWidget(new QLabel(it.key(), tile));
        m_grid->addWidget(tile, n / kColumns, n % kColumns);
        m_tiles.append(tile);
    }
}

void ydSceneImageWidget::addFiles(const QStringList &paths)
{
    QStringList accepted;
    for (const QString &path : paths) {
        if (m_images.size() + accepted.size() >= kMaxImages) {
            sceneToast(TextTooManyImages, false);
            break;
        }
        const QFileInfo info(path);
        const QString suffix = QStringLiteral("*.") + info.suffix().toLower();
        if (!fileFilters().contains(suffix))
            continue;
        if (info.size() > kMaxImageBytes) {
            sceneToast(TextImageTooLarge, false);
            continue;
        }
        accepted << path;
    }
    if (!accepted.isEmpty())
        emit addImagesSig(accepted, this);
}

void ydSceneImageWidget::deleteNames(const QStringList &names)
{
    if (!names.isEmpty())
        emit deleteImageSig(names, this);
}
