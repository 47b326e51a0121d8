#pragma once
// The store failed: travels as class "EDatabaseError". Every backend raises it for what its driver
// refuses; the text is the driver's.

#include "protocol/errors.h"

namespace velun::appserver {

class DatabaseError : public VelunError
{
public:
    using VelunError::VelunError;
    QString className() const override { return QStringLiteral("EDatabaseError"); }
};

} // namespace velun::appserver
