#include "methods/TClientRule.h"

#include "connection/SessionState.h"
#include "methods/AccountPacket.h"
#include "program/ServiceContext.h"
#include "stores/AccountStore.h"

using namespace Qt::StringLiterals;

TClientRule::TClientRule(MethodScope scope)
    : m_scope(scope)
{
}

bool TClientRule::CheckUser(const QString &aUser, const QString &aPassword, const QString &aHDid, QString &oMessage,
                            int &oRemainDay, QDateTime &aDate)
{
    Q_UNUSED(aHDid) // the stand-in binds no account to a workstation
    aDate = GetCurDateTime();
    const QDate today = aDate.date();
    oMessage.clear();
    m_scope.session.signedInAccount.clear();
    const std::optional<Account> account = AccountStore(m_scope.database).find(aUser);
    if (!account) {
        oMessage = u"用户不存在，请检查登录设置"_s;
        oRemainDay = UnknownUser;
        return false;
    }
    // The password first, so that a wrong one learns nothing of the expiry.
    SignInThrottle &throttle = m_scope.context.signInThrottle;
    throttle.admit(account->name, m_scope.session.peer);
    const bool matches = account->password.matches(aPassword);
    throttle.settle(account->name, m_scope.session.peer, matches);
    if (!matches) {
        oMessage = u"密码错误，请重新设置登录密码"_s;
        oRemainDay = WrongPassword;
        return false;
    }
    if (account->expires.isValid() && today > account->expires) {
        oMessage = u"账户已于"_s + account->expires.toString(u"yyyy-MM-dd"_s) + u"到期，请续费后再使用"_s;
        oRemainDay = Expired;
        return false;
    }
    oRemainDay = account->expires.isValid() ? static_cast<int>(today.daysTo(account->expires)) : NeverExpires;
    m_scope.session.signedInAccount = account->name;
    return true;
}

QByteArray TClientRule::GetByUserName(const QString &aUserName)
{
    return AccountPacket::write(AccountStore(m_scope.database).find(aUserName));
}

QDateTime TClientRule::GetCurDateTime()
{
    return m_scope.context.clock->now();
}
