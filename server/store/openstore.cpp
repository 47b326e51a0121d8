#include "server/store/openstore.h"

#include "server/store/postgresql/postgresstore.h"
#include "server/store/sqlite/sqlitestore.h"

namespace velun::appserver::store {

bool isPostgresLocation(const QString& location)
{
    return location.startsWith(u"postgresql://", Qt::CaseInsensitive) ||
           location.startsWith(u"postgres://", Qt::CaseInsensitive);
}

std::unique_ptr<Store> openStore(const QString& location)
{
    if (isPostgresLocation(location))
        return makePostgresStore(location);
    return std::make_unique<SqliteStore>(location);
}

} // namespace velun::appserver::store
