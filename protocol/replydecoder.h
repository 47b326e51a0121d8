#pragma once
// The client's fast reading of a reply: one pass over the bytes, tables straight into column arrays,
// no JSON tree in between.
//
// It takes only replies in the shape this program's server writes (docs/protocol.md):
//   {"values":[{"ordinal":N,"kind":K,"value":V} or {"ordinal":N,"kind":"table"|"datapacket",
//   "columns":[{"name":..,"type":..},..],"rows":[[cell,..],..]}, ..]}
// with "kind" before "value"/"columns" and "columns" before "rows", every member once, and every
// cell of its column's type. Anything else (an error reply, another member order, a malformed text,
// a cell the tree decoder would refuse, a number or escape whose reading differs between JSON
// libraries) is "not mine": the caller then reads the reply the slow way, which gives the verdict
// and the error message. So the fast path never decides what is accepted; it only avoids the tree
// for what is plainly well formed.

#include "protocol/columntable.h"
#include "protocol/wire.h"

#include <QByteArray>
#include <vector>

namespace velun::wire {

struct FastEntry
{
    int ordinal = 0;
    Kind kind = Kind::Text;
    ColumnTable table; // Kind::Table and Kind::DataPacket
    // Any other kind: where the entry's object ({"ordinal":..,"kind":..,"value":..}) lies in the payload,
    // to be read with entryDepthLimits() by the tree decoders (such values are small).
    qsizetype begin = 0;
    qsizetype size = 0;
};

// true: `out` holds every entry of the reply, in order. false: not in the shape above; `out` is then
// unspecified. Never throws for malformed input.
bool decodeReplyFast(const QByteArray& payload, std::vector<FastEntry>& out);

// The limits to parse an entry's bytes alone with, so that it is refused exactly when the whole
// reply would be: the entry object sits two levels deep in the reply (the root object, the array).
json::Limits entryDepthLimits();

} // namespace velun::wire
