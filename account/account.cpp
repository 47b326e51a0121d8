/*
 * Registers a host command that runs a modal Tseccari wired to the host's connection and login
 * record, and answers whether it was accepted.
 */
#include "account/account.h"

#include "account/tseccari.h"
#include "app/kit/featurehost.h"

#include <QPointer>

namespace velun {

void InstallAccount(FeatureHost& host)
{
    host.addCommand(u"Tseccari"_qs, [&host](const QVariantList& args) {
        // A first argument that is not a widget yields a null owner.
        QWidget* owner = args.isEmpty() ? host.window() : qobject_cast<QWidget*>(args.first().value<QObject*>());
        Tseccari seccari(owner);
        seccari.bag = &host.bagc;
        seccari.bilgim = &host.sbilgi;
        // prepare reads bilgim, so both pointers are set before it.
        seccari.prepare();
        return QVariant(seccari.exec() == QDialog::Accepted);
    });
}

} // namespace velun
