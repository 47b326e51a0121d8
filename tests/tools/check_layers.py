#!/usr/bin/env python3
"""Checks that every #include of the sources follows the layers (docs/architecture.md).

Usage: check_layers.py [--root DIR] [--qt-include DIR]
       check_layers.py --self-test

Every C++ file belongs to the layer of its folder (LAYERS below). It may include headers of its own
layer and of the layers its entry names, nothing else: no layer above it, no feature another feature,
nothing of tests/ or bench/, nothing of the client in appserver/. tests/ and bench/ are outside the
layers and may include anything. A folder with C++ files that no layer names is an error too, so a new
feature cannot slip past the check: add it to FEATURES.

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
    "protocol": ("server/protocol", [], {"Core"}),
    "client": ("server", ["protocol", "platform"], {"Core", "Network", "Concurrent"}),
    "appcore": ("app/core", ["protocol"], {"Core"}),
    "kit": ("app/kit", BELOW_KIT, None),
    **{f: (f, ["kit"] + BELOW_KIT, None) for f in FEATURES},
    "mainwindow": ("app", FEATURES + ["kit"] + BELOW_KIT, None),
    "appserver": ("appserver", ["protocol"], {"Core", "Network", "Sql"}),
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
            elif not quoted and qt_allowed is not None:
                found = modules.get(written)
                if found and not (found & qt_allowed):
                    problems.append(f"{source}:{number}: includes <{written}> of Qt {'/'.join(sorted(found))}; "
                                    f"{layer} may use Qt {', '.join(sorted(qt_allowed))}")
    return problems


# The check's own test: each case plants files into a small tree laid out like the real one and
# names the problems the check must report (file:line and what is included), none for a clean case.
SELF_TEST_CASES = [
    ("clean: every layer on what it may use", {
        "server/protocol/wire.cpp": '#include "server/protocol/frame.h"\n#include <QString>\n',
        "server/connection.cpp": '#include "server/protocol/frame.h"\n#include "platform/pause.h"\n',
        "app/core/xls.cpp": '#include "server/protocol/frame.h"\n#include <QSaveFile>\n',
        "app/kit/grid.cpp": '#include "server/connection.h"\n#include "app/core/xls.h"\n#include <QWidget>\n',
        "catalogue/list.cpp": '#include "list.h"\n#include "app/kit/grid.h"\n#include "list.moc"\n',
        "app/tform1.cpp": '#include "catalogue/list.h"\n#include "login/form.h"\n',
        "appserver/methods.cpp": '#include "server/protocol/frame.h"\n#include <QSqlQuery>\n',
        "tests/tst_x.cpp": '#include "app/tform1.h"\n#include "appserver/methods.h"\n',
        "bench/bench_x.cpp": '#include "app/kit/grid.h"\n',
    }, []),
    ("the protocol includes the call layer above it", {
        "server/protocol/wire.cpp": '#include <QString>\n\n#include "server/connection.h"\n',
    }, ["server/protocol/wire.cpp:3: includes server/connection.h of client"]),
    ("the call layer includes the kit", {
        "server/dataset.cpp": '#include "app/kit/grid.h"\n',
    }, ["server/dataset.cpp:1: includes app/kit/grid.h of kit"]),
    ("widget-free code includes the kit", {
        "app/core/xls.cpp": '#  include "app/kit/grid.h"\n',
    }, ["app/core/xls.cpp:1: includes app/kit/grid.h of kit"]),
    ("the kit includes a feature", {
        "app/kit/grid.h": '#include "catalogue/list.h"\n',
    }, ["app/kit/grid.h:1: includes catalogue/list.h of catalogue"]),
    ("a feature includes another feature", {
        "catalogue/list.cpp": '#include "app/kit/grid.h"\n#include "login/form.h"\n',
    }, ["catalogue/list.cpp:2: includes login/form.h of login"]),
    ("a feature includes the main window", {
        "account/account.cpp": '#include "app/tform1.h"\n',
    }, ["account/account.cpp:1: includes app/tform1.h of mainwindow"]),
    ("a feature reaches the main window by a relative path", {
        "notices/notices.cpp": '#include "../app/tform1.h"\n',
    }, ["notices/notices.cpp:1: includes ../app/tform1.h of mainwindow"]),
    ("a feature includes the main window with angle brackets", {
        "login/form.cpp": '#include <app/tform1.h>\n',
    }, ["login/form.cpp:1: includes app/tform1.h of mainwindow"]),
    ("the main window's own folder by a same-folder name", {
        "app/features.cpp": '#include "tform1.h"\n',
    }, []),
    ("the server includes the client's call layer", {
        "appserver/methods.cpp": '#include "server/protocol/frame.h"\n#include "server/connection.h"\n',
    }, ["appserver/methods.cpp:2: includes server/connection.h of client"]),
    ("the server includes the platform layer", {
        "appserver/admin.cpp": '#include "platform/pause.h"\n',
    }, ["appserver/admin.cpp:1: includes platform/pause.h of platform"]),
    ("the platform layer includes the protocol", {
        "platform/pause.cpp": '#include "server/protocol/frame.h"\n',
    }, ["platform/pause.cpp:1: includes server/protocol/frame.h of protocol"]),
    ("a library includes test support", {
        "app/kit/grid.cpp": '#include "tests/support/guitest.h"\n',
    }, ["app/kit/grid.cpp:1: includes tests/support/guitest.h of tests"]),
    ("a header generated into the build tree still counts by its path", {
        "server/protocol/wire.cpp": '#include "server/servermethods1client.h"\n',
    }, ["server/protocol/wire.cpp:1: includes server/servermethods1client.h of client"]),
    ("a folder of sources that belongs to no layer", {
        "orders/orders.cpp": '#include "app/kit/grid.h"\n',
    }, ["orders/orders.cpp: the folder orders/ belongs to no layer"]),
    ("widgets in the call layer", {
        "server/dataset.cpp": '#include <QString>\n#include <QWidget>\n#include <QtWidgets/QLabel>\n',
    }, ["server/dataset.cpp:2: includes <QWidget> of Qt Widgets",
        "server/dataset.cpp:3: includes <QtWidgets/QLabel> of Qt Widgets"]),
    ("the network in the protocol, Qt Core only", {
        "server/protocol/frame.cpp": '#include <QTcpSocket>\n',
    }, ["server/protocol/frame.cpp:1: includes <QTcpSocket> of Qt Network"]),
    ("commented-out includes are no includes", {
        "server/protocol/frame.cpp": '// #include "app/tform1.h"\n',
    }, []),
]

SELF_TEST_TREE = {
    "platform/pause.h": "", "server/protocol/frame.h": "", "server/connection.h": "",
    "app/core/xls.h": "", "app/kit/grid.h": "", "catalogue/list.h": "", "login/form.h": "",
    "account/account.h": "", "notices/notices.h": "", "app/tform1.h": "", "appserver/methods.h": "",
    "tests/support/guitest.h": "", "bench/benchutil.h": "",
    "qt/QtCore/QString": "", "qt/QtCore/QSaveFile": "", "qt/QtWidgets/QWidget": "",
    "qt/QtWidgets/QLabel": "", "qt/QtNetwork/QTcpSocket": "", "qt/QtSql/QSqlQuery": "",
    # A build tree inside the source tree: its generated sources are not read.
    "build/CMakeCache.txt": "", "build/gen/moc_x.cpp": '#include "app/tform1.h"\n',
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
