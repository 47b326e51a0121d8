#pragma once
// Opens the store a server or an admin command is pointed at:
//   postgresql://user@host:port/dbname (or postgres://...)  a PostgreSQL database
//   anything else                                            an SQLite file
// The store comes back unmigrated; whoever opens it calls migrate().

#include "server/store/store.h"

#include <memory>

namespace velun::appserver::store {

// Whether a location names a PostgreSQL database rather than a file.
bool isPostgresLocation(const QString& location);

std::unique_ptr<Store> openStore(const QString& location);

} // namespace velun::appserver::store
