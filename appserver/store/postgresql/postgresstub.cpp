// Stands in for the PostgreSQL store in a build without it.
#include "appserver/store/postgresql/postgresstore.h"

namespace velun::appserver::store {

std::unique_ptr<Store> makePostgresStore(const QString&)
{
    throw DatabaseError(QStringLiteral("PostgreSQL desteği yok"));
}

} // namespace velun::appserver::store
