/*
 * Fills one dispatcher with the handlers of every method group by calling each group's
 * registration function in turn.
 */
#include "server/methods/methods.h"

namespace velun::appserver {

// A new group's handlers reach the dispatcher only once its registration function is called here.
void registerAllMethods(Dispatcher& dispatcher)
{
    registerLoginMethods(dispatcher);
    registerCatalogueMethods(dispatcher);
    registerBasketMethods(dispatcher);
    registerOrderMethods(dispatcher);
    registerReportMethods(dispatcher);
    registerSelectionMethods(dispatcher);
    registerStatementMethods(dispatcher);
    registerNoticeMethods(dispatcher);
    registerDocumentMethods(dispatcher);
}

} // namespace velun::appserver
