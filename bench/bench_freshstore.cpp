// What a fresh store costs a test case: the test server started on a demo store loaded from scratch,
// against one copied from the demo store the program loaded once (what the GUI tests do per case).
#include "bench/benchutil.h"
#include "tests/support/testserver.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace velun;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int items = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 300;
    const int runs = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 15;
    QTextStream out(stdout);

    test::TestServerOptions loaded;
    loaded.demoItems = items;
    test::TestServerOptions copied = loaded;
    copied.copyOfDemoStore = true;

    const double firstCopyMs =
        bench::medianMs(1, [&] { test::TestServer server(copied); }); // loads the template
    const double loadMs = bench::medianMs(runs, [&] { test::TestServer server(loaded); });
    const double copyMs = bench::medianMs(runs, [&] { test::TestServer server(copied); });

    out << "demo store of " << items << " items, server started and stopped (median of " << runs
        << " runs)\n";
    out << "  demo data loaded into the store:          " << QString::number(loadMs, 'f', 1) << " ms\n";
    out << "  copy of the program's demo store:         " << QString::number(copyMs, 'f', 1) << " ms\n";
    out << "  first copy (loads the program's store):   " << QString::number(firstCopyMs, 'f', 1) << " ms\n";
    return 0;
}
