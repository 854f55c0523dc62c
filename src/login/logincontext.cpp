#include "logincontext.h"

#include "model_settings.h"
#include "ydcuruserright.h"

#include <QSettings>
#include "ydusertable.h"

LoginContext &LoginContext::instance()
{
    static LoginContext c;
    return c;
}

void LoginContext::setCurrentUser(YdUser *user)
{
    // The rights are built outside the lock (a blocking database job) and
    // swapped in under it, so a hand-over never meets a deleted object.
    auto *fresh = new YdCurUserRight(user);
    YdCurUserRight *old = nullptr;
    YdUser *oldUser = nullptr;
    {
        std::lock_guard<std::mutex> l(m_lock);
        old = m_rights;
        m_rights = fresh;
        if (m_currentUser != user)
            oldUser = m_currentUser;
        m_currentUser = user;
    }
    delete old;
    // The account model may list the previous record as its single row; it
    // drops that row before it makes another user current.
    delete oldUser;
}

void LoginContext::handOverChannelRight(qint64 groupChannelId, YdChannelRight *right)
{
    std::lock_guard<std::mutex> l(m_lock);
    if (m_rights)
        m_rights->addChannelRight(groupChannelId, right);
    else
        delete right;
}

QList<qint64> LoginContext::listedAccountIds() const
{
    std::lock_guard<std::mutex> l(m_lock);
    return m_listed;
}

void LoginContext::setListedAccountIds(const QList<qint64> &ids)
{
    std::lock_guard<std::mutex> l(m_lock);
    m_listed = ids;
}

void LoginContext::showMessage(const QString &text, bool success) const
{
    if (m_hooks.showMessage && !text.isEmpty())
        m_hooks.showMessage(text, success);
}

void LoginContext::writeSetting(const QString &key, const QVariant &value) const
{
    if (m_hooks.writeSetting)
        m_hooks.writeSetting(key, value);
    else
        Model_Settings::qsettings()->setValue(key, value);
}

void LoginContext::reset()
{
    YdCurUserRight *old;
    YdUser *oldUser;
    {
        std::lock_guard<std::mutex> l(m_lock);
        old = m_rights;
        oldUser = m_currentUser;
        m_rights = nullptr;
        m_currentUser = nullptr;
        m_listed.clear();
    }
    delete old;
    delete oldUser;
    m_accountModel = nullptr;
    m_env = nullptr;
    m_deviceTarget = nullptr;
    m_recentLogins = nullptr;
    m_hooks = LoginHooks();
    m_settings = LoginSettings();
}
