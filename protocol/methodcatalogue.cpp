// The catalogue's entries are generated from servermethods.txt (methodCatalogue() in the generated
// methodcatalogue_table.cpp); what follows does not depend on the table.
#include "protocol/methodcatalogue.h"

namespace velun {

wire::Kind wireKindOf(ParamKind k)
{
    using K = ParamKind;
    switch (k) {
    case K::Text: return wire::Kind::Text;
    case K::Int32: return wire::Kind::Int32;
    case K::Int64: return wire::Kind::Int64;
    case K::Double: return wire::Kind::Double;
    case K::Boolean: return wire::Kind::Boolean;
    case K::LoginRecord:
    case K::Record: return wire::Kind::Record;
    case K::Table: return wire::Kind::Table;
    case K::DataPacket: return wire::Kind::DataPacket;
    case K::Stream: return wire::Kind::Stream;
    case K::Nothing: break;
    }
    return wire::Kind::Text;
}

int MethodSignature::inputCount() const
{
    int n = 0;
    for (const ParamSignature& p : params)
        n += p.out ? 0 : 1;
    return n;
}

const MethodSignature* findMethod(QStringView name)
{
    for (const MethodSignature& s : methodCatalogue())
        if (s.name == name)
            return &s;
    return nullptr;
}

} // namespace velun
