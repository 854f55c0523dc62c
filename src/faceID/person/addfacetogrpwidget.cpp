#include "addfacetogrpwidget.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "ydcombobox.h"

#include <QJsonObject>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
enum : int { TextAdd = 720 };
const char kStrangerName[] = "Stranger";
} // namespace

AddFaceToGrpWidget::AddFaceToGrpWidget(DeviceIteminfo *device, int kind, QWidget *parent)
    : Widget_DialogBase(parent), m_form(new Form), m_device(device), m_kind(kind)
{
    setObjectName(QStringLiteral("AddFaceToGrpWidget"));
    resize(280, 170);
    setMinimumSize(280, 170);
    setMaximumWidth(500);
    m_form->verticalLayout = new QVBoxLayout(this);
    m_form->verticalLayout->setSpacing(14);
    m_form->verticalLayout->setContentsMargins(15, 50, 15, 60);
    m_form->m_ComGrp = new YdXPComboBox(this);
    m_form->m_ComGrp->setObjectName(QStringLiteral("m_ComGrp"));
    m_form->m_ComGrp->setMinimumHeight(35);
    m_form->verticalLayout->addWidget(m_form->m_ComGrp);
    m_form->m_BtnAdd = new QPushButton(this);
    m_form->m_BtnAdd->setMinimumHeight(35);
    m_form->m_BtnAdd->setText(languageText(TextAdd));
    // The application style sheet styles table buttons by this name.
    m_form->m_BtnAdd->setObjectName(QStringLiteral("tablebtn"));
    m_form->verticalLayout->addWidget(m_form->m_BtnAdd);
    connect(m_form->m_BtnAdd, &QPushButton::clicked, this, &AddFaceToGrpWidget::onBtnAddClicked);
    fillGroups();
    // Nothing to choose: an add would name no group at all.
    m_form->m_BtnAdd->setEnabled(m_form->m_ComGrp->count() > 0);
}

AddFaceToGrpWidget::~AddFaceToGrpWidget()
{
    delete m_form;
}

bool AddFaceToGrpWidget::usableFaceGroup(qint64 id, const QJsonObject &group)
{
    return id != kStrangerFaceGroup && group.value(QLatin1String("Name")).toString() != QLatin1String(kStrangerName);
}

void AddFaceToGrpWidget::fillGroups()
{
    if (!m_device)
        return;
    if (m_kind == FaceGroups) {
        for (auto it = m_device->m_faceGroups.cbegin(); it != m_device->m_faceGroups.cend(); ++it)
            if (usableFaceGroup(it.key(), it.value()))
                m_form->m_ComGrp->addItem(it.value().value(QLatin1String("Name")).toString(), it.key());
    } else if (m_kind == PlateGroups) {
        for (auto it = m_device->m_plateGroups.cbegin(); it != m_device->m_plateGroups.cend(); ++it)
            if (it.key() != kStrangerPlateGroup)
                m_form->m_ComGrp->addItem(it.value().value(QLatin1String("Name")).toString(), it.key());
    }
}

void AddFaceToGrpWidget::onBtnAddClicked()
{
    if (m_form->m_ComGrp->currentIndex() < 0)
        return;
    m_groupId = m_form->m_ComGrp->currentData(Qt::UserRole).toLongLong();
    emit doneRequest(1, nullptr);
}
