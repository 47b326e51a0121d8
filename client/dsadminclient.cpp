/*
 * Base of the server-method proxy. It binds to a connection that must exist and creates each
 * method's command lazily in a caller-owned slot. It also converts login records for requests.
 */
#include "client/dsadminclient.h"

#include "client/connection.h"
#include "protocol/errors.h"

namespace velun {
namespace {

DBXConnection& checkedLink(DBXConnection* link)
{
    // Throwing here, before the reference member is bound, keeps the proxy from holding a null
    // link.
    if (!link)
        throw ConnectionError(QStringLiteral("Sunucu bağlantısı yok"));
    return *link;
}

} // namespace

TDSAdminClient::TDSAdminClient(DBXConnection* dbxConnection) : FDBXConnection(checkedLink(dbxConnection)) {}

TDSAdminClient::~TDSAdminClient() = default;

DBXCommand& TDSAdminClient::command(std::unique_ptr<DBXCommand>& slot, const char16_t* method)
{
    // The slot is filled only after prepare() succeeds, so a failing call leaves it empty for a
    // retry and is not counted.
    if (!slot) {
        auto created = std::make_unique<DBXCommand>(FDBXConnection);
        created->setCommandType(kServerMethodCommandType);
        created->setCommandText(wire::kCommandPrefix + QString::fromUtf16(method));
        created->prepare();
        slot = std::move(created);
        ++m_preparedCommands;
    }
    return *slot;
}

json::Value TDSAdminClient::loginRecordJson(const std::optional<TSonucBilgisi>& record)
{
    return record ? records::toJson(*record) : json::Value();
}

} // namespace velun
