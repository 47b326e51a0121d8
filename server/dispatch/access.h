#pragma once
// What many server methods share: which customers a user may act for, the client version the server
// announces, and the values the store's texts and dates are written as.

#include "server/store/store.h"

#include <QString>

namespace velun::appserver {

// Own customer for everyone; type 1 also the customers of the same representative; type 2 every customer.
bool maySeeCustomer(store::Store& store, const store::MachineUser& user, int customerNo);

// The version clients must have; kDefaultClientVersion when the setting is missing or not a positive number.
int clientVersion(store::Store& store);

// A text for a NOT NULL column: "" from the wire may arrive as a null QString.
inline QString nonNull(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

// Local time as the store's date columns keep it.
QString nowText();

} // namespace velun::appserver
