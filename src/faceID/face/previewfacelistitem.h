#pragma once
// One card of the live face list: the snapshot and facts of one face, plate
// or human/vehicle alarm as the AI hub fed it. Built once from the alarm;
// afterwards it only re-fits its texts when shown or resized. Building it
// also raises the channel's AI alarm state and, for library entries on the
// block list, the block-list pop-up.

#include "livefacealarm.h"

#include <QFrame>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>

class DeviceIteminfo;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QVBoxLayout;
class QWidget;
class YdFacePicWidget;
class ydChannelData;

// What a card shows; the list's menu entries depend on it.
enum FaceListCardKind {
    UnmatchedFaceCard = 0,
    MatchedFaceCard = 1,
    ObjectCard = 2,
    PlateCard = 3,
};

class PreViewFaceListItem : public QFrame {
    Q_OBJECT
public:
    // The widgets of the card, owned by the card.
    struct Form {
        QGridLayout *grid = nullptr;
        QFrame *m_pTitleFrame = nullptr;
        QVBoxLayout *titleLayout = nullptr;
        QHBoxLayout *titleRow = nullptr;
        QLabel *m_pLabFaceName = nullptr;
        QLabel *m_pLabTime = nullptr;
        QLabel *m_pLabCh = nullptr;
        QHBoxLayout *m_PicLayout = nullptr;
        YdFacePicWidget *m_pFaceCapture = nullptr;
        YdFacePicWidget *m_pFaceMatch = nullptr;
        QSpacerItem *picSpacer = nullptr;
        QLabel *m_pLabItemTitle = nullptr;
        QLabel *m_pLabName = nullptr;
        QLabel *m_pLabNameAttr = nullptr;
        QLabel *m_pLabGroup = nullptr;
        QLabel *m_pLabGroupValue = nullptr;
        QLabel *m_pLabSimilar = nullptr;
        QLabel *m_pLabSimilarValue = nullptr;
        QWidget *AttributesWidget = nullptr;
        QLabel *labAge = nullptr, *ageattr = nullptr;
        QLabel *labGender = nullptr, *genderattr = nullptr;
        QLabel *labMask = nullptr, *maskattr = nullptr;
        QLabel *labGlasses = nullptr, *glassattr = nullptr;
    };

    // Largest base64 text taken for one picture, and the largest picture
    // (in pixels a side) a card decodes: a device that sends more gets an
    // empty picture rather than a stalled GUI.
    static constexpr int kMaxPictureText = LiveFaceAlarm::kMaxPictureText;
    static constexpr int kMaxPictureSide = 8192;

    PreViewFaceListItem(const LiveFaceAlarm &alarm, QWidget *parent = nullptr);
    // A report as the device sent it, its pictures as base64 text.
    PreViewFaceListItem(const QJsonObject &alarm, QWidget *parent = nullptr);
    ~PreViewFaceListItem() override;

    const LiveFaceAlarm &alarm() const { return m_alarm; }
    // The alarm with its pictures as base64 text, for readers of the text.
    QJsonObject alarmJson() const { return m_alarm.toJson(); }
    int kind() const { return m_kind; }
    DeviceIteminfo *device() const;
    ydChannelData *channel() const;
    // The alarm kind raised on the channel, -1 for none.
    int alarmKind() const { return m_alarmKind; }
    bool blockListPopOut() const { return m_blockListPopOut; }
    const Form &form() const { return m_form; }
    QGridLayout *plateGrid() const { return m_plateGrid; }
    QList<QLabel *> elidedLabels() const { return m_elided; }
    QString fullText(QLabel *label) const { return m_fullTexts.value(label); }

    // Decoded picture bytes of a base64 field: empty when the text is too
    // long, not a picture, or a picture larger than the card takes.
    static QByteArray pictureBytes(const QString &base64);
    // The same of a picture decoded from a text of `textSize` characters.
    static QByteArray shownPicture(const QByteArray &bytes, int textSize);
    // The plate colour's text by its code.
    static QString plateColourText(int code);
    // Title text and alarm kind of an object "Type" (-1 / empty outside 0..19).
    static int objectTitleText(int type);
    static int objectAlarmKind(int type);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildForm();
    void buildFromAlarm();
    void buildFace();
    void buildObject();
    void buildPlate();
    void buildObjectAttributes();
    void buildPlateAttributes();
    void showUnmatchedPicture();
    void showAttribute(const char *key, QLabel *caption, QLabel *value, bool &shown);
    void raiseBlockList(bool face);
    void elideLabel(QLabel *label);
    void elideAll();
    // The bytes of the alarm's picture `key` the card shows.
    QByteArray picture(const char *key) const;

    Form m_form;
    LiveFaceAlarm m_alarm;
    bool m_showAge = true;
    bool m_showGender = true;
    bool m_showGlasses = true;
    bool m_showMask = true;
    bool m_blockListPopOut = false;
    QGridLayout *m_plateGrid = nullptr;
    QWidget *m_plateCaptions = nullptr;
    QList<QLabel *> m_elided;
    QMap<QLabel *, QString> m_fullTexts;
    int m_kind = UnmatchedFaceCard;
    int m_alarmKind = -1;
    QString m_channelText;
    QPointer<DeviceIteminfo> m_device;
    QPointer<ydChannelData> m_channel;
};
