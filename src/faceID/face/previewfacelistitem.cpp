/*
 * Turns one alarm into a finished card: the constructor builds an empty form shared by the face,
 * object and plate cards, then fills and trims it by the alarm's type. Device, channel and pop-up
 * flag are settled first, because the type-specific builders read them. Those builders choose
 * pictures, colours and the alarm kind, and add further labels to the list of texts that may be
 * shortened. Once they are done the alarm is passed to the alarm handling and the full texts are
 * recorded. From then on, showing or resizing the card shortens its labels anew from those
 * recorded texts.
 */
#include "previewfacelistitem.h"

#include "alarmprocesswidgets.h"
#include "date_text.h"
#include "deviceiteminfo.h"
#include "facelisthooks.h"
#include "language_text.h"
#include "model_settings.h"
#include "outside_text.h"
#include "skin_paths.h"
#include "ydalarmhandling.h"
#include "ydchanneldata.h"
#include "ydequipmentmodel.h"
#include "ydtreemodel.h"

#include <QBuffer>
#include <QDateTime>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Alarm kinds of the alarm handling raised by the cards.
constexpr int kKindFace = 11;
constexpr int kKindPlate = 21;

const char kNeutralBand[] = "color:white;background:rgb(22,25,30);";
// The selector names the card itself, so the border is not inherited by the frames and labels
// inside it. It matches through the object name faceListItem, which the constructor sets.
const char kNeutralBorder[] =
    "QFrame#faceListItem{border-left:2px solid #16191e;border-top: 2px solid #16191e;border-right:2px solid "
    "#16191e;border-bottom:2px solid #16191e;}";

// The object name matters beyond styling: elideLabel recognises the labels of an object card by
// their name's prefix.
QLabel *makeLabel(const char *name, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    // What these labels show comes from the alarm: names and texts of the device.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QString caption(int text) { return languageText(text) + QStringLiteral(": "); }

// Whether an attribute value hides its row: absent, null or -1.
bool attributeAbsent(const QJsonValue &v) { return v.isUndefined() || v.isNull() || v.toInt(-1) == -1; }

// Reads an id sent either as text or as a number. Text keeps all 64 bits, while a number passes
// through a double and is exact only up to 2^53. An absent or null value, or text that is no
// number, becomes 0 and not -1, so callers that test for -1 see it as an ordinary id.
qint64 jsonInt64(const QJsonValue &v)
{
    if (v.isString())
        return v.toString().toLongLong();
    return qint64(v.toDouble());
}

} // namespace

PreViewFaceListItem::PreViewFaceListItem(const QJsonObject &alarm, QWidget *parent)
    : PreViewFaceListItem(LiveFaceAlarm(alarm), parent)
{
}

// The form has to exist before the alarm is read, since the builders write straight into its
// labels. The captions set here are common to the card kinds; those for group and similarity are
// set in buildFace, as the other kinds hide these rows.
PreViewFaceListItem::PreViewFaceListItem(const LiveFaceAlarm &alarm, QWidget *parent)
    : QFrame(parent), m_alarm(alarm)
{
    buildForm();
    // Replaces the name given in buildForm. The border style sheets select QFrame#faceListItem, so
    // under another name the card would show no coloured border.
    setObjectName(QStringLiteral("faceListItem"));
    buildFromAlarm();
    m_form.m_pLabName->setText(caption(717));
    m_form.labGender->setText(caption(1342));
    m_form.labAge->setText(caption(942));
    m_form.labMask->setText(caption(1343));
    m_form.labGlasses->setText(caption(1344));
}

PreViewFaceListItem::~PreViewFaceListItem() = default;

// Null when the alarm's device id was not found in the equipment model; the code here tests for
// that before each use of the device.
DeviceIteminfo *PreViewFaceListItem::device() const { return m_device.data(); }
ydChannelData *PreViewFaceListItem::channel() const { return m_channel.data(); }

// Creates the widgets shared by the card kinds without looking at the alarm. The builders later
// hide what their kind does not need and insert their own parts into the picture row. Margins and
// spacings set here are read back by elideLabel, so a changed margin is followed there
// automatically.
void PreViewFaceListItem::buildForm()
{
    setObjectName(QStringLiteral("PreViewFaceListItem"));
    resize(246, 360);
    setFocusPolicy(Qt::NoFocus);
    Form &f = m_form;
    f.grid = new QGridLayout(this);
    f.grid->setContentsMargins(0, 0, 0, 6);

    // Row 0: the title band.
    f.m_pTitleFrame = new QFrame(this);
    f.m_pTitleFrame->setObjectName(QStringLiteral("m_pTitleFrame"));
    f.m_pTitleFrame->setFrameShape(QFrame::StyledPanel);
    f.m_pTitleFrame->setFrameShadow(QFrame::Raised);
    f.m_pTitleFrame->setMinimumHeight(30);
    f.m_pTitleFrame->setMaximumHeight(60);
    f.titleLayout = new QVBoxLayout(f.m_pTitleFrame);
    f.titleLayout->setSpacing(3);
    f.titleLayout->setContentsMargins(6, 0, 6, 4);
    f.m_pLabFaceName = makeLabel("m_pLabFaceName", f.m_pTitleFrame);
    f.m_pLabTime = makeLabel("m_pLabTime", f.m_pTitleFrame);
    f.m_pLabCh = makeLabel("m_pLabCh", f.m_pTitleFrame);
    for (QLabel *l : {f.m_pLabFaceName, f.m_pLabTime, f.m_pLabCh})
        l->setFixedHeight(28);
    f.titleLayout->addWidget(f.m_pLabFaceName);
    f.titleRow = new QHBoxLayout;
    // The row keeps the band's spacing, which the channel label's room counts.
    f.titleRow->setSpacing(3);
    f.titleRow->addWidget(f.m_pLabTime);
    f.titleRow->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    f.titleRow->addWidget(f.m_pLabCh);
    f.titleLayout->addLayout(f.titleRow);
    f.grid->addWidget(f.m_pTitleFrame, 0, 0);

    // Row 1: snapshot and library picture.
    f.m_PicLayout = new QHBoxLayout;
    f.m_PicLayout->setObjectName(QStringLiteral("m_PicLayout"));
    f.m_PicLayout->setSpacing(6);
    f.m_PicLayout->setContentsMargins(6, 0, 2, 0);
    f.m_pFaceCapture = new YdFacePicWidget(this);
    f.m_pFaceCapture->setObjectName(QStringLiteral("m_pFaceCapture"));
    f.m_pFaceMatch = new YdFacePicWidget(this);
    f.m_pFaceMatch->setObjectName(QStringLiteral("m_pFaceMatch"));
    for (YdFacePicWidget *p : {f.m_pFaceCapture, f.m_pFaceMatch}) {
        p->setFixedSize(110, 110);
        f.m_PicLayout->addWidget(p);
    }
    // Kept in the form because buildObjectAttributes later takes its stretch away.
    f.picSpacer = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    f.m_PicLayout->addItem(f.picSpacer);
    f.grid->addLayout(f.m_PicLayout, 1, 0);

    // Row 2: title, name, group and similarity.
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->setContentsMargins(6, 0, 6, 0);
    f.m_pLabItemTitle = makeLabel("m_pLabItemTitle", this);
    f.m_pLabItemTitle->setMinimumSize(18, 24);
    texts->addWidget(f.m_pLabItemTitle);
    // Adds one row of caption and value. The label pointers are taken by reference, so the call
    // fills the form's own fields as well as the layout.
    auto pair = [&](QLabel *&cap, const char *capName, QLabel *&val, const char *valName) {
        auto *row = new QHBoxLayout;
        cap = makeLabel(capName, this);
        val = makeLabel(valName, this);
        cap->setFixedHeight(24);
        val->setFixedHeight(24);
        val->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(cap);
        row->addWidget(val);
        texts->addLayout(row);
    };
    pair(f.m_pLabName, "m_pLabName", f.m_pLabNameAttr, "m_pLabNameAttr");
    pair(f.m_pLabGroup, "m_pLabGroup", f.m_pLabGroupValue, "m_pLabGroupValue");
    pair(f.m_pLabSimilar, "m_pLabSimilar", f.m_pLabSimilarValue, "m_pLabSimilarValue");
    f.m_pLabGroup->setStyleSheet(QStringLiteral("color: rgb(22, 25, 30);"));
    f.m_pLabSimilar->setStyleSheet(QStringLiteral("color: rgb(22, 25, 30);"));
    f.grid->addLayout(texts, 2, 0);

    // Row 3: the four attributes.
    f.AttributesWidget = new QWidget(this);
    f.AttributesWidget->setObjectName(QStringLiteral("AttributesWidget"));
    auto *attrs = new QGridLayout(f.AttributesWidget);
    attrs->setHorizontalSpacing(6);
    attrs->setVerticalSpacing(0);
    attrs->setContentsMargins(6, 0, 6, 0);
    // Same idea as the rows above, but placed in a cell of the two by two attribute grid. The
    // labels belong to AttributesWidget, so hiding that widget hides all four pairs at once.
    auto attr = [&](int r, int c, QLabel *&cap, const char *capName, QLabel *&val, const char *valName) {
        auto *row = new QHBoxLayout;
        row->setSpacing(4);
        cap = makeLabel(capName, f.AttributesWidget);
        val = makeLabel(valName, f.AttributesWidget);
        val->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(cap);
        row->addWidget(val);
        attrs->addLayout(row, r, c);
    };
    attr(0, 0, f.labAge, "labAge", f.ageattr, "ageattr");
    attr(0, 1, f.labGender, "labGender", f.genderattr, "genderattr");
    attr(1, 0, f.labMask, "labMask", f.maskattr, "maskattr");
    attr(1, 1, f.labGlasses, "labGlasses", f.glassattr, "glassattr");
    f.grid->addWidget(f.AttributesWidget, 3, 0);
}

// Decodes a picture sent as base64 text. The length is tested before decoding, so that an
// oversized text costs no decoding work or memory; the decoded bytes then go through the same
// checks as pictures the alarm already holds as bytes.
QByteArray PreViewFaceListItem::pictureBytes(const QString &base64)
{
    if (base64.isEmpty() || base64.size() > kMaxPictureText)
        return {};
    return shownPicture(QByteArray::fromBase64(base64.toLatin1()), base64.size());
}

// Returns the picture unchanged if it may be shown, otherwise an empty array. The limit is on the
// length of the base64 text, not on the bytes: 4 characters of text carry up to 3 bytes, so a
// caller must pass the text's length and not picture.size().
QByteArray PreViewFaceListItem::shownPicture(const QByteArray &picture, int textSize)
{
    if (textSize <= 0 || textSize > kMaxPictureText || picture.isEmpty())
        return {};
    QByteArray bytes = picture;
    // Read the header only: the painter decodes the picture, and a picture
    // that claims a huge size is refused before anything is allocated.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // A format whose header gives no size is refused too, because its size could not be checked.
    // Each side is tested on its own, and a side of exactly kMaxPictureSide still passes.
    if (!reader.canRead() || !size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
        return {};
    return bytes;
}

QByteArray PreViewFaceListItem::picture(const char *key) const
{
    const QLatin1String k(key);
    if (m_alarm.hasPicture(k))
        return shownPicture(m_alarm.picture(k), m_alarm.pictureTextSize(k));
    // A member that is no text (null, a number) shows nothing, as its text
    // is empty.
    return {};
}

// Fills one attribute or hides its caption and value. The flag is cleared for an absent attribute
// but never set for a present one, so it has to be true before the call.
void PreViewFaceListItem::showAttribute(const char *key, QLabel *cap, QLabel *value, bool &shown)
{
    // toInt falls back to -1 for text and for fractions, so such values count as absent as well as
    // an explicit -1.
    const QJsonValue v = m_alarm.value(QLatin1String(key));
    if (attributeAbsent(v)) {
        cap->hide();
        value->hide();
        shown = false;
        return;
    }
    // From here the value is a whole number other than -1. Zero picks the first text of a pair and
    // anything else the second, while the age is shown as the number itself.
    const int n = v.toInt();
    if (value == m_form.genderattr)
        value->setText(languageText(n == 0 ? 926 : 927));
    else if (value == m_form.ageattr)
        value->setText(QString::number(n));
    else
        value->setText(languageText(n == 0 ? 155 : 1353));
}

// The order matters: device and channel come first, since group names and the pop-up need them,
// then the pop-up flag, then the builder that sets the alarm kind, and only then the report to the
// alarm handling. The full texts are taken last, when the builders have added their labels.
void PreViewFaceListItem::buildFromAlarm()
{
    Form &f = m_form;
    m_elided << f.m_pLabFaceName << f.m_pLabCh;

    const QString alarmType = m_alarm.value(QStringLiteral("alarmType")).toString();
    const int chn = m_alarm.value(QStringLiteral("Chn")).toInt();
    // The device id is expected as decimal text. A JSON number gives an empty string here and so
    // the id 0.
    const quint64 devId = m_alarm.value(QStringLiteral("devId")).toString().toULongLong(nullptr, 10);
    if (YdEquipmentModel *model = YdEquipmentModel::instance())
        m_device = model->findDevice(devId);

    // The channel number counts from 0, so Chn 0 reads CH1. This text stays when the channel is
    // not found in the tree.
    m_channelText = QStringLiteral("CH%1").arg(chn + 1);
    if (ydTreeModel *tree = ydTreeModel::instance()) {
        for (ydChannelData *c : tree->allChannels(2)) {
            // A channel matches by device and index together, as several devices can have the same
            // index. The loop runs on after a match, so the last match would win.
            if (m_device && device_of_channel(c) == m_device.data() && c->channelIndex() == chn) {
                m_channelText = c->name();
                m_channel = c;
            }
        }
    }
    setPlainLabelText(f.m_pLabCh, m_channelText);
    // The time shown is the moment the card is built, not a time taken from the alarm.
    f.m_pLabTime->setText(formatDateTime(QDateTime::currentDateTime(), QStringLiteral("MM/dd/yyyy hh:mm:ss")));
    f.m_pLabItemTitle->hide();
    f.m_pLabName->hide();
    f.m_pLabNameAttr->hide();

    showAttribute("Gender", f.labGender, f.genderattr, m_showGender);
    showAttribute("fAttrAge", f.labAge, f.ageattr, m_showAge);
    showAttribute("MouthMask", f.labMask, f.maskattr, m_showMask);
    showAttribute("GlassesType", f.labGlasses, f.glassattr, m_showGlasses);

    // The pop-up needs both PopOut as a JSON true and a BlockListTimeOut that is present. A
    // time-out of 0 counts as present. This has to be known before the builders run, because
    // raiseBlockList tests it.
    const QJsonValue timeOut = m_alarm.value(QStringLiteral("BlockListTimeOut"));
    m_blockListPopOut = m_alarm.value(QStringLiteral("PopOut")).toBool() && !timeOut.isUndefined() && !timeOut.isNull();

    // An alarm of another type gets none of these parts and keeps just the common ones: time,
    // channel and attributes.
    if (alarmType == QLatin1String("FaceInfo"))
        buildFace();
    else if (alarmType == QLatin1String("SnapedObjInfo"))
        buildObject();
    else if (alarmType == QLatin1String("PlateInfo"))
        buildPlate();

    // Must follow the builders, which choose the kind. A negative kind, such as objectAlarmKind
    // returns for a type it does not know, reports nothing.
    if (m_device && m_alarmKind >= 0)
        if (YdAlarmHandling *handling = YdAlarmHandling::instance())
            handling->pushFaceAlarm(quint64(m_device->m_id), short(m_alarmKind), short(chn), 1);

    f.AttributesWidget->setVisible(m_showAge || m_showGender || m_showGlasses || m_showMask);
    adjustSize();
    // elideLabel overwrites a label's text with the shortened one, so the full text is kept apart;
    // without it a card made wider could not get its text back.
    for (QLabel *l : m_elided)
        m_fullTexts.insert(l, l->text());
}

// Puts the placeholder into the library picture's place and hides the group and similarity rows.
// Object and plate cards call it too, mainly for the hidden rows, and then hide the picture
// itself. The static cache needs no lock, as widgets live on the GUI thread.
void PreViewFaceListItem::showUnmatchedPicture()
{
    // Every stranger card shows the same picture: encoded once per skin path.
    static QString cachedPath;
    static QByteArray cachedPng;
    const QString path = imagePath(QStringLiteral("preview/UnmatchFace"));
    // A changed skin gives another path and so a fresh encoding. If the image could not be loaded
    // the bytes stay empty, and the next card tries again.
    if (path != cachedPath || cachedPng.isEmpty()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(path).save(&buffer, "PNG");
        cachedPath = path;
        cachedPng = png;
    }
    m_form.m_pFaceMatch->setPicData(cachedPng);
    for (QLabel *l : {m_form.m_pLabGroup, m_form.m_pLabGroupValue, m_form.m_pLabSimilar, m_form.m_pLabSimilarValue})
        l->hide();
}

// Decides between a matched and an unmatched face and colours the card by its group. Image2 is the
// snapshot and Image1 the library picture. Both kinds raise the same alarm kind.
void PreViewFaceListItem::buildFace()
{
    Form &f = m_form;
    f.m_pLabSimilar->setText(languageText(924));
    f.m_pLabGroup->setText(languageText(925));
    f.m_pLabFaceName->setText(languageText(2445));
    const qint64 group = jsonInt64(m_alarm.value(QStringLiteral("GrpId")));
    const qint64 id = jsonInt64(m_alarm.value(QStringLiteral("Id")));
    f.m_pFaceCapture->setPicData(picture("Image2"));

    QString groupName;
    // An unknown group yields an empty entry and so an empty name, not an error.
    if (m_device && group != -1)
        groupName = m_device->m_faceGroups.value(group).value(QStringLiteral("Name")).toString();

    // Either sign is enough: with GrpId 3 and Id -1 the face counts as unmatched, so the card
    // stays neutral and no block list pop-up is raised.
    if (id == -1 || group < 0) {
        m_kind = UnmatchedFaceCard;
        showUnmatchedPicture();
        f.m_pLabItemTitle->show();
        f.m_pLabItemTitle->setText(languageText(2186));
        f.m_pTitleFrame->setStyleSheet(QLatin1String(kNeutralBand));
        setStyleSheet(QLatin1String(kNeutralBorder));
    } else {
        m_kind = MatchedFaceCard;
        f.m_pFaceMatch->setPicData(picture("Image1"));
        // Similarity is taken as a percentage already and given two decimals: 87.456 reads 87.46%.
        f.m_pLabSimilarValue->setText(
            QStringLiteral("%1%").arg(m_alarm.value(QStringLiteral("Similarity")).toDouble(), 0, 'f', 2));
        setPlainLabelText(f.m_pLabGroupValue, groupName);
        f.m_pLabItemTitle->show();
        f.m_pLabItemTitle->setText(languageText(1029));
        const QString name = m_alarm.value(QStringLiteral("Name")).toString();
        // buildFromAlarm hid the name row, so an entry without a name simply leaves it hidden.
        if (!name.isEmpty()) {
            f.m_pLabName->show();
            f.m_pLabNameAttr->show();
            setPlainLabelText(f.m_pLabNameAttr, name);
        }
        QString value = QStringLiteral("color:#000000;");
        QString band = QLatin1String(kNeutralBand);
        QString border = QLatin1String(kNeutralBorder);
        auto bordered = [](const char *c) {
            return QStringLiteral("QFrame#faceListItem{border-left:2px solid %1;border-top: 2px solid %1;border-right:2px "
                                  "solid %1;border-bottom:2px solid %1;}")
                .arg(QLatin1String(c));
        };
        // Group 2 turns value, band and border green, group 3 red; other groups keep black values
        // and the neutral band. Plate cards use different numbers for the same colours, see
        // buildPlate.
        if (group == 2) {
            value = QStringLiteral("color:#33e433;");
            band = QStringLiteral("color:white;background:rgb(51,228,51);");
            border = bordered("#33e433");
        } else if (group == 3) {
            value = QStringLiteral("color:#e43333;");
            band = QStringLiteral("color:white;background:rgb(228,51,51);");
            border = bordered("#e43333");
        }
        f.m_pLabSimilarValue->setStyleSheet(value);
        f.m_pLabGroupValue->setStyleSheet(value);
        f.m_pTitleFrame->setStyleSheet(band);
        setStyleSheet(border);
        if (group == 3)
            raiseBlockList(true);
    }
    m_alarmKind = kKindFace;
}

// Gives the language text number of an object type: type 7 gives 2190. The table has 20 entries,
// so types 0 to 19 are known; others give -1, which buildObject turns into an empty title.
int PreViewFaceListItem::objectTitleText(int type)
{
    static const int titles[] = {2445, 1491, 2199, 1295, 1294, 1296, 1297, 2190, 2196, 2195,
                                 2222, 2633, 2634, 2635, 2636, 2637, 2638, 2639, 2640, 2641};
    return type >= 0 && type < int(sizeof titles / sizeof *titles) ? titles[type] : -1;
}

// Maps an object type to its alarm kind: type 4 gives 5, type 12 gives 43. Types 0 and 10 give the
// same kinds as face and plate cards. The range 0 to 19 equals that of objectTitleText; a type
// added there but not here would get a title but raise no alarm.
int PreViewFaceListItem::objectAlarmKind(int type)
{
    static const int kinds[] = {11, 18, 18, 5, 5, 6, 6, 18, 5, 6, 21};
    if (type >= 0 && type <= 10)
        return kinds[type];
    if (type >= 11 && type <= 13)
        return 43;
    if (type >= 14 && type <= 16)
        return 44;
    if (type >= 17 && type <= 19)
        return 45;
    return -1;
}

void PreViewFaceListItem::buildObject()
{
    Form &f = m_form;
    m_kind = ObjectCard;
    showUnmatchedPicture();
    // A missing type becomes -1, which lies outside both tables: the card then has no title and
    // reports no alarm.
    const int type = m_alarm.value(QStringLiteral("Type")).toInt(-1);
    const int title = objectTitleText(type);
    f.m_pLabFaceName->setText(title >= 0 ? languageText(title) : QString());
    m_alarmKind = objectAlarmKind(type);
    // The wider background picture stands in when the object's own picture is absent or was
    // refused by the checks in shownPicture.
    QByteArray snap = picture("ObjectImage");
    if (snap.isEmpty())
        snap = picture("Background");
    f.m_pFaceCapture->setPicData(snap);
    buildObjectAttributes();
    f.m_pTitleFrame->setStyleSheet(QLatin1String(kNeutralBand));
    setStyleSheet(QLatin1String(kNeutralBorder));
}

// Replaces the library picture by a column with channel and device name. The channel moves here
// from the title band, so its label there is emptied and hidden.
void PreViewFaceListItem::buildObjectAttributes()
{
    Form &f = m_form;
    auto *column = new QVBoxLayout;
    column->setContentsMargins(6, 0, 6, 0);
    column->setSpacing(8);
    auto *chCaption = new QLabel(languageText(751) + QStringLiteral(":"), this);
    auto *chValue = makeLabel("SnapedObjInfo_chName", this);
    // Has to be copied before the title's channel label is cleared further down.
    chValue->setText(f.m_pLabCh->text());
    auto *devCaption = new QLabel(languageText(1319) + QStringLiteral(":"), this);
    auto *devValue = makeLabel("SnapedObjInfo_DeviceName", this);
    setPlainLabelText(devValue, m_alarm.value(QStringLiteral("DeviceName")).toString());
    column->addStretch();
    column->addWidget(chCaption);
    column->addWidget(chValue);
    column->addStretch();
    column->addWidget(devCaption);
    column->addWidget(devValue);
    column->addStretch();
    f.m_PicLayout->addLayout(column);
    f.m_pFaceMatch->hide();
    // The spacer gives up its stretch so that the column can take the room. A layout does not
    // notice changeSize by itself, hence the invalidate that follows.
    f.picSpacer->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    f.m_PicLayout->invalidate();
    f.m_pLabCh->hide();
    f.m_pLabCh->clear();
    // Queued here, ahead of the moment buildFromAlarm records the full texts, so both names are
    // kept in full for tooltips and later resizes.
    m_elided << chValue << devValue;
}

// Codes 0 to 5 have a text of their own, so code 2 gives 1099. Any other code, including the -1
// used for a missing one, gives the text also used for empty plate fields.
QString PreViewFaceListItem::plateColourText(int code)
{
    static const int texts[] = {1101, 1096, 1099, 1102, 1097, 2230};
    return languageText(code >= 0 && code <= 5 ? texts[code] : 648);
}

// Fills a plate card. Type 10 gives it a title and the plate alarm kind; with another type the
// title is empty and the alarm kind keeps its initial value.
void PreViewFaceListItem::buildPlate()
{
    Form &f = m_form;
    m_kind = PlateCard;
    if (m_alarm.value(QStringLiteral("Type")).toInt(-1) == 10) {
        f.m_pLabFaceName->setText(languageText(2222));
        m_alarmKind = kKindPlate;
    } else {
        f.m_pLabFaceName->clear();
    }
    showUnmatchedPicture();
    m_form.m_pFaceCapture->setPicData(picture("PlateImg"));
    buildPlateAttributes();

    const qint64 group = jsonInt64(m_alarm.value(QStringLiteral("GrpId")));
    QString band = QStringLiteral("color:white;background: #16191e;");
    QString border = QStringLiteral("QFrame#faceListItem{border:2px solid #16191e;}");
    // For plates group 1 is green and group 2 red, whereas faces use 2 and 3. The red group is
    // also the one that raises the block list pop-up below.
    if (group == 1) {
        band = QStringLiteral("color:white;background: #33e433;");
        border = QStringLiteral("QFrame#faceListItem{border:2px solid #33e433;}");
    } else if (group == 2) {
        band = QStringLiteral("color:white;background: #e43333;");
        border = QStringLiteral("QFrame#faceListItem{border:2px solid #e43333;}");
    }
    f.m_pTitleFrame->setStyleSheet(band);
    setStyleSheet(border);
    if (group == 2)
        raiseBlockList(false);
}

// Builds the block right of the snapshot: the plate number on top, then five rows of caption and
// value.
void PreViewFaceListItem::buildPlateAttributes()
{
    Form &f = m_form;
    auto orUnknown = [](const QString &s) { return s.isEmpty() ? languageText(648) : s; };

    auto *number = makeLabel("m_pLabPlateNumber", this);
    number->setStyleSheet(QStringLiteral("font-size:16px"));
    // The number may arrive as text or as a JSON number; going through QVariant turns both into
    // text.
    number->setText(orUnknown(m_alarm.value(QStringLiteral("SnapId")).toVariant().toString()));

    m_plateCaptions = new QWidget(this);
    m_plateCaptions->setObjectName(QStringLiteral("LPRLeftLabelWidget"));
    auto *captions = new QVBoxLayout(m_plateCaptions);
    captions->setContentsMargins(0, 0, 0, 0);
    captions->setSpacing(2);
    QFont verdana(QStringLiteral("Verdana"));
    verdana.setPixelSize(12);
    const QFontMetrics fm(verdana);
    int widest = 0;
    // The captions must stay in the order of the values list below, as the two are paired by row
    // alone. A further row also needs a larger row span for the caption widget, now 5.
    for (int text : {940, 2228, 481, 2229, 796}) {
        const QString t = languageText(text) + QStringLiteral(":");
        auto *label = new QLabel(t, m_plateCaptions);
        // Drawn in the font the column is measured in, so that no caption is cut.
        label->setFont(verdana);
        captions->addWidget(label);
        widest = qMax(widest, fm.horizontalAdvance(t));
    }
    // A fixed width gives elideLabel a firm figure to subtract when it works out the room for the
    // values.
    m_plateCaptions->setFixedWidth(widest);

    const qint64 group = jsonInt64(m_alarm.value(QStringLiteral("GrpId")));
    QString groupName;
    // Group -1 leaves the value blank, while a group whose name cannot be found shows the unknown
    // text.
    if (group != -1) {
        if (m_device)
            groupName = m_device->m_plateGroups.value(group).value(QStringLiteral("Name")).toString();
        groupName = orUnknown(groupName);
    }
    const QStringList values{groupName, orUnknown(m_alarm.value(QStringLiteral("Owner")).toString()),
                             orUnknown(m_alarm.value(QStringLiteral("CarType")).toString()),
                             orUnknown(m_alarm.value(QStringLiteral("CarBrand")).toString()),
                             plateColourText(m_alarm.value(QStringLiteral("PlateColor")).toInt(-1))};

    m_plateGrid = new QGridLayout;
    m_plateGrid->setContentsMargins(0, 0, 2, 0);
    m_plateGrid->setSpacing(2);
    m_plateGrid->addWidget(number, 0, 0, 1, 2);
    m_plateGrid->addWidget(m_plateCaptions, 1, 0, 5, 1);
    for (int i = 0; i < values.size(); ++i) {
        auto *v = new QLabel(this);
        setPlainLabelText(v, values[i]);
        // Gives the names 1PlateAttr to 5PlateAttr. elideLabel finds these labels by the common
        // ending, so a renamed label would be measured against the whole card width.
        v->setObjectName(QStringLiteral("%1PlateAttr").arg(i + 1));
        m_plateGrid->addWidget(v, i + 1, 1, Qt::AlignLeft);
        m_elided << v;
    }
    // Placed directly after the snapshot, ahead of the library picture, which is then hidden, and
    // of the stretching spacer.
    const int at = f.m_PicLayout->indexOf(f.m_pFaceCapture);
    f.m_PicLayout->insertLayout(at + 1, m_plateGrid);
    f.m_pFaceMatch->hide();
}

// Hands the alarm's data to the block list pop-up hook. Nothing happens unless the alarm asks for
// a pop-up, the amberLook setting is on and a hook is installed. The caller has already checked
// the group; `face` chooses which set of fields is filled in.
void PreViewFaceListItem::raiseBlockList(bool face)
{
    const Model_Settings *settings = Model_Settings::instance();
    if (!m_blockListPopOut || !settings || !settings->amberLook)
        return;
    const FaceListHooks &hooks = FaceListHooks::get();
    if (!hooks.showBlackListAlarm)
        return;
    auto orUnknown = [](const QString &s) { return s.isEmpty() ? languageText(648) : s; };
    QJsonObject o;
    if (face) {
        o[QStringLiteral("Similarity")] = m_alarm.value(QStringLiteral("Similarity")).toDouble();
        o[QStringLiteral("Age")] = m_alarm.value(QStringLiteral("Age")).toInt();
        o[QStringLiteral("Sex")] = m_alarm.value(QStringLiteral("Gender")).toInt();
        o[QStringLiteral("MouthMask")] = m_alarm.value(QStringLiteral("MouthMask")).toInt();
        o[QStringLiteral("GlassesType")] = m_alarm.value(QStringLiteral("GlassesType")).toInt();
        o[QStringLiteral("Devname")] = m_alarm.value(QStringLiteral("DeviceName")).toString();
        // The pop-up reads the pictures' texts.
        o[QStringLiteral("image1")] = m_alarm.pictureText(QLatin1String("Image2"));
        o[QStringLiteral("image2")] = m_alarm.pictureText(QLatin1String("Image1"));
    } else {
        for (const char *k : {"Owner", "CarType", "CarBrand"})
            o[QLatin1String(k)] = orUnknown(m_alarm.value(QLatin1String(k)).toString());
        o[QStringLiteral("SnapId")] = orUnknown(m_alarm.value(QStringLiteral("Id")).toVariant().toString());
        o[QStringLiteral("PlateColor")] = plateColourText(m_alarm.value(QStringLiteral("PlateColor")).toInt(-1));
        o[QStringLiteral("Devname")] = m_device ? m_device->m_name : QString();
        o[QStringLiteral("image1")] = m_alarm.pictureText(QLatin1String("PlateImg"));
    }
    o[QStringLiteral("BlockListTimeOut")] = m_alarm.value(QStringLiteral("BlockListTimeOut")).toInt();
    o[QStringLiteral("isBlacklist")] = m_alarm.value(QStringLiteral("PopOut")).toBool();
    o[QStringLiteral("isFaceBlack")] = face;
    o[QStringLiteral("Chname")] = m_channelText;
    o[QStringLiteral("Curtime")] = formatDateTime(QDateTime::currentDateTime(), QStringLiteral("MM/dd/yyyy hh:mm:ss"));
    // The channel is null when it was not found in the tree; Chname then still holds the CH text
    // made from its number.
    hooks.showBlackListAlarm(m_channel.data(), o);
}

// Fits a label's text to its room. The room is worked out from the card's width less margins and
// neighbours, not from the label's own width, which depends on its text. At a width of 246 the
// title gets 246 - 6 - 6 = 234 pixels. A label that matches no case below gets the whole card
// width.
void PreViewFaceListItem::elideLabel(QLabel *label)
{
    const Form &f = m_form;
    const QMargins band = f.titleLayout->contentsMargins();
    const QMargins pics = f.m_PicLayout->contentsMargins();
    const QString name = label->objectName();
    int w = width();
    if (label == f.m_pLabFaceName) {
        w = width() - band.left() - band.right();
    } else if (label == f.m_pLabCh) {
        // The channel shares its row with the time, so the time's text width and one spacing go
        // off as well: 231 pixels less the time at a width of 246.
        w = width() - band.left() - band.right() - f.titleLayout->spacing() -
            QFontMetrics(f.m_pLabTime->font()).horizontalAdvance(f.m_pLabTime->text());
    } else if (name.endsWith(QLatin1String("PlateAttr")) && m_plateGrid) {
        // At a width of 246 this leaves 246 - 2 - 2 - 12 - 6 - 110 - 2 = 112 pixels, less the
        // width of the caption column.
        w = width() - m_plateGrid->contentsMargins().right() - pics.right() - 2 * f.m_PicLayout->spacing() -
            pics.left() - f.m_pFaceCapture->width() - (m_plateCaptions ? m_plateCaptions->width() : 0) -
            m_plateGrid->spacing();
    } else if (name.startsWith(QLatin1String("SnapedObjInfo_"))) {
        // The last 12 are the left and right margins of 6 that buildObjectAttributes gives its
        // column. At a width of 246 the names get 246 - 6 - 2 - 110 - 6 - 12 = 110 pixels.
        w = width() - pics.left() - pics.right() - f.m_pFaceCapture->width() - f.m_PicLayout->spacing() - 12;
    }
    // Measuring starts from the recorded text, since the label may already show a shortened one. A
    // label not yet recorded falls back to what it shows.
    const QString full = m_fullTexts.value(label, label->text());
    const QFontMetrics fm(label->font());
    if (fm.horizontalAdvance(full) > w) {
        // On a very narrow card the computed room can fall below zero, hence the lower bound.
        label->setText(fm.elidedText(full, Qt::ElideRight, qMax(0, w)));
        label->setToolTip(full);
        label->setStyleSheet(QStringLiteral("QToolTip{background-color: #f9f9f9; color:#575757}"));
    } else {
        // Puts the whole text back after the card grew, and drops the tooltip that is no longer
        // needed.
        label->setText(full);
        label->setToolTip(QString());
    }
}

void PreViewFaceListItem::elideAll()
{
    // Skips hidden labels, such as the title's channel label on an object card, whose text has
    // moved to the column.
    for (QLabel *l : m_elided)
        if (!l->isHidden())
            elideLabel(l);
}

// Shortens the texts when the card appears. Repeating this is harmless, as each pass starts from
// the full texts and not from the result of the last one.
void PreViewFaceListItem::showEvent(QShowEvent *event)
{
    elideAll();
    QFrame::showEvent(event);
}

// The room depends on the card's width, so a narrower card shortens more and a wider one gets its
// text back.
void PreViewFaceListItem::resizeEvent(QResizeEvent *event)
{
    elideAll();
    QFrame::resizeEvent(event);
}
