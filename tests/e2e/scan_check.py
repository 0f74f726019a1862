#!/usr/bin/env python3
"""Reads the JSON Lines of one `storage-probe --json --recursive` run on standard input, with a
reader that is not the one that wrote them, checks each line against doc/scan.schema.json (found
from this script's own place, two folders up; its references into doc/report.schema.json
resolved there) and the order of the records (begin first, end last and once), and writes one
plain line per record, every text as the very bytes it stands for:

    begin
    location <label>
    entry <path> <kind or null> depth=<d> mode=<mode or null>[ not_entered=<why>][ -> <target>] read=<R> list=<R> write=<R>
    changed <path>
    end complete=<true|false> objects=<n> written=<n> unlisted=<n>

where a right R is "yes", "no:<error>[/<cause>]" (the cause when it is not null) or
"unknown:<error or null>".

Exits 1, saying why on standard error, when a line is not such a record or the order is wrong;
2 when it cannot check at all (no schema, no jsonschema module)."""
import json
import os
import sys

HERE = os.path.dirname(os.path.realpath(__file__))
DOC = os.path.join(HERE, "..", "..", "doc")


def validator():
    try:
        import jsonschema
    except ImportError as error:
        print("cannot check the scan: %s (install python3-jsonschema)" % error, file=sys.stderr)
        sys.exit(2)
    schemas = {}
    for name in ("scan.schema.json", "report.schema.json"):
        with open(os.path.join(DOC, name), encoding="utf-8") as file:
            schema = json.load(file)
        jsonschema.Draft202012Validator.check_schema(schema)
        schemas[schema["$id"]] = schema
    scan = schemas["https://storage-probe.invalid/scan.schema.json"]
    try:
        from referencing import Registry, Resource

        registry = Registry().with_resources((uri, Resource.from_contents(s)) for uri, s in schemas.items())
        return jsonschema.Draft202012Validator(scan, registry=registry)
    except ImportError:
        resolver = jsonschema.RefResolver.from_schema(scan, store=schemas)
        return jsonschema.Draft202012Validator(scan, resolver=resolver)


def unique_members(pairs):
    members = {}
    for key, value in pairs:
        if key in members:
            raise ValueError("member %r given twice" % key)
        members[key] = value
    return members


def text(value):
    if isinstance(value, list):
        return bytes(value)
    return value.encode("utf-8", "surrogateescape")


def right(value):
    if value["allowed"] is True:
        return b"yes"
    error = value["error"] if value["error"] is not None else "null"
    if value["allowed"] is False and value["cause"] is not None:
        error += "/" + value["cause"]
    return (b"no:" if value["allowed"] is False else b"unknown:") + error.encode()


def main():
    check = validator()
    out = sys.stdout.buffer
    raw = sys.stdin.buffer.read()
    if not raw.endswith(b"\n"):
        print("the output does not end with a line feed", file=sys.stderr)
        return 1
    lines = raw[:-1].split(b"\n")
    types = []
    for number, line in enumerate(lines, 1):
        try:
            record = json.loads(line.decode("utf-8"), object_pairs_hook=unique_members)
            if next(iter(record)) != "type":
                raise ValueError("\"type\" is not the first member")
            from jsonschema.exceptions import best_match

            error = best_match(check.iter_errors(record))
            if error is not None:
                raise ValueError("%s: %s" % ("".join("[%s]" % json.dumps(p) for p in error.absolute_path), error.message))
        except (ValueError, UnicodeDecodeError, StopIteration) as error:
            print("line %d: %s" % (number, error), file=sys.stderr)
            return 1
        kind = record["type"]
        types.append(kind)
        if kind == "begin":
            out.write(b"begin\n")
        elif kind == "location":
            out.write(b"location " + text(record["label"]) + b"\n")
        elif kind == "entry":
            parts = [b"entry", text(record["path"]), (record["kind"] or "null").encode(),
                     b"depth=%d" % record["depth"], b"mode=" + (record["mode"] or "null").encode()]
            if "not_entered" in record:
                parts.append(b"not_entered=" + record["not_entered"].encode())
            if "target" in record:
                parts += [b"->", text(record["target"])]
            access = record["access"]
            parts += [b"read=" + right(access["read"]), b"list=" + right(access["list"]),
                      b"write=" + right(access["write"])]
            out.write(b" ".join(parts) + b"\n")
        elif kind == "changed":
            out.write(b"changed " + text(record["path"]) + b"\n")
        else:
            out.write(b"end complete=%s objects=%d written=%d unlisted=%d\n" % (
                json.dumps(record["complete"]).encode(), record["objects"], record["written"], record["unlisted"]))
    if not types or types[0] != "begin" or types[-1] != "end" or types.count("begin") != 1 or types.count("end") != 1:
        print("the records are not begin ... end: %s" % types, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
