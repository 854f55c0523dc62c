#include "ydremoteswitchsettingvlanitem.h"

#include "language_text.h"
#include "skin_paths.h"
#include "switchtoast.h"
#include "ydlineedit.h"
#include "ydswitchdevsimulation.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegExpValidator>

namespace {

constexpr int kNameText = 2471, kUntaggedText = 2464, kTaggedText = 2465, kVlanSaveText = 221, kCancelText = 28,
              kIdHint = 2472, kNameHint = 2473, kNoIdText = 2474, kIdRangeText = 2475, kNoNameText = 2476,
              kIdTakenText = 2477, kNameTakenText = 2478;

QPushButton *dialogButton(int text, QWidget *parent)
{
    auto *b = new QPushButton(languageText(text), parent);
    b->setObjectName(QStringLiteral("tablebtn"));
    b->setMinimumSize(80, 35);
    return b;
}

QLabel *legendPicture(const QString &name, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setFixedSize(40, 40);
    l->setPixmap(QPixmap(imagePath(name)).scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return l;
}

} // namespace

const char *ydRemoteSwitchSettingVlanItem::idPattern()
{
    return "(^[4][0][9][0-4]$|^[4][0][0-8][0-9]$|^[1-3][0-9][0-9][0-9]$|^?[0-9][0-9][0-9]$|^?[0-9][0-9]$|^?[0-9]|[2-9]$)";
}

QString ydRemoteSwitchSettingVlanItem::namePattern()
{
    return QStringLiteral("^[A-Za-z0-9_\\x4e00-\\x9fa5]{1,12}$");
}

ydRemoteSwitchSettingVlanItem::ydRemoteSwitchSettingVlanItem(QWidget *parent) : Widget_DialogBase(parent)
{
    resize(1081, 476);
    auto *grid = new QGridLayout(this);
    m_pLabPVIDN = new QLabel(QStringLiteral("VLAN ID:"), this);
    m_pLinePVID = new ydBaseLineEdit(this);
    m_pLabEntryNameN = new QLabel(languageText(kNameText) + QLatin1Char(':'), this);
    m_pLineEntryName = new ydBaseLineEdit(this);
    for (ydBaseLineEdit *f : {m_pLinePVID, m_pLineEntryName}) {
        f->setMinimumHeight(30);
        f->setMaximumWidth(300);
    }
    m_pLinePVID->setObjectName(QStringLiteral("m_pLinePVID"));
    m_pLineEntryName->setObjectName(QStringLiteral("m_pLineEntryName"));
    m_pLinePVID->setPlaceholderText(languageText(kIdHint));
    m_pLineEntryName->setPlaceholderText(languageText(kNameHint));
    grid->addWidget(m_pLabPVIDN, 0, 0);
    grid->addWidget(m_pLinePVID, 0, 1);
    grid->addWidget(m_pLabEntryNameN, 1, 0);
    grid->addWidget(m_pLineEntryName, 1, 1);

    m_pRadUntagged = new QRadioButton(languageText(kUntaggedText), this);
    m_pRadTagged = new QRadioButton(languageText(kTaggedText), this);
    auto *radios = new QHBoxLayout;
    for (QRadioButton *r : {m_pRadUntagged, m_pRadTagged}) {
        r->setMinimumSize(80, 35);
        r->setIconSize(QSize(40, 40));
        radios->addWidget(r);
    }
    m_pRadUntagged->setIcon(QIcon(imagePath(QStringLiteral("Switch/switchBlue"))));
    m_pRadTagged->setIcon(QIcon(imagePath(QStringLiteral("Switch/switchGreen"))));
    radios->addStretch(1);
    grid->addLayout(radios, 2, 0, 1, 2);

    m_panel = new ydSwitchDevSimulation(this);
    m_panel->setObjectName(QStringLiteral("widget"));
    m_panel->setMinimumSize(800, 200);
    grid->addWidget(m_panel, 3, 0, 1, 3);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(legendPicture(QStringLiteral("Switch/switchBlue"), this));
    m_pLabUntaggedLab = new QLabel(languageText(kUntaggedText), this);
    bottom->addWidget(m_pLabUntaggedLab);
    bottom->addWidget(legendPicture(QStringLiteral("Switch/switchGreen"), this));
    m_pLabTaggedLab = new QLabel(languageText(kTaggedText), this);
    bottom->addWidget(m_pLabTaggedLab);
    bottom->addStretch(1);
    m_pBtnSave = dialogButton(kVlanSaveText, this);
    m_pBtnCancel = dialogButton(kCancelText, this);
    bottom->addWidget(m_pBtnSave);
    bottom->addWidget(m_pBtnCancel);
    grid->addLayout(bottom, 4, 0, 1, 3);
    grid->setColumnStretch(2, 1);

    m_pLinePVID->setValidator(new QRegExpValidator(QRegExp(QLatin1String(idPattern())), m_pLinePVID));
    m_pLineEntryName->setValidator(new QRegExpValidator(QRegExp(namePattern()), m_pLineEntryName));
    m_pRadUntagged->setChecked(true);

    connect(m_pLinePVID, &QLineEdit::textEdited, this, &ydRemoteSwitchSettingVlanItem::onPVIDchange);
    connect(m_pRadUntagged, &QRadioButton::clicked, this, &ydRemoteSwitchSettingVlanItem::onUntaggedClicked);
    connect(m_pRadTagged, &QRadioButton::clicked, this, &ydRemoteSwitchSettingVlanItem::onTaggedClicked);
    connect(m_pBtnSave, &QPushButton::clicked, this, &ydRemoteSwitchSettingVlanItem::onSaveClicked);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &ydRemoteSwitchSettingVlanItem::onCancelClicked);
    connect(this, &ydRemoteSwitchSettingVlanItem::unTagClicked, m_panel, &ydSwitchDevSimulation::setUnTaggedClicked);
}

void ydRemoteSwitchSettingVlanItem::setVlanEntry(const VlanEntry &entry)
{
    if (entry.vlanId < kLowestId) {
        m_pLinePVID->clear();
        m_pLineEntryName->clear();
        m_pLinePVID->setEnabled(true);
        m_editMode = AddMode;
    } else {
        // An existing entry keeps its id.
        m_pLinePVID->setText(QString::number(entry.vlanId));
        m_pLinePVID->setEnabled(false);
        m_pLineEntryName->setText(entry.alias);
        m_editMode = ModifyMode;
    }
    m_panel->setVlanEntry(entry);
}

void ydRemoteSwitchSettingVlanItem::setVlanData(const QJsonArray &members, const QJsonArray &portPvids)
{
    m_panel->setLayoutKind(ydSwitchDevSimulation::Layout16);
    m_panel->setVlanData(members, portPvids);
    m_existingMembers = members;
}

int ydRemoteSwitchSettingVlanItem::vlanId() const { return m_pLinePVID->text().toInt(); }

QString ydRemoteSwitchSettingVlanItem::entryName() const { return m_pLineEntryName->text(); }

QJsonArray ydRemoteSwitchSettingVlanItem::vlanMembers() { return m_panel->vlanMembers(); }

QJsonArray ydRemoteSwitchSettingVlanItem::portPvids() const { return m_panel->portPvids(); }

void ydRemoteSwitchSettingVlanItem::onPVIDchange(const QString &pvid)
{
    VlanEntry e;
    e.alias = m_pLineEntryName->text();
    e.vlanId = pvid.toInt();
    m_panel->setVlanEntry(e);
}

void ydRemoteSwitchSettingVlanItem::onUntaggedClicked() { emit unTagClicked(true); }

void ydRemoteSwitchSettingVlanItem::onTaggedClicked() { emit unTagClicked(false); }

void ydRemoteSwitchSettingVlanItem::onSaveClicked()
{
    const auto refuse = [](int text) { yd::sw::switchToast(languageText(text), false); };
    if (m_pLinePVID->text().isEmpty())
        return refuse(kNoIdText);
    const int id = vlanId();
    if (id < kLowestId || id > kHighestId)
        return refuse(kIdRangeText);
    const QString name = entryName();
    if (name.isEmpty())
        return refuse(kNoNameText);
    for (const QJsonValue &v : qAsConst(m_existingMembers)) {
        const QJsonObject m = v.toObject();
        const int memberId = m.value(QLatin1String("vlan_id")).toInt();
        if (memberId == id && m_editMode == AddMode)
            return refuse(kIdTakenText);
        if (m.value(QLatin1String("custom_alias")).toString() == name &&
            (m_editMode == AddMode || memberId != id))
            return refuse(kNameTakenText);
    }
    emit doneRequest(1, nullptr);
}

void ydRemoteSwitchSettingVlanItem::onCancelClicked() { emit doneRequest(-1, nullptr); }
