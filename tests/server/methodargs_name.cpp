// Built only by the tests tst_methodargs_*: a handler reading an input under a name its method does
// not have must not build. VELUN_INPUT is the name read (see tests/CMakeLists.txt).
#include "server/dispatch/methodargs.h"

double unitPrice(const velun::appserver::SepetEkleArgs& args)
{
    return args.VELUN_INPUT;
}
