/*
 * Builds the group picker's form and turns its two buttons into a result. Clicks travel through
 * string-based connections to moveToclicked() and cancelclicked(), which run whatever step is
 * stored at that moment. The constructor that takes a device fills the combo box from a copy of
 * the device's groups and stores steps that emit doneRequest; the plain constructor stores none,
 * so its user has to supply them. The chosen id is set just before doneRequest is emitted with 1,
 * and moveRequest() wraps such an id and a face into a request body.
 */
#include "ydselectfacegroupdialog.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "ydcombobox.h"
#include "ydsceneimagewidget.h"

#include <QJsonArray>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

enum : int {
    TextMoveTo = 1419,
    SelectGroupTextCancel = 28,
    TextNoGroups = 1203,
};

const char kStrangerName[] = "Stranger";

} // namespace

void YdSelectFaceGroupDialog::setupForm(Form &f, QWidget *w)
{
    // A name the widget already has is kept, so style rules and lookups by that name go on
    // matching.
    if (w->objectName().isEmpty())
        w->setObjectName(QStringLiteral("YdSelectFaceGroupDialog"));
    w->resize(300, 107);
    w->setMinimumSize(300, 100);
    w->setWindowTitle(QStringLiteral("Form"));
    f.gridLayout = new QGridLayout(w);
    f.gridLayout->setObjectName(QStringLiteral("gridLayout"));
    f.verticalLayout = new QVBoxLayout;
    f.verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    f.m_pComboxGroup = new YdXPComboBox(w);
    f.m_pComboxGroup->setObjectName(QStringLiteral("m_pComboxGroup"));
    f.m_pComboxGroup->setMinimumHeight(35);
    f.verticalLayout->addWidget(f.m_pComboxGroup);
    f.horizontalLayout = new QHBoxLayout;
    f.horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    f.m_pBtnMoveto = new QPushButton(w);
    f.m_pBtnMoveto->setObjectName(QStringLiteral("m_pBtnMoveto"));
    f.m_pBtnMoveto->setMinimumHeight(35);
    f.m_pBtnCancel = new QPushButton(w);
    f.m_pBtnCancel->setObjectName(QStringLiteral("m_pBtnCancel"));
    f.m_pBtnCancel->setMinimumHeight(35);
    f.horizontalLayout->addWidget(f.m_pBtnMoveto);
    f.horizontalLayout->addWidget(f.m_pBtnCancel);
    f.verticalLayout->addLayout(f.horizontalLayout);
    f.gridLayout->addLayout(f.verticalLayout, 0, 0);
    // The slots are looked up by name at run time: renaming one in the class of `w` still compiles
    // but leaves its button without effect.
    QObject::connect(f.m_pBtnMoveto, SIGNAL(clicked()), w, SLOT(moveToclicked()));
    QObject::connect(f.m_pBtnCancel, SIGNAL(clicked()), w, SLOT(cancelclicked()));
}

YdSelectFaceGroupDialog::YdSelectFaceGroupDialog(QWidget *parent) : Widget_DialogBase(parent)
{
    setupForm(m_form, this);
    m_form.m_pBtnMoveto->setText(languageText(TextMoveTo));
    m_form.m_pBtnCancel->setText(languageText(SelectGroupTextCancel));
    // The application style sheet styles table buttons by this name.
    m_form.m_pBtnMoveto->setObjectName(QStringLiteral("tablebtn"));
    m_form.m_pBtnCancel->setObjectName(QStringLiteral("tablebtn"));
}

YdSelectFaceGroupDialog::YdSelectFaceGroupDialog(QWidget *parent, DeviceIteminfo *device)
    : Widget_DialogBase(parent), m_device(device)
{
    setupForm(m_form, this);
    // Replaces the names given by setupForm(), so findChild() with the old names no longer finds
    // the buttons; m_form still reaches them.
    m_form.m_pBtnMoveto->setObjectName(QStringLiteral("tablebtn"));
    m_form.m_pBtnCancel->setObjectName(QStringLiteral("tablebtn"));
    if (device)
        m_groups = device->m_faceGroups;
    // A null device leaves the copy empty and takes this path too.
    if (m_groups.isEmpty()) {
        sceneToast(TextNoGroups, false);
        return;
    }
    int position = 0;
    for (auto it = m_groups.cbegin(); it != m_groups.cend(); ++it) {
        const QString name = it.value().value(QLatin1String("Name")).toString();
        if (name == QLatin1String(kStrangerName) || it.key() == kStrangerGroupId)
            continue;
        // The position advances for offered groups alone, so it has no gaps: keys 2, 4 and 7 give
        // 0 for key 2 and 1 for key 7.
        m_form.m_pComboxGroup->addItem(name, position++);
    }
    m_form.m_pBtnMoveto->setText(languageText(TextMoveTo));
    m_form.m_pBtnCancel->setText(languageText(SelectGroupTextCancel));
    m_cancelStep = [this] { emit doneRequest(-1, nullptr); };
    // Finds the group by the text shown, in ascending key order, so of two offered groups with the
    // same name the lower key wins. Without a match nothing is emitted.
    m_moveToStep = [this] {
        const QString chosen = m_form.m_pComboxGroup->currentText();
        for (auto it = m_groups.cbegin(); it != m_groups.cend(); ++it) {
            if (it.value().value(QLatin1String("Name")).toString() != chosen)
                continue;
            // Only a group that was offered: an excluded one of the same name
            // is never the target.
            if (it.key() == kStrangerGroupId || chosen == QLatin1String(kStrangerName))
                continue;
            // Stored before the signal, because a directly connected receiver may read
            // chosenGroupId() during the emit. The id comes from the group's "Id" entry, not from
            // the map key.
            m_chosenGroupId = it.value().value(QLatin1String("Id")).toInt();
            emit doneRequest(1, nullptr);
            return;
        }
    };
}

QJsonObject YdSelectFaceGroupDialog::moveRequest(const QJsonObject &face, int groupId)
{
    // Count has to equal the length of FaceInfo, which is one face here.
    return QJsonObject{{QStringLiteral("version"), QStringLiteral("1.0")},
                       {QStringLiteral("data"), QJsonObject{{QStringLiteral("Count"), 1},
                                                            {QStringLiteral("FaceInfo"), QJsonArray{face}},
                                                            {QStringLiteral("Group"), groupId}}}};
}

void YdSelectFaceGroupDialog::moveToclicked()
{
    // Calling an empty std::function throws std::bad_function_call, so an unset step is tested for
    // first.
    if (m_moveToStep)
        m_moveToStep();
}

void YdSelectFaceGroupDialog::cancelclicked()
{
    if (m_cancelStep)
        m_cancelStep();
}
