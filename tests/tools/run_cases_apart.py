#!/usr/bin/env python3
"""Shows that the cases of Qt Test programs do not depend on their order: every case (function and
data row) runs alone in a process of its own, then all of them run in one process in reverse order,
and, with --shuffle SEED, once more in a shuffled order.

    tests/tools/run_cases_apart.py [--shuffle SEED] build/tests/gui/tst_sepet build/tests/gui/tst_login ...

Runs as CTest does: offscreen, LANG=tr_TR.UTF-8, no LC_* override. Exits non-zero when a run fails.
"""

import argparse
import os
import random
import subprocess
import sys
import tempfile


def environment():
    env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != "LANGUAGE"}
    env["QT_QPA_PLATFORM"] = "offscreen"
    env["LANG"] = "tr_TR.UTF-8"
    env.setdefault("VELUN_TEST_ARTIFACTS", os.path.join(tempfile.gettempdir(), "velun-test-artifacts"))
    return env


def cases(program, env):
    """Every case as Qt Test names it on the command line: "function" or "function:data row"."""
    out = subprocess.run([program, "-datatags"], env=env, capture_output=True, text=True, check=True).stdout
    found = []
    for line in out.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 2:
            found.append(parts[1])
        elif len(parts) == 3:
            found.append(parts[1] + ":" + parts[2])
    return found


def run(program, names, env):
    result = subprocess.run([program, *names], env=env, capture_output=True, text=True)
    totals = [l for l in result.stdout.splitlines() if l.startswith("Totals:")]
    failures = [l for l in result.stdout.splitlines() if l.startswith("FAIL!")]
    return result.returncode == 0, (totals[-1] if totals else "no totals"), failures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--shuffle", type=int, metavar="SEED", help="also run the cases once in a shuffled order")
    parser.add_argument("programs", nargs="+")
    args = parser.parse_args()
    env = environment()
    failed = False
    for program in args.programs:
        name = os.path.basename(program)
        all_cases = cases(program, env)
        alone_failures = []
        for case in all_cases:
            ok, totals, failures = run(program, [case], env)
            if not ok:
                alone_failures.append((case, totals, failures))
        print(f"{name}: {len(all_cases)} cases, each alone: "
              + ("all pass" if not alone_failures else f"{len(alone_failures)} fail"))
        for case, totals, failures in alone_failures:
            print(f"  alone {case}: {totals}")
            for f in failures:
                print(f"    {f}")
        orders = [("reverse order", list(reversed(all_cases)))]
        if args.shuffle is not None:
            shuffled = list(all_cases)
            random.Random(args.shuffle).shuffle(shuffled)
            orders.append((f"shuffled (seed {args.shuffle})", shuffled))
        for label, order in orders:
            ok, totals, failures = run(program, order, env)
            print(f"{name}: {label}: {totals}")
            for f in failures:
                print(f"    {f}")
            failed |= not ok
        failed |= bool(alone_failures)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
