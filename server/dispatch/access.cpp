/*
 * Answers access questions the server methods share: maySeeCustomer decides by user type whether a
 * customer may be acted for, clientVersion reads the announced version with a fallback, and
 * nowText stamps the local time.
 */
#include "server/dispatch/access.h"

#include <QDateTime>

namespace velun::appserver {

bool maySeeCustomer(store::Store& store, const store::MachineUser& user, int customerNo)
{
    // Zero and negative customer numbers are refused before any store lookup.
    if (customerNo <= 0)
        return false;
    if (customerNo == user.customerNo)
        return true;
    if (user.type == 2)
        return store.customerExists(customerNo);
    if (user.type == 1 && user.repNo > 0)
        return store.customerHasRep(customerNo, user.repNo);
    return false;
}

int clientVersion(store::Store& store)
{
    bool ok = false;
    const int v = store.setting(store::kClientVersionKey).toInt(&ok);
    return ok && v > 0 ? v : store::kDefaultClientVersion;
}

QString nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace velun::appserver
