#!/usr/bin/env python3
"""Writes code from the server method table (servermethods.txt), the one description of every method.

    gen_methods.py catalogue TABLE OUT.cpp          the method catalogue (velun_protocol)
    gen_methods.py proxy     TABLE OUT.h OUT.cpp    the proxy TServerMethods1Client (velun_client)
    gen_methods.py handlers  TABLE OUT.h            the named inputs of the server's handlers (velun_appserver)

CMake runs it at build time (cmake/VelunMethods.cmake); nothing it writes is committed. A file whose
content did not change is left alone, so its dependents are not rebuilt. A table it cannot read stops
the build with the line and the reason.
"""
import keyword
import os
import re
import sys

INPUT_KINDS = {"text", "int32", "int64", "double", "boolean", "login"}
OUT_KINDS = {"text", "int32", "int64", "double", "boolean"}
RESULT_KINDS = INPUT_KINDS | {"table", "datapacket", "stream", "nothing"}  # and "record <unit>.<Class>"

LOGIN_RECORD = "baglantiu.TSonucBilgisi"

CPP_KEYWORDS = set("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t char32_t class
compl concept const consteval constexpr constinit const_cast continue co_await co_return co_yield decltype
default delete do double dynamic_cast else enum explicit export extern false float for friend goto if inline
int long mutable namespace new noexcept not not_eq nullptr operator or or_eq private protected public register
reinterpret_cast requires return short signed sizeof static static_assert static_cast struct switch template
this thread_local throw true try typedef typeid typename union unsigned using virtual void volatile wchar_t
while xor xor_eq
""".split())
# Member names the generated handler inputs use themselves.
RESERVED_PARAM_NAMES = {"method"}

IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*\Z")
RECORD_TYPE = re.compile(r"([a-z][A-Za-z0-9_]*)\.(T[A-Za-z0-9_]*)\Z")


class TableError(Exception):
    pass


class Param:
    def __init__(self, name, kind, out):
        self.name, self.kind, self.out = name, kind, out


class Method:
    def __init__(self, name, params, result, record_type, role, line):
        self.name, self.params, self.result = name, params, result
        self.record_type = record_type  # "<unit>.<Class>" for a record result
        self.role, self.line = role, line

    @property
    def inputs(self):
        return [p for p in self.params if not p.out]

    def record_class(self):
        return self.record_type.split(".")[1]

    def text(self):
        params = ", ".join("%s%s: %s" % ("out " if p.out else "", p.name, p.kind) for p in self.params)
        result = "record " + self.record_type if self.result == "record" else self.result
        return "%s(%s) -> %s" % (self.name, params, result)


def check_name(name, what, where):
    if not IDENT.match(name) or not name.isascii():
        raise TableError("%s: %s %r is not a name" % (where, what, name))
    if name in CPP_KEYWORDS or keyword.iskeyword(name):
        raise TableError("%s: %s %r is a reserved word" % (where, what, name))
    if name.startswith("__") or re.match(r"_[A-Z]", name):
        raise TableError("%s: %s %r is a name C++ reserves" % (where, what, name))


def entries(path):
    """(first line number, text, trailing comment) of each method; a method ends with its closing ')'."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    pending, start, depth = [], 0, 0
    for number, raw in enumerate(lines, 1):
        code, _, comment = raw.partition("#")
        if not code.strip():
            if pending and not comment:
                raise TableError("%s:%d: the method begun on line %d does not end" % (path, number, start))
            continue
        if not pending:
            start = number
        pending.append(code.strip())
        depth += code.count("(") - code.count(")")
        if depth < 0:
            raise TableError("%s:%d: unbalanced parentheses" % (path, number))
        if depth == 0:
            yield start, " ".join(pending), comment.strip()
            pending = []
    if pending:
        raise TableError("%s:%d: the method begun here does not end" % (path, start))


def parse(path):
    methods, seen = [], set()
    for line, text, role in entries(path):
        where = "%s:%d" % (path, line)
        m = re.fullmatch(r"(\S+?)\s*\((.*)\)\s*->\s*(.+)", text)
        if not m:
            raise TableError("%s: expected Method(name: kind, ...) -> result, found %r" % (where, text))
        name, plist, result = m.group(1), m.group(2).strip(), m.group(3).strip()
        check_name(name, "method", where)
        if name in seen:
            raise TableError("%s: %s is listed twice" % (where, name))
        seen.add(name)

        params, names = [], set()
        for piece in filter(None, (x.strip() for x in plist.split(","))) if plist else []:
            pm = re.fullmatch(r"(out\s+)?(\S+)\s*:\s*(\S+)", piece)
            if not pm:
                raise TableError("%s: %s: expected [out] name: kind, found %r" % (where, name, piece))
            out, pname, kind = bool(pm.group(1)), pm.group(2), pm.group(3)
            check_name(pname, "parameter", where)
            if pname in RESERVED_PARAM_NAMES:
                raise TableError("%s: %s: the parameter name %r is taken by the generated code" % (where, name, pname))
            if pname in names:
                raise TableError("%s: %s: parameter %s is listed twice" % (where, name, pname))
            names.add(pname)
            allowed = OUT_KINDS if out else INPUT_KINDS
            if kind not in allowed:
                raise TableError("%s: %s: %s: %s is not one of %s"
                                 % (where, name, pname, ("out " if out else "") + kind, ", ".join(sorted(allowed))))
            params.append(Param(pname, kind, out))
        if plist and not params:
            raise TableError("%s: %s: empty parameter list %r" % (where, name, plist))

        record_type = ""
        rm = re.fullmatch(r"record\s+(\S+)", result)
        if rm:
            record_type = rm.group(1)
            if not RECORD_TYPE.match(record_type):
                raise TableError("%s: %s: record type %r is not <unit>.<TClass>" % (where, name, record_type))
            result = "record"
        elif result not in RESULT_KINDS:
            raise TableError("%s: %s: result %r is not one of %s, record <unit>.<TClass>"
                             % (where, name, result, ", ".join(sorted(RESULT_KINDS))))
        if result == "stream" and not any(p.out and p.kind == "int64" for p in params):
            raise TableError("%s: %s: a stream result needs its length in an out int64" % (where, name))
        methods.append(Method(name, params, result, record_type, role, line))
    if not methods:
        raise TableError("%s: no methods" % path)
    return methods


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(tmp, path)


def banner(table):
    return ("// Generated from %s by %s; edit the table, not this file.\n"
            % (os.path.join("protocol", os.path.basename(table)), "protocol/gen_methods.py"))


def qs(text):
    return 'QStringLiteral("%s")' % text


def units_of(methods):
    units = set()
    for m in methods:
        if m.result == "record":
            units.add(m.record_type.split(".")[0])
        if m.result == "login" or any(p.kind == "login" for p in m.params):
            units.add(LOGIN_RECORD.split(".")[0])
    return sorted(units)


# ---------------------------------------------------------------------------------------------
# The catalogue

CATALOGUE_KIND = {"text": "Text", "int32": "Int32", "int64": "Int64", "double": "Double", "boolean": "Boolean",
                  "login": "LoginRecord", "record": "Record", "table": "Table", "datapacket": "DataPacket",
                  "stream": "Stream", "nothing": "Nothing"}


def catalogue_source(table, methods):
    out = [banner(table),
           '#include "protocol/methodcatalogue.h"\n',
           "namespace velun {\n",
           "const std::vector<MethodSignature>& methodCatalogue()",
           "{",
           "    using K = ParamKind;",
           "    static const std::vector<MethodSignature> catalogue = {"]
    for m in methods:
        params = []
        for p in m.params:
            record = qs(LOGIN_RECORD) if p.kind == "login" else "{}"
            params.append("{%s, K::%s, %s, %s}" % (qs(p.name), CATALOGUE_KIND[p.kind], "true" if p.out else "false", record))
        if m.result == "login":
            result_record = qs(LOGIN_RECORD)
        elif m.result == "record":
            result_record = qs(m.record_type)
        else:
            result_record = "{}"
        out.append("        // %s" % m.text())
        out.append("        {%s," % qs(m.name))
        if params:
            out.append("         {")
            out.extend("             %s," % p for p in params)
            out.append("         },")
        else:
            out.append("         {},")
        out.append("         K::%s, %s}," % (CATALOGUE_KIND[m.result], result_record))
    out += ["    };", "    return catalogue;", "}", "", "} // namespace velun", ""]
    return "\n".join(out)


# ---------------------------------------------------------------------------------------------
# The proxy

IN_TYPE = {"text": "const QString&", "int32": "qint32", "int64": "qint64", "double": "double",
           "boolean": "bool", "login": "std::optional<TSonucBilgisi>"}
OUT_TYPE = {"text": "QString&", "int32": "qint32&", "int64": "qint64&", "double": "double&", "boolean": "bool&"}
SETTER = {"text": "setText", "int32": "setInt32", "int64": "setInt64", "double": "setDouble", "boolean": "setBoolean"}
GETTER = {"text": "getText", "int32": "getInt32", "int64": "getInt64", "double": "getDouble", "boolean": "getBoolean"}
RESULT_TYPE = {"nothing": "void", "text": "QString", "int32": "qint32", "int64": "qint64", "double": "double",
               "boolean": "bool", "table": "TableReader", "datapacket": "DataPacket", "stream": "ByteStream",
               "login": "std::optional<TSonucBilgisi>"}


def result_type(m):
    if m.result == "record":
        return "std::optional<%s>" % m.record_class()
    return RESULT_TYPE[m.result]


def signature(m, qualified=False, indent=""):
    args = ["%s %s" % (OUT_TYPE[p.kind] if p.out else IN_TYPE[p.kind], p.name) for p in m.params]
    prefix = "TServerMethods1Client::" if qualified else ""
    head = "%s%s %s%s(" % (indent, result_type(m), prefix, m.name)
    text = head + ", ".join(args) + ")"
    if len(text) <= 110:
        return text
    # Long parameter lists: wrapped, several per line, aligned under the first.
    lines, line = [], head
    for i, a in enumerate(args):
        piece = a + (", " if i + 1 < len(args) else ")")
        if len(line) + len(piece) > 110 and line.strip() and not line.endswith("("):
            lines.append(line.rstrip())
            line = " " * len(head)
        line += piece
    lines.append(line)
    return "\n".join(lines)


def body(m):
    lines = ['    DBXCommand& c = command(F%sCommand, u"%s");' % (m.name, m.name)]
    for i, p in enumerate(m.params):
        if p.out:
            continue
        if p.kind == "login":
            lines.append("    c.setRecord(%d, loginRecordJson(%s));" % (i, p.name))
        else:
            lines.append("    c.%s(%d, %s);" % (SETTER[p.kind], i, p.name))
    lines.append("    c.execute();")
    for i, p in enumerate(m.params):
        if p.out:
            lines.append("    %s = c.%s(%d);" % (p.name, GETTER[p.kind], i))
    r = len(m.params)
    if m.result == "nothing":
        pass
    elif m.result == "login":
        lines.append("    return recordResult<TSonucBilgisi>(c, %d);" % r)
    elif m.result == "record":
        lines.append("    return recordResult<%s>(c, %d);" % (m.record_class(), r))
    elif m.result == "table":
        lines.append("    return TableReader(c.takeColumns(%d));" % r)
    elif m.result == "datapacket":
        lines.append("    return DataPacket(c.takeColumns(%d));" % r)
    elif m.result == "stream":
        lines.append("    return ByteStream(c.takeStream(%d));" % r)
    else:
        lines.append("    return c.%s(%d);" % (GETTER[m.result], r))
    return "\n".join(lines)


PROXY_HEADER = """#pragma once
%s// The client-side proxy of the application server's TServerMethods1: one operation per server method
// the client calls, parameters in the server's order, out parameters by reference. Connection,
// command slots and record conversions come from TDSAdminClient (client/dsadminclient.h).

%s#include "client/dsadminclient.h"
#include "client/resultvalues.h"

#include <QString>

#include <memory>
#include <optional>

namespace velun {

// Lives for one call or a short group of calls on one thread. Each command is created and prepared
// on first use and kept until the proxy is destroyed. Login records are taken by value: the call
// sends its own copy and the caller's record is never touched; std::nullopt sends a null record.
// Results are values that own their content and outlive the proxy.
class TServerMethods1Client : public TDSAdminClient
{
public:
    using TDSAdminClient::TDSAdminClient;

%s

private:
%s
};

} // namespace velun
"""

PROXY_SOURCE = """%s#include "client/servermethods1client.h"

namespace velun {
%s
} // namespace velun
"""


def proxy_files(table, methods):
    includes = "".join('#include "protocol/%s.h"\n' % u for u in units_of(methods))
    decls = []
    for m in methods:
        if m.role:
            decls.append("    // %s" % m.role)
        decls.append("%s;" % signature(m, indent="    "))
    slots = "\n".join("    std::unique_ptr<DBXCommand> F%sCommand;" % m.name for m in methods)
    defs = "".join("\n%s\n{\n%s\n}\n" % (signature(m, True), body(m)) for m in methods)
    header = PROXY_HEADER % (banner(table), includes, "\n".join(decls), slots)
    source = PROXY_SOURCE % (banner(table), defs)
    return header, source


# ---------------------------------------------------------------------------------------------
# The server's handler inputs

FIELD_TYPE = {"text": "QString", "int32": "qint32", "int64": "qint64", "double": "double", "boolean": "bool",
              "login": "std::optional<TSonucBilgisi>"}
READER = {"text": "text", "int32": "int32", "int64": "int64", "double": "dbl", "boolean": "boolean", "login": "login"}
FIELD_INIT = {"text": "", "int32": " = 0", "int64": " = 0", "double": " = 0", "boolean": " = false", "login": ""}

HANDLERS_HEADER = """#pragma once
%s// The inputs of every server method as a struct with one field per input parameter, named as in the
// table, so a handler reads args.miktar rather than a position and a misspelt name does not build.
// Dispatcher::add(handler) takes the method's name from the struct:
//
//     void sepetEkle(CallContext& ctx, const SepetEkleArgs& args, Reply& reply);
//     dispatcher.add(sepetEkle);
//
// forEachInput(f) calls f(name, value) for every input in the table's order. Out parameters are set
// by name on the Reply (reply.out(QStringLiteral("boy"), ...)), the result with reply.result().

#include "server/dispatch/dispatcher.h"
%s
#include <QString>

#include <optional>

namespace velun::appserver {
%s
} // namespace velun::appserver
"""


def handler_struct(m):
    lines = ["", "// %s" % m.text()]
    if m.role:
        lines.append("// %s" % m.role)
    lines.append("struct %sArgs" % m.name)
    lines.append("{")
    lines.append("    static QString method() { return %s; }" % qs(m.name))
    inputs = m.inputs
    if inputs:
        inits = ["%s(args.%s(u\"%s\"))" % (p.name, READER[p.kind], p.name) for p in inputs]
        lines.append("    explicit %sArgs(const Args& args)" % m.name)
        lines.append("        : " + (",\n          ".join(inits)))
        lines.append("    {")
        lines.append("    }")
        lines.append("")
        lines.append("    // f(name, value) for every input, in the table's order.")
        lines.append("    template <class F>")
        lines.append("    void forEachInput(F&& f) const")
        lines.append("    {")
        lines.extend("        f(QStringView(u\"%s\"), %s);" % (p.name, p.name) for p in inputs)
        lines.append("    }")
        lines.append("")
        for p in inputs:
            lines.append("    %s %s%s;" % (FIELD_TYPE[p.kind], p.name, FIELD_INIT[p.kind]))
    else:
        lines.append("    explicit %sArgs(const Args&) {}" % m.name)
        lines.append("    template <class F>")
        lines.append("    void forEachInput(F&&) const")
        lines.append("    {")
        lines.append("    }")
    lines.append("};")
    return "\n".join(lines)


def handlers_header(table, methods):
    includes = "".join('#include "protocol/%s.h"\n' % u for u in units_of(methods)
                       if u == LOGIN_RECORD.split(".")[0])
    structs = "\n".join(handler_struct(m) for m in methods)
    return HANDLERS_HEADER % (banner(table), includes, structs)


# ---------------------------------------------------------------------------------------------

def main(argv):
    usage = "usage: gen_methods.py {catalogue TABLE OUT.cpp | proxy TABLE OUT.h OUT.cpp | handlers TABLE OUT.h}"
    expected = {"catalogue": 1, "proxy": 2, "handlers": 1}
    if len(argv) < 3 or argv[1] not in expected or len(argv) != 3 + expected[argv[1]]:
        print(usage, file=sys.stderr)
        return 2
    part, table, outputs = argv[1], argv[2], argv[3:]
    try:
        methods = parse(table)
    except TableError as e:
        print("gen_methods.py: %s" % e, file=sys.stderr)
        return 1
    if part == "catalogue":
        write_if_changed(outputs[0], catalogue_source(table, methods))
    elif part == "proxy":
        header, source = proxy_files(table, methods)
        write_if_changed(outputs[0], header)
        write_if_changed(outputs[1], source)
    else:
        write_if_changed(outputs[0], handlers_header(table, methods))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
