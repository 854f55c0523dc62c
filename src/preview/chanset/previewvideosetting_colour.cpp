// The image colour tab: hue, brightness, contrast, saturation, sharpness and
// the thermal palette, read and set on the parameter road (page 508) or the
// device API (/API/ChannelConfig/Color), and the reset to the defaults.
#include "previewvideosetting.h"

#include "devbase.h"
#include "deviceiteminfo.h"
#include "json_document.h"
#include "language_text.h"
#include "previewvideosettingenv.h"
#include "skin_paths.h"
#include "ydchanneldata.h"
#include "ydcombobox.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QJsonDocument>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Keys of the parameter-road set data: which value changed.
enum ColourKey { KeyBrightness = 1, KeyContrast = 2, KeySaturation = 3, KeyColour = 4, KeyVolume = 5, KeyDefaults = 6 };
// The tooltip of the volume row.
constexpr int kVolumeText = 3029;
// Shared by the volume row's range and by the clamp on the sound value in colourSliderChanged, so
// the two limits cannot drift apart.
constexpr int kVolumeMax = 100;

// text is the language id of the label shown; value is kept as the item's data and is what travels
// in the "palette" field.
struct PaletteItem {
    int text;
    const char *value;
};
// Palettes are matched by value string, through findData in applyHttpColor and itemData in
// SetPalette, so entries may change order, but a changed value string no longer matches what a
// device reports.
const PaletteItem kPalette[] = {{2657, "White Hot"}, {2658, "Black Hot"}, {2659, "Rainbow"},   {2660, "Ice Fire"},
                                {2661, "Red Hot"},   {2662, "Green Hot"}, {2663, "Fusion 1"},  {2664, "Fusion 2"},
                                {2665, "Hot Iron 1"}, {2666, "Hot Iron 2"}, {2667, "Puce"},   {2668, "Color 1"},
                                {2669, "Color 2"},   {2670, "Rain"},      {2671, "Dark Blue"}};

// A key that is absent or holds anything but a whole number gives 0.
int colourInt(const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)).toInt(); }
} // namespace

// Builds the rows top down and connects the handlers last: setting ranges and filling the palette
// can change values, and nothing is attached yet that would take this for an operator's change.
void PreviewVideoSetting::buildColourTab(QWidget *tab)
{
    auto *outer = new QVBoxLayout(tab);
    ui.groupBox_rgb = new QGroupBox(tab);
    ui.groupBox_rgb->setObjectName(QStringLiteral("groupBox_rgb"));
    auto *grid = new QGridLayout(ui.groupBox_rgb);
    int row = 0;
    // The pointers come in by reference so that the ui fields themselves are filled. row is shared
    // with the code below: the six calls use rows 0 to 5, the palette takes row 6 and the default
    // button row 7.
    auto addRow = [&](QToolButton *&button, const char *buttonName, const char *icon, int tip, QSlider *&slider,
                      const char *sliderName, QSpinBox *&spin, const char *spinName) {
        button = new QToolButton(ui.groupBox_rgb);
        button->setObjectName(QLatin1String(buttonName));
        button->setIcon(QIcon(imagePath(QLatin1String(icon))));
        button->setToolTip(languageText(tip));
        slider = new QSlider(Qt::Horizontal, ui.groupBox_rgb);
        slider->setObjectName(QLatin1String(sliderName));
        slider->setRange(0, 99);
        spin = new QSpinBox(ui.groupBox_rgb);
        spin->setObjectName(QLatin1String(spinName));
        spin->setRange(0, 99);
        // The pair does not loop, as setValue with the current value emits nothing: slider to 40
        // sets the spin box to 40, which calls setValue(40) on the slider and ends there.
        connect(slider, &QSlider::valueChanged, spin, &QSpinBox::setValue);
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), slider, &QSlider::setValue);
        grid->addWidget(button, row, 0);
        grid->addWidget(slider, row, 1);
        grid->addWidget(spin, row, 2);
        ++row;
    };
    addRow(ui.toolButton_rbg, "toolButton_rbg", "preview/Chroma", 805, ui.mColorSlider, "mColorSlider",
           ui.mColorSpinBox, "mColorSpinBox");
    addRow(ui.toolButton_Sharpness, "toolButton_Sharpness", "preview/sharpness", 2193, ui.mSharpnessSlider,
           "mSharpnessSlider", ui.mSharpnessSpinbox, "mSharpnessSpinbox");
    addRow(ui.toolButton_brightness, "toolButton_brightness", "preview/Brightness", 807, ui.mBrightnessSlider,
           "mBrightnessSlider", ui.mBrightnessSpinBox, "mBrightnessSpinBox");
    addRow(ui.toolButton_contrast, "toolButton_contrast", "preview/contrast", 806, ui.mContrastSlider,
           "mContrastSlider", ui.mContrastSpinBox, "mContrastSpinBox");
    addRow(ui.toolButton_saturation, "toolButton_saturation", "preview/saturation", 808, ui.mSaturationSlider,
           "mSaturationSlider", ui.mSaturationSpinbox, "mSaturationSpinbox");
    // The local player's volume, which the parameter road reports beside
    // the channel's colours.
    addRow(ui.toolButton_volume, "toolButton_volume", "preview/sound", kVolumeText, ui.mVolumeSlider, "mVolumeSlider",
           ui.mVolumeSpinBox, "mVolumeSpinBox");
    // Both controls need the wider range: with the spin box still ending at 99, a slider moved to
    // 100 would be pulled back to 99.
    ui.mVolumeSlider->setRange(0, kVolumeMax);
    ui.mVolumeSpinBox->setRange(0, kVolumeMax);
    showVolumeRow(false);
    ui.toolButton_Palette = new QToolButton(ui.groupBox_rgb);
    ui.toolButton_Palette->setObjectName(QStringLiteral("toolButton_Palette"));
    ui.toolButton_Palette->setIcon(QIcon(imagePath(QStringLiteral("preview/palette"))));
    ui.toolButton_Palette->setToolTip(languageText(2656));
    ui.combox_palette = new YdXPComboBox(ui.groupBox_rgb);
    ui.combox_palette->setObjectName(QStringLiteral("combox_palette"));
    for (const PaletteItem &p : kPalette)
        ui.combox_palette->addItem(languageText(p.text), QString::fromLatin1(p.value));
    grid->addWidget(ui.toolButton_Palette, row, 0);
    grid->addWidget(ui.combox_palette, row, 1);
    ++row;
    ui.m_pBtnDefault = new QPushButton(languageText(53), ui.groupBox_rgb);
    grid->addWidget(ui.m_pBtnDefault, row, 2);
    outer->addWidget(ui.groupBox_rgb);
    outer->addStretch();

    // Of each pair just the slider is connected to a setter; a typed spin box value arrives
    // through its slider, so one edit makes one call.
    connect(ui.mColorSlider, &QSlider::valueChanged, this, &PreviewVideoSetting::SetColor);
    connect(ui.mBrightnessSlider, &QSlider::valueChanged, this, &PreviewVideoSetting::SetBrightness);
    connect(ui.mContrastSlider, &QSlider::valueChanged, this, &PreviewVideoSetting::SetContrast);
    connect(ui.mSaturationSlider, &QSlider::valueChanged, this, &PreviewVideoSetting::SetSaturation);
    connect(ui.mVolumeSlider, &QSlider::valueChanged, this, &PreviewVideoSetting::SetVolume);
    connect(ui.mSharpnessSlider, &QSlider::valueChanged, this, &PreviewVideoSetting::SetSharpness);
    connect(ui.combox_palette, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PreviewVideoSetting::SetPalette);
    connect(ui.m_pBtnDefault, &QPushButton::clicked, this, &PreviewVideoSetting::SetDefault);
}

// Keeps values written by the program from counting as operator changes. The block does not nest:
// one call with false releases everything. While it holds, a slider does not pass its value to its
// spin box, so callers set both.
void PreviewVideoSetting::setColourSlidersBlocked(bool blocked)
{
    for (QObject *o : std::initializer_list<QObject *>{ui.mColorSlider, ui.mBrightnessSlider, ui.mContrastSlider,
                                                       ui.mSaturationSlider, ui.mSharpnessSlider, ui.mColorSpinBox,
                                                       ui.mBrightnessSpinBox, ui.mContrastSpinBox,
                                                       ui.mSaturationSpinbox, ui.mSharpnessSpinbox,
                                                       ui.mVolumeSlider, ui.mVolumeSpinBox, ui.combox_palette})
        o->blockSignals(blocked);
}

// Starts a fresh read for devices whose sdkType is 0. The parameter road needs one request; the
// device API needs two, the range first and then the values, which applyHttpColourRange asks for.
void PreviewVideoSetting::queryColorInfo()
{
    if (!m_device || m_device->sdkType() != 0)
        return;
    if (m_road == Road::Param) {
        // Forgetting the old values before asking makes colourSliderChanged drop slider moves
        // until the new answer is in.
        m_colourKnown = false;
        m_colourValues = ColourValues();
        if (!m_devObject)
            return;
        const QJsonObject request{{"message", kPageColour}, {"type", m_channel->channelIndex()}, {"data", ""}};
        m_devObject->queryParamDirect(QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)),
                                      kPageColour, this, kColourReplySize);
    } else if (m_road == Road::DeviceApi) {
        postSettingRequest(kReqColourRange);
    }
}

void PreviewVideoSetting::applySdkColourAnswer(const QByteArray &payload)
{
    // Set for an unusable answer too: this flag says that an answer came, m_loadsSucceeded whether
    // it could be used.
    m_colourLoaded = true;
    const QJsonObject o = yd::json::parse(payload).object();
    if (o.isEmpty()) {
        m_loadsSucceeded = false;
    } else {
        // The values and the known flag have to be in place before applySdkColor, which shows
        // numbers just when m_colourKnown is true.
        m_colourValues = readChannelColour(o);
        m_colourKnown = true;
        applySdkColor();
        ui.groupBox_rgb->setEnabled(true);
    }
    defaultAnswered();
}

// Ends a pending reset by giving the button back. Ordinary reads pass through here as well and,
// with no reset pending, leave the button alone.
void PreviewVideoSetting::defaultAnswered()
{
    if (!m_defaultPending)
        return;
    m_defaultPending = false;
    ui.m_pBtnDefault->setEnabled(true);
}

void PreviewVideoSetting::showVolumeRow(bool shown)
{
    for (QWidget *w : std::initializer_list<QWidget *>{ui.toolButton_volume, ui.mVolumeSlider, ui.mVolumeSpinBox})
        w->setVisible(shown);
}

// Shows m_colourValues after a read, and again when colourSliderChanged refuses a change. Ranges
// come before values because setValue clamps to the range in force: under the starting range a
// brightness of 200 would end as 99.
void PreviewVideoSetting::applySdkColor()
{
    if (!m_device)
        return;
    showVolumeRow(m_colourKnown && m_colourValues.sound >= 0);
    // SetSharpness and SetPalette do nothing on the parameter road, so their controls are taken
    // away.
    for (QWidget *w : std::initializer_list<QWidget *>{ui.mSharpnessSlider, ui.toolButton_Sharpness,
                                                       ui.mSharpnessSpinbox, ui.toolButton_Palette,
                                                       ui.combox_palette})
        w->hide();
    // Lowering a maximum can itself move a slider and emit valueChanged, so the block covers the
    // ranges as well as the values.
    setColourSlidersBlocked(true);
    // Stays -1 for a device type not listed below, and the sliders then keep the maximum they
    // have.
    int max = -1;
    if (m_device->m_loginType == kLoginTypeHik) {
        max = 63;
    } else {
        switch (m_device->m_devType) {
        case 1:
            max = m_colourValues.chroma == 1 ? 255 : (m_colourValues.chroma != 0 ? 100 : 63);
            break;
        case 3:
        case 4:
        case 6: max = 255; break;
        case 0: max = 63; break;
        default: break;
        }
    }
    // Paired by index with the values array below, so both must keep the same order.
    const QList<QPair<QSlider *, QSpinBox *>> rows{{ui.mColorSlider, ui.mColorSpinBox},
                                                   {ui.mBrightnessSlider, ui.mBrightnessSpinBox},
                                                   {ui.mContrastSlider, ui.mContrastSpinBox},
                                                   {ui.mSaturationSlider, ui.mSaturationSpinbox}};
    if (max >= 0) {
        for (const auto &r : rows) {
            r.first->setMaximum(max);
            r.second->setMaximum(max);
        }
    }
    if (m_colourKnown) {
        const int values[] = {m_colourValues.chroma, m_colourValues.brightness, m_colourValues.contrast,
                              m_colourValues.saturation};
        for (int i = 0; i < rows.size(); ++i) {
            rows.at(i).first->setValue(values[i]);
            rows.at(i).second->setValue(values[i]);
        }
        if (m_colourValues.sound >= 0) {
            ui.mVolumeSlider->setValue(m_colourValues.sound);
            ui.mVolumeSpinBox->setValue(m_colourValues.sound);
        }
    }
    setColourSlidersBlocked(false);
}

// First step of the device API read: fits the rows and their ranges to what the device lists for
// this channel, then asks for the values. The other way round, the values would be clamped to a
// range that is not the device's.
void PreviewVideoSetting::applyHttpColourRange(const QJsonObject &obj)
{
    // A missing link anywhere in this chain yields an empty object, so a malformed answer and an
    // unlisted channel both end in the isEmpty branch.
    const QJsonObject items = obj.value(QLatin1String("data"))
                                  .toObject()
                                  .value(QLatin1String("channel_info"))
                                  .toObject()
                                  .value(QLatin1String("items"))
                                  .toObject()
                                  .value(m_channelKey)
                                  .toObject()
                                  .value(QLatin1String("items"))
                                  .toObject();
    if (items.isEmpty()) {
        m_colourLoaded = true;
        readAnswered();
        return;
    }
    setColourSlidersBlocked(true);
    struct Row {
        const char *key;
        QToolButton *button;
        QSlider *slider;
        QSpinBox *spin;
    };
    const Row rows[] = {{"hue", ui.toolButton_rbg, ui.mColorSlider, ui.mColorSpinBox},
                        {"bright", ui.toolButton_brightness, ui.mBrightnessSlider, ui.mBrightnessSpinBox},
                        {"contrast", ui.toolButton_contrast, ui.mContrastSlider, ui.mContrastSpinBox},
                        {"saturation", ui.toolButton_saturation, ui.mSaturationSlider, ui.mSaturationSpinbox},
                        {"sharpness", ui.toolButton_Sharpness, ui.mSharpnessSlider, ui.mSharpnessSpinbox}};
    for (const Row &r : rows) {
        const QJsonValue v = items.value(QLatin1String(r.key));
        const bool present = !v.isUndefined() && !v.isNull();
        r.button->setVisible(present);
        r.slider->setVisible(present);
        r.spin->setVisible(present);
        if (!present)
            continue;
        const QJsonObject range = v.toObject();
        // Either end may be missing and then stays as it is: a row at 0 to 99 that gets just a max
        // of 255 becomes 0 to 255.
        if (range.contains(QLatin1String("max"))) {
            r.slider->setMaximum(colourInt(range, "max"));
            r.spin->setMaximum(colourInt(range, "max"));
        }
        if (range.contains(QLatin1String("min"))) {
            r.slider->setMinimum(colourInt(range, "min"));
            r.spin->setMinimum(colourInt(range, "min"));
        }
    }
    showVolumeRow(false);
    const QJsonValue palette = items.value(QLatin1String("palette"));
    const bool hasPalette = !palette.isUndefined() && !palette.isNull();
    ui.toolButton_Palette->setVisible(hasPalette);
    ui.combox_palette->setVisible(hasPalette);
    setColourSlidersBlocked(false);
    // Moves made between the range answer and the value answer are not staged.
    m_colourKnown = false;
    postSettingRequest(kReqColourGet);
}

// Second step of the device API read. The setters also call it with m_httpColour wrapped under
// m_channelKey, to put the stored state back on screen after a refused change.
void PreviewVideoSetting::applyHttpColor(const QJsonObject &channelInfo)
{
    const QJsonObject c = channelInfo.value(m_channelKey).toObject();
    if (!c.isEmpty()) {
        m_colourKnown = true;
        m_httpColour = c;
        setColourSlidersBlocked(true);
        const QList<QPair<const char *, QPair<QSlider *, QSpinBox *>>> rows{
            {"hue", {ui.mColorSlider, ui.mColorSpinBox}},
            {"bright", {ui.mBrightnessSlider, ui.mBrightnessSpinBox}},
            {"contrast", {ui.mContrastSlider, ui.mContrastSpinBox}},
            {"saturation", {ui.mSaturationSlider, ui.mSaturationSpinbox}},
            {"sharpness", {ui.mSharpnessSlider, ui.mSharpnessSpinbox}}};
        for (const auto &r : rows) {
            // A key the device left out shows as 0, or as the row's minimum if that is higher;
            // with signals blocked this is not written into m_httpColour.
            const int v = colourInt(c, r.first);
            r.second.first->setValue(v);
            r.second.second->setValue(v);
        }
        const QString palette = c.value(QLatin1String("palette")).toString();
        const int i = ui.combox_palette->findData(palette);
        // A palette name that is not in the list gives -1, and the selection is left alone instead
        // of being cleared.
        if (i >= 0)
            ui.combox_palette->setCurrentIndex(i);
        setColourSlidersBlocked(false);
        m_colourLoaded = true;
        readAnswered();
        ui.groupBox_rgb->setEnabled(true);
        // A missing support_default reads as false and hides the button.
        ui.m_pBtnDefault->setVisible(c.value(QLatin1String("support_default")).toBool());
    }
    defaultAnswered();
}

// Common path of the hue, brightness, contrast, saturation and volume setters. The parameter road
// stores the value and stages the whole set at once; the device API road notes it in m_httpColour
// and raises m_colourDirty, with no request from here.
void PreviewVideoSetting::colourSliderChanged(int key, const QString &httpKey, QSlider *slider)
{
    // The parameter road's fields are single bytes; the web API takes the
    // device's own range, which may lie outside 0-255: never wrap a value.
    const int value = qBound(0, slider->value(), 0xFF);
    if (m_road != Road::Param && m_road != Road::DeviceApi)
        return;
    // Without the device's values the other fields of the set would be ours,
    // not the device's: nothing goes out until they were read.
    if (!m_colourKnown)
        return;
    // The slider has already moved, so a refused change is undone by showing the stored values,
    // which are still untouched at this point.
    if (!allowedToSend()) {
        if (m_road == Road::Param)
            applySdkColor();
        else
            applyHttpColor(QJsonObject{{m_channelKey, m_httpColour}});
        return;
    }
    // The clamp above keeps the quint8 casts from losing anything: 300 is stored as 255, where a
    // bare cast would give 44.
    if (m_road == Road::Param) {
        if (key == KeyColour)
            m_colourValues.chroma = quint8(value);
        else if (key == KeyBrightness)
            m_colourValues.brightness = quint8(value);
        else if (key == KeyContrast)
            m_colourValues.contrast = quint8(value);
        else if (key == KeySaturation)
            m_colourValues.saturation = quint8(value);
        else if (key == KeyVolume)
            m_colourValues.sound = qBound(0, slider->value(), kVolumeMax);
        buildSdkColorData(key);
    } else {
        // Takes the raw slider value, so a device range that reaches 1000 or goes below 0 is kept
        // as it is.
        m_httpColour[httpKey] = slider->value();
        m_colourDirty = true;
    }
}

void PreviewVideoSetting::SetColor() { colourSliderChanged(KeyColour, QStringLiteral("hue"), ui.mColorSlider); }
void PreviewVideoSetting::SetBrightness()
{
    colourSliderChanged(KeyBrightness, QStringLiteral("bright"), ui.mBrightnessSlider);
}
void PreviewVideoSetting::SetContrast()
{
    colourSliderChanged(KeyContrast, QStringLiteral("contrast"), ui.mContrastSlider);
}
void PreviewVideoSetting::SetSaturation()
{
    colourSliderChanged(KeySaturation, QStringLiteral("saturation"), ui.mSaturationSlider);
}

void PreviewVideoSetting::SetVolume()
{
    // Only the parameter road carries the player's volume.
    if (m_road == Road::Param)
        colourSliderChanged(KeyVolume, QString(), ui.mVolumeSlider);
}

void PreviewVideoSetting::SetSharpness()
{
    if (m_road != Road::DeviceApi || !m_colourKnown)
        return;
    if (!allowedToSend()) {
        applyHttpColor(QJsonObject{{m_channelKey, m_httpColour}});
        return;
    }
    m_httpColour[QStringLiteral("sharpness")] = ui.mSharpnessSlider->value();
    m_colourDirty = true;
}

// An index of -1 means nothing is selected, so there is no palette to stage.
void PreviewVideoSetting::SetPalette(int index)
{
    if (m_road != Road::DeviceApi || !m_colourKnown || index < 0)
        return;
    if (!allowedToSend()) {
        applyHttpColor(QJsonObject{{m_channelKey, m_httpColour}});
        return;
    }
    m_httpColour[QStringLiteral("palette")] = ui.combox_palette->itemData(index).toString();
    m_colourDirty = true;
}

// Stages the set as JSON in m_pendingColourData, replacing an earlier one, and announces it with
// doneClose(false). All four colours go along whatever key says, which is why callers make sure
// that the device's values were read.
void PreviewVideoSetting::buildSdkColorData(int key)
{
    if (!m_device || !m_devObject)
        return;
    QJsonObject data{{"key", key},
                     {"Chroma", m_colourValues.chroma},
                     {"Brightness", m_colourValues.brightness},
                     {"contrast", m_colourValues.contrast},
                     {"saturation", m_colourValues.saturation}};
    if (key == KeyVolume)
        data.insert(QStringLiteral("sound"), m_colourValues.sound);
    m_pendingColourData = QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact));
    emit doneClose(false);
}

void PreviewVideoSetting::SetDefault()
{
    if (m_road != Road::Param && m_road != Road::DeviceApi)
        return;
    // The parameter road's reset carries the four values: only the
    // device's own ones.
    if ((m_road == Road::Param && !m_colourKnown) || !allowedToSend())
        return;
    // Prevents a second reset while this one is under way; defaultAnswered enables the button
    // again.
    ui.m_pBtnDefault->setEnabled(false);
    m_defaultPending = true;
    if (m_road == Road::Param) {
        // Sends the present values under key 6; the defaults themselves are learned from the read
        // that colourSetResult starts.
        buildSdkColorData(KeyDefaults);
    } else {
        postSettingRequest(kReqColourDefault);
        showInfoText(languageText(19));
    }
}

void PreviewVideoSetting::colourSetResult(bool ok)
{
    if (m_road == Road::DeviceApi) {
        showSetResult(ok);
        PreviewVideoSettingEnv::instance()->logImageSetting(m_channel);
    }
    if (ok) {
        // The panel does not hold the default values, so a successful reset is followed by a read,
        // whose answer also ends the pending state.
        if (m_road == Road::Param && m_defaultPending)
            queryColorInfo();
        return;
    }
    // A refused set leaves the device as it was: drop what was staged and
    // show the device's values again.
    m_pendingColourData.clear();
    m_colourDirty = false;
    queryColorInfo();
}
