#!/usr/bin/env python3
"""Checks that every #include of the sources follows the layers (docs/architecture.md).

Usage: check_layers.py [--root DIR] [--qt-include DIR]
       check_layers.py --self-test

Every C++ file belongs to the layer of its folder (LAYERS below). It may include headers of its own
layer and of the layers its entry names, nothing else: no layer above it, no feature another feature,
nothing of tests/ or bench/, nothing of the client in server/. tests/ and bench/ are outside the
layers and may include anything. Inside server/ (one library) the wings keep an order of their own
(SERVER_WINGS): the store at the bottom, the admin command line and the program's main at the top.
A folder with C++ files that no layer names is an error too, so a new feature cannot slip past the
check: add it to FEATURES (a new server wing to SERVER_WINGS).

"..." includes are read relative to the including file first (as the compiler does), then from the
root; <...> includes that start with a folder of the tree count too. With --qt-include (the folder
holding QtCore/, QtWidgets/, ...) the Qt modules a layer includes are checked as well, for the layers
that name theirs (the protocol is Qt Core only, the call layer has no widgets).

Exit status 0 when every include follows the layers, 1 with one line per wrong include otherwise.
"""
import argparse
import os
import re
import sys
import tempfile

# The features: each on the kit, none includes the main window or another feature.
FEATURES = ["login", "catalogue", "account", "notices"]

BELOW_KIT = ["appcore", "client", "protocol", "platform"]

# name: (folder, layers it may use besides itself, Qt modules it may include or None for any).
LAYERS = {
    "platform": ("platform", [], {"Core", "Network"}),
    "protocol": ("protocol", [], {"Core"}),
    "client": ("client", ["protocol", "platform"], {"Core", "Network", "Concurrent"}),
    "appcore": ("app/core", ["protocol"], {"Core"}),
    "kit": ("app/kit", BELOW_KIT, None),
    **{f: (f"app/features/{f}", ["kit"] + BELOW_KIT, None) for f in FEATURES},
    "mainwindow": ("app/window", FEATURES + ["kit"] + BELOW_KIT, None),
    "server": ("server", ["protocol"], {"Core", "Network", "Sql"}),
}

# The server's wings (folders of server/, one library): wing -> the wings it may use besides itself.
# The store is the bottom; the admin command line and the program's main (server/ itself) the top.
SERVER_WINGS = {
    "store": [],
    "mail": ["store"],
    "network": ["store"],
    "dispatch": ["network", "store"],
    "reports": ["dispatch", "methods", "store"],
    "methods": ["dispatch", "network", "reports", "store"],
    "demo": ["methods", "store"],
    "admin": ["demo", "dispatch", "mail", "methods", "network", "reports", "store"],
}

# Folders outside the layers: they may include anything, and no layer may include them.
OUTSIDE = {"tests", "bench"}

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".cxx", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_of(path):
    """The layer of a root-relative path (the deepest folder that is a layer's), or None."""
    parts = path.split("/")
    best, best_depth = None, 0
    for name, (folder, _, _) in LAYERS.items():
        depth = folder.count("/") + 1
        if parts[:depth] == folder.split("/") and len(parts) > depth and depth > best_depth:
            best, best_depth = name, depth
    if best is None and len(parts) > 1 and parts[0] in OUTSIDE:
        return parts[0]
    return best


def source_files(root):
    """Root-relative paths of the C++ files, build trees and hidden folders left out."""
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if not d.startswith(".")
                         and not os.path.exists(os.path.join(folder, d, "CMakeCache.txt")))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def qt_modules(qt_include):
    """Header name -> the Qt modules that have it ("QtWidgets/QLabel" too), from the Qt include folder."""
    modules = {}
    if not qt_include:
        return modules
    for entry in sorted(os.listdir(qt_include)):
        folder = os.path.join(qt_include, entry)
        if entry.startswith("Qt") and os.path.isdir(folder):
            for name in os.listdir(folder):
                if os.path.isfile(os.path.join(folder, name)):
                    modules.setdefault(name, set()).add(entry[2:])
                    modules.setdefault(f"{entry}/{name}", set()).add(entry[2:])
    return modules


def included_path(root, source, written, quoted):
    """The root-relative path an include names, or None when it is none of the tree's."""
    if quoted:
        local = os.path.normpath(os.path.join(os.path.dirname(source), written)).replace(os.sep, "/")
        if not local.startswith("../") and os.path.isfile(os.path.join(root, local)):
            return local
    path = os.path.normpath(written).replace(os.sep, "/")
    if path.startswith("../") or "/" not in path:
        return None
    top = path.split("/")[0]
    return path if os.path.isdir(os.path.join(root, top)) or layer_of(path) else None


def wing_of(path):
    """The server wing of a root-relative path ("store" for server/store/sqlite/x.h), "" for the files
    of server/ itself (the program's main, above every wing), None outside server/."""
    parts = path.split("/")
    if parts[0] != LAYERS["server"][0] or len(parts) < 2:
        return None
    return parts[1] if len(parts) > 2 else ""


def wing_problem(source, number, written, target):
    """The message for a server include that goes against the wings, or None."""
    wing, used = wing_of(source), wing_of(target)
    if not wing or used is None or used == wing or used in SERVER_WINGS.get(wing, []):
        return None
    allowed = ", ".join(SERVER_WINGS[wing]) or "nothing but itself"
    return f"{source}:{number}: includes {written} of the wing {used or 'server/'}; {wing} may use {allowed}"


def check(root, qt_include=None):
    """The wrong includes under root, one message each."""
    problems = []
    modules = qt_modules(qt_include)
    for source in source_files(root):
        layer = layer_of(source)
        if layer is None:
            if "/" in source:
                problems.append(f"{source}: the folder {os.path.dirname(source)}/ belongs to no layer "
                                "(a new feature goes into FEATURES of tests/tools/check_layers.py)")
            continue
        if layer in OUTSIDE:
            continue
        wing = wing_of(source)
        if wing and wing not in SERVER_WINGS:
            problems.append(f"{source}: the folder server/{wing}/ is no wing of the server "
                            "(a new wing goes into SERVER_WINGS of tests/tools/check_layers.py)")
            continue
        _, uses, qt_allowed = LAYERS[layer]
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as f:
            lines = f.readlines()
        for number, line in enumerate(lines, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            quoted, written = m.group(1) == '"', m.group(2).strip()
            target = included_path(root, source, written, quoted)
            if target is not None:
                used = layer_of(target)
                if used != layer and used not in uses:
                    allowed = ", ".join(uses) if uses else "nothing but itself"
                    problems.append(f"{source}:{number}: includes {written} of {used or 'no layer'}; "
                                    f"{layer} may use {allowed}")
                elif used == layer == "server":
                    problem = wing_problem(source, number, written, target)
                    if problem:
                        problems.append(problem)
            elif not quoted and qt_allowed is not None:
                found = modules.get(written)
                if found and not (found & qt_allowed):
                    problems.append(f"{source}:{number}: includes <{written}> of Qt {'/'.join(sorted(found))}; "
                                    f"{layer} may use Qt {', '.join(sorted(qt_allowed))}")
    return problems


# The check's own test: each case plants files into a small tree laid out like the real one and
# names the problems the check must report (file:line and what is included), none for a clean case.
CAT = "app/features/catalogue"
LOGIN = "app/features/login"

SELF_TEST_CASES = [
    ("clean: every layer on what it may use", {
        "protocol/wire.cpp": '#include "protocol/frame.h"\n#include <QString>\n',
        "client/connection.cpp": '#include "protocol/frame.h"\n#include "platform/pause.h"\n',
        "app/core/xls.cpp": '#include "protocol/frame.h"\n#include <QSaveFile>\n',
        "app/kit/grid.cpp": '#include "client/connection.h"\n#include "app/core/xls.h"\n#include <QWidget>\n',
        f"{CAT}/list.cpp": f'#include "list.h"\n#include "app/kit/grid.h"\n#include "list.moc"\n',
        "app/window/tform1.cpp": f'#include "{CAT}/list.h"\n#include "{LOGIN}/form.h"\n',
        "server/methods/basket.cpp": '#include "protocol/frame.h"\n#include "server/dispatch/dispatcher.h"\n'
                                     '#include "server/store/store.h"\n#include <QSqlQuery>\n',
        "server/store/sqlite/sqlitestore.cpp": '#include "server/store/store.h"\n',
        "server/admin/admin.cpp": '#include "server/demo/demodata.h"\n#include "server/mail/mail.h"\n',
        "server/main.cpp": '#include "server/admin/admin.h"\n#include "server/network/wireserver.h"\n',
        "tests/tst_x.cpp": '#include "app/window/tform1.h"\n#include "server/dispatch/dispatcher.h"\n',
        "bench/bench_x.cpp": '#include "app/kit/grid.h"\n',
    }, []),
    ("the protocol includes the call layer above it", {
        "protocol/wire.cpp": '#include <QString>\n\n#include "client/connection.h"\n',
    }, ["protocol/wire.cpp:3: includes client/connection.h of client"]),
    ("the call layer includes the kit", {
        "client/dataset.cpp": '#include "app/kit/grid.h"\n',
    }, ["client/dataset.cpp:1: includes app/kit/grid.h of kit"]),
    ("widget-free code includes the kit", {
        "app/core/xls.cpp": '#  include "app/kit/grid.h"\n',
    }, ["app/core/xls.cpp:1: includes app/kit/grid.h of kit"]),
    ("the kit includes a feature", {
        "app/kit/grid.h": f'#include "{CAT}/list.h"\n',
    }, [f"app/kit/grid.h:1: includes {CAT}/list.h of catalogue"]),
    ("a feature includes another feature", {
        f"{CAT}/list.cpp": f'#include "app/kit/grid.h"\n#include "{LOGIN}/form.h"\n',
    }, [f"{CAT}/list.cpp:2: includes {LOGIN}/form.h of login"]),
    ("a feature reaches another feature by a relative path", {
        f"{CAT}/list.cpp": '#include "../login/form.h"\n',
    }, [f"{CAT}/list.cpp:1: includes ../login/form.h of login"]),
    ("a feature includes the main window", {
        "app/features/account/account.cpp": '#include "app/window/tform1.h"\n',
    }, ["app/features/account/account.cpp:1: includes app/window/tform1.h of mainwindow"]),
    ("a feature reaches the main window by a relative path", {
        "app/features/notices/notices.cpp": '#include "../../window/tform1.h"\n',
    }, ["app/features/notices/notices.cpp:1: includes ../../window/tform1.h of mainwindow"]),
    ("a feature includes the main window with angle brackets", {
        f"{LOGIN}/form.cpp": '#include <app/window/tform1.h>\n',
    }, [f"{LOGIN}/form.cpp:1: includes app/window/tform1.h of mainwindow"]),
    ("the main window's own folder by a same-folder name", {
        "app/window/features.cpp": '#include "tform1.h"\n',
    }, []),
    ("the server includes the client's call layer", {
        "server/methods/basket.cpp": '#include "protocol/frame.h"\n#include "client/connection.h"\n',
    }, ["server/methods/basket.cpp:2: includes client/connection.h of client"]),
    ("the server includes the platform layer", {
        "server/admin/admin.cpp": '#include "platform/pause.h"\n',
    }, ["server/admin/admin.cpp:1: includes platform/pause.h of platform"]),
    ("the store includes a wing above it", {
        "server/store/sqlite/sqlitestore.cpp": '#include "server/store/store.h"\n#include "server/methods/pricing.h"\n',
    }, ["server/store/sqlite/sqlitestore.cpp:2: includes server/methods/pricing.h of the wing methods"]),
    ("a handler includes the admin command line", {
        "server/methods/basket.cpp": '#include "server/admin/admin.h"\n',
    }, ["server/methods/basket.cpp:1: includes server/admin/admin.h of the wing admin"]),
    ("a wing includes the program's main folder", {
        "server/demo/demodata.cpp": '#include "server/serverversion.h"\n',
    }, ["server/demo/demodata.cpp:1: includes server/serverversion.h of the wing server/"]),
    ("a server folder that is no wing", {
        "server/cache/cache.cpp": '#include "server/store/store.h"\n',
    }, ["server/cache/cache.cpp: the folder server/cache/ is no wing"]),
    ("the platform layer includes the protocol", {
        "platform/pause.cpp": '#include "protocol/frame.h"\n',
    }, ["platform/pause.cpp:1: includes protocol/frame.h of protocol"]),
    ("a library includes test support", {
        "app/kit/grid.cpp": '#include "tests/support/guitest.h"\n',
    }, ["app/kit/grid.cpp:1: includes tests/support/guitest.h of tests"]),
    ("a header generated into the build tree still counts by its path", {
        "protocol/wire.cpp": '#include "client/servermethods1client.h"\n',
    }, ["protocol/wire.cpp:1: includes client/servermethods1client.h of client"]),
    ("a folder of sources that belongs to no layer", {
        "orders/orders.cpp": '#include "app/kit/grid.h"\n',
    }, ["orders/orders.cpp: the folder orders/ belongs to no layer"]),
    ("a new feature folder not yet named", {
        "app/features/orders/orders.cpp": '#include "app/kit/grid.h"\n',
        "app/loose.cpp": '#include "app/kit/grid.h"\n',
    }, ["app/features/orders/orders.cpp: the folder app/features/orders/ belongs to no layer",
        "app/loose.cpp: the folder app/ belongs to no layer"]),
    ("widgets in the call layer", {
        "client/dataset.cpp": '#include <QString>\n#include <QWidget>\n#include <QtWidgets/QLabel>\n',
    }, ["client/dataset.cpp:2: includes <QWidget> of Qt Widgets",
        "client/dataset.cpp:3: includes <QtWidgets/QLabel> of Qt Widgets"]),
    ("the network in the protocol, Qt Core only", {
        "protocol/frame.cpp": '#include <QTcpSocket>\n',
    }, ["protocol/frame.cpp:1: includes <QTcpSocket> of Qt Network"]),
    ("commented-out includes are no includes", {
        "protocol/frame.cpp": '// #include "app/window/tform1.h"\n',
    }, []),
]

SELF_TEST_TREE = {
    "platform/pause.h": "", "protocol/frame.h": "", "client/connection.h": "",
    "app/core/xls.h": "", "app/kit/grid.h": "", f"{CAT}/list.h": "", f"{LOGIN}/form.h": "",
    "app/features/account/account.h": "", "app/features/notices/notices.h": "", "app/window/tform1.h": "",
    "server/dispatch/dispatcher.h": "", "server/store/store.h": "", "server/methods/pricing.h": "",
    "server/admin/admin.h": "", "server/demo/demodata.h": "", "server/mail/mail.h": "",
    "server/network/wireserver.h": "", "server/serverversion.h": "",
    "tests/support/guitest.h": "", "bench/benchutil.h": "",
    "qt/QtCore/QString": "", "qt/QtCore/QSaveFile": "", "qt/QtWidgets/QWidget": "",
    "qt/QtWidgets/QLabel": "", "qt/QtNetwork/QTcpSocket": "", "qt/QtSql/QSqlQuery": "",
    # A build tree inside the source tree: its generated sources are not read.
    "build/CMakeCache.txt": "", "build/gen/moc_x.cpp": '#include "app/window/tform1.h"\n',
}


def self_test():
    failures = 0
    for title, planted, expected in SELF_TEST_CASES:
        with tempfile.TemporaryDirectory(prefix="check_layers.") as root:
            src = os.path.join(root, "src")
            for path, text in {**SELF_TEST_TREE, **planted}.items():
                os.makedirs(os.path.dirname(os.path.join(src, path)), exist_ok=True)
                with open(os.path.join(src, path), "w", encoding="utf-8") as f:
                    f.write(text)
            got = check(src, os.path.join(src, "qt"))
        unmatched = [e for e in expected if not any(p.startswith(e) for p in got)]
        unexpected = [p for p in got if not any(p.startswith(e) for e in expected)]
        if unmatched or unexpected:
            failures += 1
            print(f"FAIL: {title}")
            for e in unmatched:
                print(f"  not reported: {e}")
            for p in unexpected:
                print(f"  reported wrongly: {p}")
        else:
            print(f"PASS: {title}")
    print(f"{len(SELF_TEST_CASES) - failures} passed, {failures} failed")
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    parser.add_argument("--qt-include", help="the folder holding QtCore/, QtWidgets/, ...")
    parser.add_argument("--self-test", action="store_true", help="run the check on planted violations")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    if args.qt_include and not os.path.isdir(os.path.join(args.qt_include, "QtCore")):
        print(f"no QtCore/ in {args.qt_include}", file=sys.stderr)
        return 2
    problems = check(os.path.abspath(args.root), args.qt_include)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) against the layers; docs/architecture.md says what each layer may use")
        return 1
    print("every include follows the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
