#include "logenv.h"

#include "logincontext.h"
#include "model_msghelper.h"
#include "widget_dialogbase.h"
#include "ydaccounttablemodel.h"
#include "ydchanneldata.h"
#include "ydusertable.h"

namespace {
LogEnv s_default;
LogEnv *s_installed = nullptr;

LogUser toLogUser(const YdUser &u) { return {u.ID, u.Name, int(u.Type)}; }
} // namespace

LogChannel logChannelOf(const ydChannelData &channel)
{
    return {qint64(channel.row.ID), qint64(channel.row.GroupID), qint64(channel.row.DeviceID), channel.row.Name};
}

LogEnv *LogEnv::instance() { return s_installed ? s_installed : &s_default; }

void LogEnv::install(LogEnv *env) { s_installed = env; }

bool LogEnv::currentUser(LogUser *user) const
{
    const YdUser *u = LoginContext::instance().currentUser();
    if (!u)
        return false;
    *user = toLogUser(*u);
    return true;
}

QList<LogUser> LogEnv::accounts() const
{
    QList<LogUser> out;
    if (const ydAccountTableModel *m = LoginContext::instance().accountModel())
        for (const YdUser *u : m->rows())
            out << toLogUser(*u);
    return out;
}

void LogEnv::showMessage(const QString &text, bool success, int titleKind, int timeoutMs)
{
    if (Model_MsgHelper *h = Model_MsgHelper::instance())
        h->showMessage(text, success, titleKind, false, timeoutMs, true);
}

bool LogEnv::confirm(QWidget *parent, const QString &text, const QString &title)
{
    return askConfirm(text, title, parent);
}
