#pragma once
// The signage images of the crowd-control setup page: one thumbnail per
// image of the recorder, and the files the operator adds or the names he
// deletes, handed up as requests. Pictures, .png, .jpg and .bmp only, of at
// most 2 MiB each and at most 16 in all.

#include <QByteArray>
#include <QMap>
#include <QStringList>
#include <QWidget>

class QGridLayout;
class QLabel;

class ydSceneImageWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxImages = 16;
    static constexpr qint64 kMaxImageBytes = 2 * 1024 * 1024;
    static const QStringList &fileFilters();

    explicit ydSceneImageWidget(QWidget *parent = nullptr);

    // Name to Base64 text; one thumbnail per name, in name order.
    void setImages(const QMap<QString, QByteArray> &images);
    QMap<QString, QByteArray> images() const { return m_images; }
    // The thumbnail of `name` decoded; false when it showed the idle picture.
    bool thumbnailDecoded(const QString &name) const { return m_decoded.value(name); }

    // The operator chose `paths`: those of a wrong kind or too large are
    // refused with a toast, and adding stops once 16 images are held.
    void addFiles(const QStringList &paths);
    void deleteNames(const QStringList &names);

signals:
    void addImagesSig(QStringList imageList, QWidget *imageWidget);
    void deleteImageSig(QStringList imageName, QWidget *imageWidget);

private:
    QMap<QString, QByteArray> m_images;
    QMap<QString, bool> m_decoded;
    QGridLayout *m_grid = nullptr;
    QList<QWidget *> m_tiles;
};

// A toast of the program (a text of the UI text table), 3000 ms.
void sceneToast(int text, bool success);
void sceneToastText(const QString &text, bool success);
