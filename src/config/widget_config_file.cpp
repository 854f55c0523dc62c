/*
 * Builds the file settings form, fills it from Model_Settings and hands the chosen values out
 * through getters; nothing here writes a setting. The constructor builds the widgets, fills them
 * and connects the signals, in that order. One table, kSoundRows, drives the sound rows: its key
 * finds the setting, names the chooser and links a play button to its file. Customer profile
 * flags, the device login mode and the connected device decide which record types and rows are
 * offered. Values that a list does not offer are kept aside, so that the getters can still return
 * them.
 */
#include "widget_config_file.h"

#include "configenv.h"
#include "configlanguages.h"
#include "device_login_mode.h"
#include "language_text.h"
#include "model_settings.h"
#include "skin_paths.h"
#include "yddevparamwrap.h"
#include "ydcombobox.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QToolTip>

namespace {

constexpr int kNotANumberText = 97, kReserveTooSmallText = 314;
// Customer profiles that change this page.
constexpr int kProfileLf = 1, kProfileNoIntelligentRows = 3, kProfileNoOwnFormat = 4, kProfilePersonRows = 2;

Model_Settings *fileSettings() { return Model_Settings::instance(); }

// The rows, in page order: the alarm sound group, then the intelligent-detection group.
const struct {
    // The key is used for the settings entry, the chooser's object name, the row rules and the
    // play slots, so a change to it has to be made in all of them. The last column picks the
    // scroll area the row is put in.
    const char *kind;
    int text;
    bool intelligent;
} kSoundRows[] = {
    {"alarminput", 821, false},        {"videoexception", 822, false},   {"motiondetection", 823, false},
    {"persondetection", 1314, false},  {"pirexception", 187, false},     {"offlineexception", 1720, false},
    {"pidexception", 183, true},       {"lcdexception", 119, true},      {"sodexception", 247, true},
    {"pdexception", 176, true},        {"fdexception", 83, true},        {"ccexception", 33, true},
    {"sdexception", 254, true},        {"cdexception", 2022, true},      {"qdexception", 2023, true},
    {"lpdexception", 2024, true},      {"rsdexception", 2025, true},     {"pvdexception", 2026, true},
    {"adexception", 2027, true},       {"sensorexception", 230, true},   {"firedetectexception", 2675, true},
    {"measureexception", 2678, true},  {"vtrexception", 2654, true},     {"intrusion", 2630, true},
    {"regionentrance", 2631, true},    {"regionexiting", 2632, true},
};

// The play slot of each row, in the order of kSoundRows.
using PlaySlot = void (Widget_Config_File::*)();
// connectSignals() pairs this table with m_rows by index, so an entry out of place would make a
// button play another row's sound.
const PlaySlot kPlaySlots[] = {
    &Widget_Config_File::playalarmsound,
    &Widget_Config_File::playvideosound,
    &Widget_Config_File::playmotionsound,
    &Widget_Config_File::playpersonsound,
    &Widget_Config_File::playpirsound,
    &Widget_Config_File::playofflinesound,
    &Widget_Config_File::playpidsound,
    &Widget_Config_File::playlcdsound,
    &Widget_Config_File::playsodsound,
    &Widget_Config_File::playpdsound,
    &Widget_Config_File::playfdsound,
    &Widget_Config_File::playccsound,
    &Widget_Config_File::playsoundsound,
    &Widget_Config_File::playcdsound,
    &Widget_Config_File::playqdsound,
    &Widget_Config_File::playlpdsound,
    &Widget_Config_File::playrsdsound,
    &Widget_Config_File::playpvdsound,
    &Widget_Config_File::playadsound,
    &Widget_Config_File::playsensorsound,
    &Widget_Config_File::playfiredetectsound,
    &Widget_Config_File::playmeasuresound,
    &Widget_Config_File::playvtsound,
    &Widget_Config_File::playintrusion,
    &Widget_Config_File::playentrance,
    &Widget_Config_File::playexiting,
};
// Compares the lengths only; the order of the two tables has to be kept by hand.
static_assert(sizeof(kPlaySlots) / sizeof(kPlaySlots[0]) == sizeof(kSoundRows) / sizeof(kSoundRows[0]),
              "one play slot per sound row");

// Rows hidden by customer profile 2, which shows the person and sensor rows instead.
const char *const kProfile2Hidden[] = {"alarminput", "videoexception", "sdexception", "cdexception",
                                       "qdexception", "lpdexception", "rsdexception", "adexception",
                                       "firedetectexception", "measureexception", "vtrexception", "intrusion",
                                       "regionentrance", "regionexiting"};

// Scroll-area colours by customer profile, the first set flag deciding.
const struct {
    int flag;
    const char *style;
} kColours[] = {
    {5, ".QWidget{background-color:#494949;}"},      {6, ".QWidget{background-color:#424242;}"},
    {7, ".QWidget{background-color:#818284;}"},      {8, ".QWidget{background-color:rgb(230,231,231);}"},
    {9, ".QWidget{background-color:#EAEAEA;}"},      {10, ".QWidget{background-color:#b9b9b9;}"},
    {11, ".QWidget{background-color:#d3e5da;}"},     {12, ".QWidget{background-color:#ddd0e7;}"},
    {13, ".QWidget{background-color:#f2e1cf;}"},     {14, ".QWidget{background-color:#dfdfdf;}"},
};
// None of its own: the lists lie on the skin's ground, as their rows do (a
// light panel under the skin's dark rows and light texts).
const char kDefaultColour[] = "";

// Gives the data of the selected item and not its position; `unlisted` is the answer when nothing
// is selected.
int itemValue(const QComboBox *list, int unlisted = 0)
{
    return list->currentIndex() < 0 ? unlisted : list->currentData().toInt();
}

// findData() returns -1 for a value that is not in the list, which clears the selection. With 45
// stored days, for example, the storage list shows nothing, and itemValue() falls back to the 45
// kept aside.
void selectValue(QComboBox *list, int value) { list->setCurrentIndex(list->findData(value)); }

QString folderOf(const QString &path) { return QFileInfo(path).absolutePath(); }

// Puts `path` in front of a chooser and selects it (the earlier items stay).
void putFirst(YdFileComboBox *chooser, const QString &path, const QString &startFolder)
{
    // Blocked so that a programmed change does not act like a user's choice:
    // doComboBoxTextChanged() would tick the disk reserve box. The tooltip is therefore set by
    // hand below.
    chooser->blockSignals(true);
    chooser->insertItem(0, path);
    // Inserting in front moves the current item from 0 to 1, so the new first item has to be
    // selected explicitly.
    chooser->setCurrentIndex(0);
    chooser->blockSignals(false);
    chooser->setDirectory(startFolder);
    chooser->setToolTip(path);
}

} // namespace

// One set of model names shared by all pages, created on first use and returned by reference. The
// row rules and record types read it while a page is built, so later changes do not alter a page
// that already exists.
Widget_Config_File::SoundModels &Widget_Config_File::soundModels()
{
    static SoundModels models;
    return models;
}

Widget_Config_File::Widget_Config_File(QWidget *parent) : QWidget(parent)
{
    // The signals are connected last on purpose. Otherwise filling the lists would run the slots,
    // and RecordTypeChange(), for one, would put the file size back to its first item.
    buildForm();
    initControls();
    connectSignals();
}

void Widget_Config_File::buildForm()
{
    setObjectName(QStringLiteral("Widget_Config_File"));
    auto *page = new QGridLayout(this);

    auto *settingsGroup = new QGroupBox(languageText(817), this);
    auto *sg = new QGridLayout(settingsGroup);
    // A text number of 0 makes an empty label, as the capture row uses.
    auto label = [](int text, QWidget *parentWidget) {
        auto *l = new QLabel(text > 0 ? languageText(text) : QString(), parentWidget);
        l->setMinimumSize(125, 23);
        return l;
    };
    auto list = [](QWidget *p, const char *name) {
        auto *c = new YdXPComboBox(p);
        c->setObjectName(QLatin1String(name));
        c->setMinimumHeight(35);
        c->setMaximumWidth(350);
        return c;
    };
    m_pLabLanguage = label(819, settingsGroup);
    languagecomboBox = list(settingsGroup, "languagecomboBox");
    RecordTypeCombox = list(settingsGroup, "RecordTypeCombox");
    m_pLabCapture = label(0, settingsGroup);
    CaptureTypeComboBox = new QComboBox(settingsGroup);
    CaptureTypeComboBox->setObjectName(QStringLiteral("CaptureTypeComboBox"));
    RecordSizeCombox = list(settingsGroup, "RecordSizeCombox");
    m_pLabStorage = label(2570, settingsGroup);
    RecordStorageCombox = list(settingsGroup, "RecordStorageCombox");
    sg->addWidget(m_pLabLanguage, 0, 0);
    sg->addWidget(languagecomboBox, 0, 1);
    sg->addWidget(label(87, settingsGroup), 1, 0);
    sg->addWidget(RecordTypeCombox, 1, 1);
    sg->addWidget(m_pLabCapture, 2, 0);
    sg->addWidget(CaptureTypeComboBox, 2, 1);
    sg->addWidget(label(820, settingsGroup), 3, 0);
    sg->addWidget(RecordSizeCombox, 3, 1);
    sg->addWidget(m_pLabStorage, 4, 0);
    sg->addWidget(RecordStorageCombox, 4, 1);

    auto *folderGroup = new QGroupBox(languageText(818), this);
    auto *fg = new QGridLayout(folderGroup);
    auto chooser = [](QWidget *p, const char *name, int maxWidth) {
        auto *c = new YdFileComboBox(p);
        c->setObjectName(QLatin1String(name));
        c->setMinimumHeight(35);
        c->setMaximumWidth(maxWidth);
        return c;
    };
    configfilepictureBox = chooser(folderGroup, "configfilepictureBox", 350);
    configfilevideoBox = chooser(folderGroup, "configfilevideoBox", 350);
    m_DiskFreecheckBox = new QCheckBox(languageText(13), folderGroup);
    m_DiskFreecheckBox->setObjectName(QStringLiteral("m_DiskFreecheckBox"));
    lineEdit = new QLineEdit(folderGroup);
    lineEdit->setObjectName(QStringLiteral("lineEdit"));
    // Room for the largest reserve the field takes (six digits), with the
    // frame and padding the skin gives a field: 40 px showed ":000" of
    // 3000, its first digit cut.
    lineEdit->setMaxLength(6);
    // Applies the style sheet now, since the font and padding measured below would otherwise be
    // those from before the skin.
    lineEdit->ensurePolished();
    {
        const QFontMetrics fm = lineEdit->fontMetrics();
        QStyleOptionFrame opt;
        opt.initFrom(lineEdit);
        opt.lineWidth = lineEdit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, lineEdit);
        // Six zeros stand for the widest entry. The style then adds its frame and padding to this
        // text size, so the field follows the skin instead of a fixed width.
        const QSize text(fm.horizontalAdvance(QString(6, QLatin1Char('0'))) + 4, fm.height() + 2);
        const QSize need = lineEdit->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, text, lineEdit);
        lineEdit->setFixedSize(need.width(), qMax(25, need.height()));
    }
    fg->addWidget(label(223, folderGroup), 0, 0);
    fg->addWidget(configfilepictureBox, 0, 1, 1, 3);
    fg->addWidget(label(224, folderGroup), 1, 0);
    fg->addWidget(configfilevideoBox, 1, 1, 1, 3);
    fg->addWidget(m_DiskFreecheckBox, 2, 0);
    fg->addWidget(lineEdit, 2, 1);
    fg->addWidget(new QLabel(QStringLiteral("MB"), folderGroup), 2, 2);

    // Makes a titled box with a scroll area and an empty grid inside, and returns box and area
    // through the two pointers. The loop below relies on the content having a QGridLayout.
    auto group = [this](int title, QGroupBox **box, QScrollArea **area) {
        *box = new QGroupBox(languageText(title), this);
        *area = new QScrollArea(*box);
        (*area)->setWidgetResizable(true);
        // Needs no parent here, as setWidget() makes the scroll area its owner.
        auto *content = new QWidget;
        new QGridLayout(content);
        (*area)->setWidget(content);
        auto *l = new QVBoxLayout(*box);
        l->addWidget(*area);
    };
    group(9, &m_pGroupSound, &m_pScrollSound);
    group(110, &m_pGroupIntelligent, &m_pScrollIntelligent);
    for (const auto &r : kSoundRows) {
        SoundRow row;
        row.kind = QLatin1String(r.kind);
        row.text = r.text;
        row.intelligent = r.intelligent;
        QWidget *content = (r.intelligent ? m_pScrollIntelligent : m_pScrollSound)->widget();
        auto *grid = static_cast<QGridLayout *>(content->layout());
        // An empty QGridLayout already reports one row, so the first sound row lands in grid row
        // 1, the next in 2, and so on; row 0 stays empty.
        const int at = grid->rowCount();
        row.label = new QLabel(content);
        row.label->setMinimumSize(r.intelligent ? 210 : 125, 23);
        row.chooser = chooser(content, r.kind, r.intelligent ? 320 : 350);
        row.play = new QPushButton(content);
        row.play->setFixedSize(30, 35);
        grid->addWidget(row.label, at, 0);
        grid->addWidget(row.chooser, at, 1);
        grid->addWidget(row.play, at, 2);
        grid->setColumnStretch(1, 1);
        // Appended in table order, which the pairing by index with kPlaySlots depends on.
        m_rows << row;
    }

    auto *left = new QVBoxLayout;
    left->addWidget(settingsGroup);
    left->addWidget(folderGroup);
    left->addWidget(m_pGroupSound, 1);
    page->addLayout(left, 0, 0, 2, 1);
    page->addWidget(m_pGroupIntelligent, 1, 1);
    page->setRowStretch(1, 1);
}

// The data of an item is the stored format number and differs from its position: when "rf" is left
// out, "AVI" stands at index 0 but still carries 1. Readers must therefore use the data.
void Widget_Config_File::fillRecordTypes()
{
    RecordTypeCombox->clear();
    Model_Settings *s = fileSettings();
    if (s->hasCustomerProfileFlag(kProfileLf)) {
        // The list stays empty here, and recordType() returns m_unlistedRecordType instead.
        if (DeviceLoginMode == 0)
            return;   // no items: the offer of this build is not settled
        const YdDevParamWrap *dev = ConfigEnv::instance()->deviceLoginAbilities();
        // A device with the low type group flag, or whose model is in set1, is not offered AVI.
        // Without a device the full list is shown.
        const bool limited = dev && (dev->lowTypeGroupFlag || soundModels().set1.contains(dev->modelName));
        RecordTypeCombox->addItem(QStringLiteral("LF"), 0);
        if (!limited)
            RecordTypeCombox->addItem(QStringLiteral("AVI"), 1);
        RecordTypeCombox->addItem(QStringLiteral("mp4"), 2);
        return;
    }
    if (!s->hasCustomerProfileFlag(kProfileNoOwnFormat))
        RecordTypeCombox->addItem(QStringLiteral("rf"), 0);
    RecordTypeCombox->addItem(QStringLiteral("AVI"), 1);
    RecordTypeCombox->addItem(QStringLiteral("mp4"), 2);
}

// Rebuilds the list, which drops the selection, so the caller selects a size afterwards. With type
// 1, a stored size of 1 finds no item and maxFileSizeIndex() reads 0, the "1G" entry.
void Widget_Config_File::fillSizeList(int recordType)
{
    RecordSizeCombox->clear();
    RecordSizeCombox->addItem(QStringLiteral("1G"), 0);
    // AVI files stay below 2 GiB.
    if (recordType != 1)
        RecordSizeCombox->addItem(QStringLiteral("2G"), 1);
}

void Widget_Config_File::initControls()
{
    Model_Settings *s = fileSettings();
    // The capture type is hidden but still filled, because captureType() goes on reading the list.
    m_pLabCapture->hide();
    CaptureTypeComboBox->hide();
    for (SoundRow &r : m_rows)
        // texts: from kSoundRows[0].text
        r.label->setText(languageText(r.text));

    fillRecordTypes();
    for (int i = 0; i < 3; ++i)
        CaptureTypeComboBox->addItem(QStringList{"JPG", "BMP", "PNG"}.at(i), i);
    const int capture = CaptureTypeComboBox->findData(settingIntValue(s->fileCaptureType));
    // A stored type outside 0 to 2 falls back to index 2, "PNG".
    CaptureTypeComboBox->setCurrentIndex(capture >= 0 ? capture : 2);
    // Only a format the recorder knows is kept; it makes no file of another.
    const int storedType = settingIntValue(s->fileRecordType);
    // A stored 1 is kept even if this page does not list AVI, while a stored 5 becomes 0.
    m_unlistedRecordType = storedType >= 0 && storedType <= 2 ? storedType : 0;
    selectValue(RecordTypeCombox, storedType);
    if (DeviceLoginMode != 0) {
        m_pLabStorage->hide();
        RecordStorageCombox->hide();
    }
    // RecordTypeChange() is not connected yet, so the sizes are filled by hand, and before
    // selectValue() looks for the stored one.
    fillSizeList(settingIntValue(s->fileRecordType));
    selectValue(RecordSizeCombox, settingIntValue(s->fileMaxSize));
    // Each pair is a text number and the count of days stored for it; the days become the item's
    // data.
    const QPair<int, int> days[] = {{2183, 0}, {998, 7}, {1000, 30}, {1001, 90}, {1002, 180}, {1003, 365}};
    for (const auto &d : days)
        RecordStorageCombox->addItem(languageText(d.first), d.second);
    const int storedDays = settingIntValue(s->fileVideoStorageTime);
    // A number of days missing from the list is kept as it is, a negative one as 0.
    m_unlistedStorageDays = qMax(storedDays, 0);
    selectValue(RecordStorageCombox, storedDays);

    for (YdFileComboBox *c : {configfilevideoBox, configfilepictureBox}) {
        const QString folder = c == configfilevideoBox ? s->videoPath() : s->picturePath();
        c->clear();
        c->addItem(folder);
        c->setToolTip(folder);
        c->fileMode = QFileDialog::Directory;
        c->setDialogMode(QFileDialog::ShowDirsOnly);
        c->setDirectory(folder);
    }
    m_DiskFreecheckBox->setChecked(true);
    m_DiskFreecheckBox->setChecked(readBoolSetting(s->fileIsSetDiskFree));
    lineEdit->setText(QString::number(settingIntValue(s->fileDiskFree)));
    // StateChangeRes() is not connected yet, so the field's state has to follow the check box
    // explicitly.
    lineEdit->setEnabled(readBoolSetting(s->fileIsSetDiskFree));

    for (SoundRow &r : m_rows) {
        r.play->setIcon(QIcon(imagePath(QStringLiteral("home/controlPanel/Config_volume"), true)));
        r.play->setIconSize(QSize(18, 18));
        r.play->setObjectName(QStringLiteral("tablebtn"));
        r.play->setToolTip(languageText(2704));
        // Each key of kSoundRows needs an entry in the settings, as the pointer is used directly
        // here and in restoreDefaults().
        const SettingEntry *e = s->soundEntry(r.kind);
        QString file = read_setting_string(*e);
        // An empty setting shows the default file, so that the row has something to play and to
        // return.
        if (file.isEmpty())
            file = e->defaultValue.toString();
        r.chooser->fileMode = QFileDialog::ExistingFile;
        r.chooser->setNameFilter(tr("Audio File(*.wav)"));
        r.chooser->addItem(file);
        r.chooser->setToolTip(file);
        r.chooser->setDirectory(folderOf(file));
    }
    applyRowRules();

    const bool deviceLogin = DeviceLoginMode != 0;
    // Outside device login the language row is hidden, yet its list is filled below and
    // selectedLanguage() still answers from it.
    m_pLabLanguage->setVisible(deviceLogin);
    languagecomboBox->setVisible(deviceLogin);
    fillLanguageList(languagecomboBox, settingUIntValue(s->customizeLanguageMask),
                     settingUIntValue(s->customizeLanguageCurrent));
    applyColours();
    // Customer profile 2 shows its own rows whatever the rules above did.
    if (s->hasCustomerProfileFlag(kProfilePersonRows)) {
        // Rows named neither here nor in the two calls below keep what applyRowRules() decided, so
        // this block has to come after it.
        for (const char *k : kProfile2Hidden)
            setRowHidden(QLatin1String(k), true);
        setRowHidden(QStringLiteral("persondetection"), false);
        setRowHidden(QStringLiteral("sensorexception"), false);
    }
}

// Hides or shows the whole row and records it in the row's flag. The chooser keeps its file, so
// soundFile() answers for hidden rows as well; an unknown key changes nothing.
void Widget_Config_File::setRowHidden(const QString &kind, bool hidden)
{
    // texts: from kSoundRows[0].text
    for (SoundRow &r : m_rows)
        if (r.kind == kind) {
            r.hidden = hidden;
            r.label->setHidden(hidden);
            r.chooser->setHidden(hidden);
            r.play->setHidden(hidden);
        }
}

// Runs once the rows exist and hides by key. The person and sensor rows are hidden first, so that
// they stay hidden on every way out unless a later rule shows them.
void Widget_Config_File::applyRowRules()
{
    setRowHidden(QStringLiteral("persondetection"), true);
    setRowHidden(QStringLiteral("sensorexception"), true);
    Model_Settings *s = fileSettings();
    if (s->hasCustomerProfileFlag(kProfileLf)) {
        // No device decides the rows in this mode, so the remaining rows and the intelligent group
        // stay as built.
        if (DeviceLoginMode == 0)
            return;
        const YdDevParamWrap *dev = ConfigEnv::instance()->deviceLoginAbilities();
        if (dev && (dev->isIpc() || dev->lowTypeGroupFlag))
            setRowHidden(QStringLiteral("videoexception"), true);
        const QString model = dev ? dev->modelName : QString();
        const SoundModels &m = soundModels();
        // The check for an empty name keeps a missing device from matching a model3 that was not
        // filled in.
        const bool set1 = m.set1.contains(model), model3 = !model.isEmpty() && model == m.model3;
        // With profile 1 in device login, the PIR and alarm input rows appear for model3 alone,
        // and the person row below for models of set1 alone.
        setRowHidden(QStringLiteral("pirexception"), !model3);
        setRowHidden(QStringLiteral("alarminput"), !model3);
        if (set1)
            setRowHidden(QStringLiteral("videoexception"), true);
        setRowHidden(QStringLiteral("persondetection"), !set1);
        // Hides the box as a whole; the hidden flags of the rows inside are not changed by it.
        m_pGroupIntelligent->hide();
        return;
    }
    if (s->hasCustomerProfileFlag(kProfileNoIntelligentRows)) {
        setRowHidden(QStringLiteral("pirexception"), true);
        // Intelligent rows 0 to 10: "pidexception" to "rsdexception".
        int seen = 0;
        // The counter moves on intelligent rows only, because && stops before it for the others.
        // The six alarm sound rows are thus not counted, and "pvdexception", number 11, is the
        // first one left alone. Reordering kSoundRows changes which rows this hides.
        for (SoundRow &r : m_rows)
            if (r.intelligent && seen++ <= 10)
                setRowHidden(r.kind, true);
    }
}

void Widget_Config_File::applyColours()
{
    const Model_Settings *s = fileSettings();
    QString style = QLatin1String(kDefaultColour);
    for (const auto &c : kColours)
        if (s->hasCustomerProfileFlag(c.flag)) {
            // The colour is for the two scroll areas; flag 5 also turns labels, check boxes and
            // group titles white on the whole page.
            style = QLatin1String(c.style);
            if (c.flag == 5)
                setStyleSheet(QStringLiteral("QLabel {color:#ffffff;}QCheckBox {color:#ffffff;}"
                                             "QGroupBox::title {color:#ffffff;}"));
            break;
        }
    // The style goes on the content widget. Its ".QWidget" selector matches plain QWidget objects
    // and not subclasses, so the labels, choosers and buttons inside keep the skin's look.
    m_pScrollSound->widget()->setStyleSheet(style);
    m_pScrollIntelligent->widget()->setStyleSheet(style);
}

void Widget_Config_File::connectSignals()
{
    for (YdFileComboBox *c : {configfilepictureBox, configfilevideoBox}) {
        connect(c, &YdFileComboBox::currentTextChanged, this, &Widget_Config_File::doComboBoxTextChanged);
        // Slots run in the order they were connected, so the tooltip set by AlarmToolTip() is the
        // one that remains.
        connect(c, &YdFileComboBox::currentTextChanged, this, &Widget_Config_File::AlarmToolTip);
    }
    connect(lineEdit, &QLineEdit::textEdited, this, &Widget_Config_File::dotextEditedResponse);
    connect(m_DiskFreecheckBox, &QCheckBox::stateChanged, this, &Widget_Config_File::StateChangeRes);
    // The signal is taken by index, as the overload asks, and the text is looked up for the slot.
    connect(languagecomboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { Languageboxtip(languagecomboBox->itemText(index)); });
    connect(RecordTypeCombox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Widget_Config_File::RecordTypeChange);
    for (int i = 0; i < m_rows.size(); ++i) {
        connect(m_rows[i].chooser, &YdFileComboBox::currentTextChanged, this, &Widget_Config_File::AlarmToolTip);
        // Depends on m_rows and kPlaySlots having the same order; the slot then finds its row
        // again by key.
        connect(m_rows[i].play, &QPushButton::clicked, this, kPlaySlots[i]);
    }
}

// Advises while the user types and leaves the text alone, since a number is often too small until
// its last digit. An empty field or one with letters counts as not a number.
void Widget_Config_File::dotextEditedResponse(const QString &freeDisk)
{
    bool ok = false;
    const int mb = freeDisk.toInt(&ok, 10);
    lineEdit->setFocus();
    QString tip;
    if (!ok)
        tip = languageText(kNotANumberText);
    else if (mb < kMinReserveMb)
        tip = languageText(kReserveTooSmallText);
    lineEdit->setToolTip(tip);
    // Hiding the tip at once makes an earlier warning vanish as soon as the value is acceptable.
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(lineEdit->mapToGlobal(QPoint(0, 0)), tip, lineEdit);
}

// Unticking locks the field and lifts a value below the minimum, so no unusable number is left
// where the user cannot edit it. Text that is no number reads as 0 in this comparison. Ticking
// only unlocks the field.
void Widget_Config_File::StateChangeRes(int state)
{
    if (state == Qt::Unchecked) {
        lineEdit->setEnabled(false);
        if (lineEdit->text().toInt() < kMinReserveMb)
            lineEdit->setText(QString::number(kMinReserveMb));
    } else if (state == Qt::Checked) {
        lineEdit->setEnabled(true);
    }
}

// The sizes on offer depend on the format, so the list is rebuilt and its first entry chosen. With
// no type selected the index is -1, its data reads as 0, and both sizes are listed.
void Widget_Config_File::RecordTypeChange(int index)
{
    fillSizeList(RecordTypeCombox->itemData(index).toInt());
    RecordSizeCombox->setCurrentIndex(0);
}

// The argument is unused; the tooltip is taken from the list's current text.
void Widget_Config_File::Languageboxtip(const QString &) { languagecomboBox->setToolTip(languagecomboBox->currentText()); }

void Widget_Config_File::doComboBoxTextChanged()
{
    configfilepictureBox->setToolTip(configfilepictureBox->currentText());
    configfilevideoBox->setToolTip(configfilevideoBox->currentText());
    // Choosing a folder turns the disk reserve on. If the box was off, this runs StateChangeRes(),
    // which unlocks the field.
    m_DiskFreecheckBox->setChecked(true);
}

// Works only when called through a signal, as sender() is null otherwise and nothing happens. It
// shows the chooser's first item, the same one playSound() plays.
void Widget_Config_File::AlarmToolTip()
{
    if (auto *c = qobject_cast<YdFileComboBox *>(sender()))
        c->setToolTip(c->itemText(0));
}

// The first file played goes to playKeptSound() and is remembered in m_keptSound. Each later press
// finds that name set, stops the kept sound and plays its own file once: pressing row 0 and then
// row 2 keeps the first and plays the second once. An index out of range is ignored.
void Widget_Config_File::playSound(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const QString file = m_rows[row].chooser->itemText(0);
    m_lastPlayed = file;
    ConfigEnv *env = ConfigEnv::instance();
    if (m_keptSound.isEmpty()) {
        m_keptSound = file;
        env->playKeptSound(this, file);
        return;
    }
    env->stopKeptSound(this);
    env->playSoundOnce(file);
}

// Each slot finds its row by the key it plays, so that a slot never plays
// another row's file whatever the order of the rows.
void Widget_Config_File::playRowOf(const char *kind)
{
    // Stops at the first row with this key; a key without a row plays nothing.
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].kind == QLatin1String(kind))
            return playSound(i);
}

// The slots take no argument because kPlaySlots needs one common signature; the bool that
// clicked() sends is dropped by the connection. Each slot has to name the key of the row at its
// own place in that table.
void Widget_Config_File::playalarmsound() { playRowOf("alarminput"); }
void Widget_Config_File::playvideosound() { playRowOf("videoexception"); }
void Widget_Config_File::playmotionsound() { playRowOf("motiondetection"); }
void Widget_Config_File::playpersonsound() { playRowOf("persondetection"); }
void Widget_Config_File::playpirsound() { playRowOf("pirexception"); }
void Widget_Config_File::playofflinesound() { playRowOf("offlineexception"); }
void Widget_Config_File::playpidsound() { playRowOf("pidexception"); }
void Widget_Config_File::playlcdsound() { playRowOf("lcdexception"); }
void Widget_Config_File::playsodsound() { playRowOf("sodexception"); }
void Widget_Config_File::playpdsound() { playRowOf("pdexception"); }
void Widget_Config_File::playfdsound() { playRowOf("fdexception"); }
void Widget_Config_File::playccsound() { playRowOf("ccexception"); }
// The name does not follow the key here: this slot belongs to the "sdexception" row, index 12 in
// both tables.
void Widget_Config_File::playsoundsound() { playRowOf("sdexception"); }
void Widget_Config_File::playcdsound() { playRowOf("cdexception"); }
void Widget_Config_File::playqdsound() { playRowOf("qdexception"); }
void Widget_Config_File::playlpdsound() { playRowOf("lpdexception"); }
void Widget_Config_File::playrsdsound() { playRowOf("rsdexception"); }
void Widget_Config_File::playpvdsound() { playRowOf("pvdexception"); }
void Widget_Config_File::playadsound() { playRowOf("adexception"); }
void Widget_Config_File::playsensorsound() { playRowOf("sensorexception"); }
void Widget_Config_File::playfiredetectsound() { playRowOf("firedetectexception"); }
void Widget_Config_File::playmeasuresound() { playRowOf("measureexception"); }
void Widget_Config_File::playvtsound() { playRowOf("vtrexception"); }
void Widget_Config_File::playintrusion() { playRowOf("intrusion"); }
void Widget_Config_File::playentrance() { playRowOf("regionentrance"); }
void Widget_Config_File::playexiting() { playRowOf("regionexiting"); }

// Puts the defaults into the form and writes nothing. The order matters: the signals are connected
// by now, so selecting a record type can refill the size list.
void Widget_Config_File::restoreDefaults()
{
    Model_Settings *s = fileSettings();
    putFirst(configfilevideoBox, s->defaultVideoPath(), s->defaultVideoPath());
    putFirst(configfilepictureBox, s->defaultPicturePath(), s->defaultPicturePath());
    // setText() sends no textEdited, so the check in dotextEditedResponse() is not run for it.
    lineEdit->setText(QString::number(s->fileDiskFree.defaultValue.toInt()));
    m_DiskFreecheckBox->setChecked(s->fileIsSetDiskFree.defaultValue.toBool());
    // The values kept aside are replaced as well; otherwise a list that does not offer the default
    // would make the getter return the old stored value.
    m_unlistedRecordType = s->fileRecordType.defaultValue.toInt();
    m_unlistedStorageDays = s->fileVideoStorageTime.defaultValue.toInt();
    selectValue(RecordTypeCombox, m_unlistedRecordType);
    selectValue(RecordStorageCombox, m_unlistedStorageDays);
    for (SoundRow &r : m_rows) {
        const QString file = s->soundEntry(r.kind)->defaultValue.toString();
        putFirst(r.chooser, file, folderOf(file));
    }
    // The position of a language depends on which ones the mask offers, so it is worked out from
    // mask and default together.
    languagecomboBox->setCurrentIndex(languageListIndex(settingUIntValue(s->customizeLanguageMask),
                                                        settingUIntValue(s->customizeLanguageDefault)));
    // Has to follow the choice of record type, because RecordTypeChange() rebuilds this list and
    // selects entry 0.
    RecordSizeCombox->setCurrentIndex(s->fileMaxSize.defaultValue.toInt());
    // Index and stored value agree in this list, as initControls() added the items 0 to 2 in
    // order.
    CaptureTypeComboBox->setCurrentIndex(s->fileCaptureType.defaultValue.toInt());
}

// For a caller that found the reserve too small: it points at the field, explains, and puts the
// minimum in place of the entry. The programmed text sends no textEdited, so
// dotextEditedResponse() does not run and replace the tip.
void Widget_Config_File::showReserveTooSmall()
{
    lineEdit->setFocus();
    QToolTip::showText(lineEdit->mapToGlobal(QPoint(0, 0)), languageText(kReserveTooSmallText), lineEdit);
    lineEdit->clear();
    lineEdit->setText(QString::number(kMinReserveMb));
}

QString Widget_Config_File::pictureFolder() const { return configfilepictureBox->currentText(); }
QString Widget_Config_File::videoFolder() const { return configfilevideoBox->currentText(); }
// Empty or non-numeric text gives 0, and the minimum is not applied here, so the caller has to
// compare the result with it.
int Widget_Config_File::diskFreeReserve() const { return lineEdit->text().toInt(); }
bool Widget_Config_File::isDiskFreeAlarmOn() const { return m_DiskFreecheckBox->isChecked(); }
// A build that offers no record type here (profile 1 outside device login),
// or a stored value this build does not list, keeps the stored format: the
// local recorder names its files by it.
int Widget_Config_File::recordType() const { return itemValue(RecordTypeCombox, m_unlistedRecordType); }
// Gives 0, the "1G" entry, when no size is selected.
int Widget_Config_File::maxFileSizeIndex() const { return itemValue(RecordSizeCombox); }
int Widget_Config_File::captureType() const { return itemValue(CaptureTypeComboBox); }
// With 45 days stored and not in the list this returns 45, until the user picks an entry or the
// defaults are restored.
int Widget_Config_File::videoStorageDays() const { return itemValue(RecordStorageCombox, m_unlistedStorageDays); }

// Returns the language's bit from the item's data, or 0 when nothing is selected. `code` may be
// null; otherwise it gets the code fileLanguageCode() has for that bit, also when the bit is 0.
unsigned Widget_Config_File::selectedLanguage(QString *code) const
{
    const unsigned bit = languagecomboBox->currentIndex() < 0 ? 0u : languagecomboBox->currentData().toUInt();
    if (code)
        *code = fileLanguageCode(bit);
    return bit;
}

// Reads the selected text of the row with this key, whether the row is shown or hidden. An unknown
// key gives a null string, which looks the same as an empty chooser to isEmpty().
QString Widget_Config_File::soundFile(const QString &kind) const
{
    for (const SoundRow &r : m_rows)
        if (r.kind == kind)
            return r.chooser->currentText();
    return QString();
}
