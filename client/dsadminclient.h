#pragma once
// The base of the generated proxy TServerMethods1Client: the connection it calls on, the
// instance-owner flag, the command of each server method made and prepared on first use, and the
// conversions of login records and record results every operation shares.

#include "client/dbxcommand.h"
#include "protocol/baglantiu.h"
#include "protocol/recordcodec.h"

#include <memory>
#include <optional>

namespace velun {

class DBXConnection;

class TDSAdminClient
{
public:
    // Throws ConnectionError when there is no connection.
    explicit TDSAdminClient(DBXConnection* dbxConnection);
    ~TDSAdminClient();
    TDSAdminClient(const TDSAdminClient&) = delete;
    TDSAdminClient& operator=(const TDSAdminClient&) = delete;

    bool instanceOwner() const { return FInstanceOwner; }
    // How many commands this proxy has prepared so far.
    int preparedCommands() const { return m_preparedCommands; }

protected:
    // The method's command in its slot, created and prepared on the first call.
    DBXCommand& command(std::unique_ptr<DBXCommand>& slot, const char16_t* method);

    // A login record argument in its JSON form; no record is a null value.
    static json::Value loginRecordJson(const std::optional<TSonucBilgisi>& record);

    // The record result at ordinal as a value of its own; a null record is no record.
    template <class R> static std::optional<R> recordResult(const DBXCommand& command, int ordinal)
    {
        const json::Value& value = command.getRecord(ordinal);
        if (value.isNull())
            return std::nullopt;
        return records::fromJson<R>(value);
    }

    DBXConnection& FDBXConnection;
    bool FInstanceOwner = true;

private:
    int m_preparedCommands = 0;
};

} // namespace velun
