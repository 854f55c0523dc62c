#pragma once
// What the benchmarks that start the whole program in a child process share:
// the devices they put into its profile, the child's resident memory, and
// its start-up dialogs answered at once so that the figures are the start-up
// work and not a person's typing.

#include "dbrecords.h"
#include "dialog_base.h"
#include "freed_memory.h"
#include "mainwindow.h"
#include "widget_superuser_register.h"
#include "widget_userlogin.h"
#include "ydcombobox.h"
#include "ydequipmenttable.h"
#include "ydlineedit.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

namespace benchprog {

// Puts `d` into `entries` as entry `i`, in a group of its own name under the
// root, with one channel for each of `channelNames`.
inline void addDeviceEntry(YdEquipmentTable::NewDeviceMap &entries, int i, YdDeviceRecord *d,
                           const QStringList &channelNames)
{
    auto *g = new YdGroupRecord;
    g->Name = d->Name;
    g->parentID = 1;
    g->GroupType = 1;
    QList<YdChannelRecord *> chs;
    for (int c = 0; c < channelNames.size(); ++c) {
        auto *ch = new YdChannelRecord;
        ch->Name = channelNames.at(c);
        ch->NO = quint64(c);
        chs << ch;
    }
    entries.insert(i, {d, g, chs});
}

// Lifts the main window's load wait and answers each start-up dialog once
// as it comes up: the first start's administrator registration (with
// `password`), and later starts' login as admin. `dialogs` polls for them
// until the caller stops it once the main window is there.
inline void answerStartupDialogs(QTimer &dialogs, const char *password)
{
    MainWindow::setLoadWaitBounds(0, 600000);
    QObject::connect(&dialogs, &QTimer::timeout, [password] {
        auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible() || dlg->property("answered").toBool())
            return;
        dlg->setProperty("answered", true);
        if (auto *s = qobject_cast<Widget_SuperUser_register *>(dlg->content())) {
            s->m_pEdtPwd->setText(password);
            s->m_pEdtPwdConfirm->setText(password);
            s->onBtnNextClicked();
            s->m_pComQ1->setCurrentIndex(1);
            s->m_pComQ2->setCurrentIndex(2);
            s->m_pEdtAnswer1->setText("a");
            s->m_pEdtAnswer2->setText("b");
            s->m_pChkLoginLater->setChecked(true);
            s->onBtnFinishClicked();
        } else if (auto *l = qobject_cast<Widget_UserLogin *>(dlg->content())) {
            l->m_EdtAccountName->setEditText("admin");
            l->m_EdtAccountPwd->setText(password);
            l->m_pBtnAccountLogin->click();
        }
    });
    dialogs.start(0);
}

} // namespace benchprog
