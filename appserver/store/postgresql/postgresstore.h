#pragma once
// The PostgreSQL store, on the same Qt SQL base as the SQLite one (sqlstore.h).

#include "appserver/store/store.h"

#include <memory>

namespace velun::appserver::store {

// url: postgresql://user[:password]@host[:port]/dbname
std::unique_ptr<Store> makePostgresStore(const QString& url);

} // namespace velun::appserver::store
