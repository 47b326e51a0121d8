// The files tab: the list of published documents and the download of one. docs/server.md, "Documents",
// gives the rules.
//
// Neither method gets a login record: the list is the same for everyone, and a document is named by
// its number only. An unknown, withdrawn or unreadable document gives size 0, an empty name and an
// empty stream, never an error.

#include "server/dispatch/dispatcher.h"
#include "server/dispatch/methodargs.h"
#include "server/methods/documentfiles.h"
#include "server/methods/methods.h"

namespace velun::appserver {
namespace {

using F = FieldType;

// SIRANO the number BelgeIndir takes; ACIKLAMA the description the list shows; DOSYAYOL the name the
// file is saved under (never a path of the server); BOYUT its size in bytes.
void dosyaListesi(CallContext& ctx, const DosyaListesiArgs&, Reply& reply)
{
    TableData t;
    t.columns = {
        ColumnDef{QStringLiteral("SIRANO"), F::Int32}, ColumnDef{QStringLiteral("ACIKLAMA"), F::Text},
        ColumnDef{QStringLiteral("DOSYAYOL"), F::Text}, ColumnDef{QStringLiteral("BOYUT"), F::Int64}};
    for (const store::Document& d : ctx.store.activeDocuments())
        if (d.number > 0 && d.number <= INT32_MAX)
            t.rows.push_back({static_cast<qint32>(d.number), d.description, d.fileName, d.size});
    reply.result(wire::table(t));
}

// The file checked against the size and SHA-256 the table keeps, then sent from disk as the reply is
// written (server/methods/documentfiles.h); `size` is the stream's length and `adi` the file name.
void belgeIndir(CallContext& ctx, const BelgeIndirArgs& args, Reply& reply)
{
    std::unique_ptr<StreamSource> bytes;
    if (args.sirano > 0) {
        const std::optional<store::Document> d = ctx.store.document(args.sirano);
        if (d && d->active) {
            QString problem;
            bytes = openDocument(ctx.store, *d, &problem);
            if (!bytes && !problem.isEmpty())
                qWarning("velun-server: belge %lld gönderilemedi: %s", static_cast<long long>(d->number),
                         qUtf8Printable(problem));
            if (bytes) {
                reply.out(QStringLiteral("size"), wire::int64(bytes->size()));
                reply.out(QStringLiteral("adi"), wire::text(d->fileName));
                reply.result(std::move(bytes));
                return;
            }
        }
    }
    reply.out(QStringLiteral("size"), wire::int64(0));
    reply.out(QStringLiteral("adi"), wire::text(QString()));
    reply.result(wire::stream(QByteArray()));
}

} // namespace

void registerDocumentMethods(Dispatcher& dispatcher)
{
    dispatcher.add(dosyaListesi);
    dispatcher.add(belgeIndir);
}

} // namespace velun::appserver
