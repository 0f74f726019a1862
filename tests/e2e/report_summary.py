#!/usr/bin/env python3
"""Reads one storage-probe JSON report on standard input, with a reader that is not the one that
wrote it, checks it against doc/report.schema.json (found from this script's own place, two
folders up), and writes each location as plain lines, every text as the very bytes it stands for
(a string's UTF-8, or an array's byte values), so that a test can compare them byte for byte:

    <label>
      source: <kind>[ <name>=<value> for each other member of the source, in order]
      path: <text or null>
      normalised: <text or null>
      obtained: yes | no <error> <result> <message>
      subfolder: <text>      (one line each)
      file: <text>           (one line each)
      listing failure: <subfolders or files> <error> <result> <message>   (when a listing failed)

With --access, each location's lines go on with what its path reaches and its three rights:

      id: <id>
      kind: <kind or null>
      resolved: <text or null>
      stops at: <path> <error> <message>      (only when access stops short of the object)
      read: <right>
      list: <right>
      write: <right>

where a right is "yes", "no <error>[/<cause>] <message>" (refused; the cause when it is not
null) or "unknown <error or null> <message>".

After the locations, a report made with --expect gives one line per expectation:

    expectation [<file>:]<line>: <allow or deny> <right> <path>: held|broken <why>

where <file> is there only when the expectation names its file (a report of several files). A
rule over a tree goes on with how many objects and rights it decided and each that broke it:

      checked: <n>
      broken: <path> <right>: <why>      (one line each)

The source and the reason are written whole, every member of them, so that a test comparing
these lines sees any change to either.

Exits with status 1, saying why on standard error, when the input is not such a document: not
JSON, an object with a member named twice, or JSON the schema does not accept (a member
misspelt, missing or of the wrong type).
Exits with status 2 when it cannot check at all (no schema file, no jsonschema module), so that
a missing tool never passes for a report found wrong."""
import json
import os
import sys

SCHEMA_PATH = os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "..", "doc", "report.schema.json")


class CannotCheck(Exception):
    """The document could not be checked at all: the schema or its validator is missing."""


def load_validator():
    """The validator of doc/report.schema.json, the schema itself checked first, so that a broken
    schema never passes every document."""
    try:
        import jsonschema
    except ImportError as error:
        raise CannotCheck("cannot check the report: %s (install python3-jsonschema)" % error)
    try:
        with open(SCHEMA_PATH, encoding="utf-8") as file:
            schema = json.load(file)
        jsonschema.Draft202012Validator.check_schema(schema)
    except (OSError, ValueError, jsonschema.SchemaError) as error:
        raise CannotCheck("cannot check the report: the schema %s is not usable: %s" % (SCHEMA_PATH, error))
    return jsonschema.Draft202012Validator(schema)


def conform(document, validator):
    """Raises ValueError naming the member at fault when `document` does not match the schema."""
    from jsonschema.exceptions import best_match

    error = best_match(validator.iter_errors(document))
    if error is not None:
        where = "".join("[%s]" % json.dumps(part) for part in error.absolute_path) or "the document"
        raise ValueError("%s: %s" % (where, error.message))


def unique_members(pairs):
    """An object's members as a dict, refusing a name given twice: the schema sees only the last
    of them, so a writer that repeated a member would otherwise pass unseen."""
    members = {}
    for name, value in pairs:
        if name in members:
            raise ValueError("the member %s is given twice" % json.dumps(name))
        members[name] = value
    return members


def raw(text):
    if text is None:
        return b"null"
    if isinstance(text, list):
        return bytes(text)
    return text.encode("utf-8")


def why(reason):
    """A reason's error, result and message, in that order (the message may hold spaces)."""
    return raw(reason["error"]) + b" " + reason["result"].encode() + b" " + raw(reason["message"])


def right(trial):
    """One right: yes, no <error>[/<cause>] <message>, or unknown <error or null> <message>."""
    if trial["allowed"] is True:
        return b"yes"
    answer = b"no " if trial["allowed"] is False else b"unknown "
    cause = trial.get("cause")
    return answer + raw(trial["error"]) + (b"/" + cause.encode() if cause else b"") + b" " + raw(trial["message"])


def write_access(out, location):
    out.write(b"  id: " + location["id"].encode() + b"\n")
    out.write(b"  kind: " + raw(location["kind"]) + b"\n")
    out.write(b"  resolved: " + raw(location["resolved"]) + b"\n")
    stops = location.get("stops_at")
    if stops is not None:
        out.write(b"  stops at: " + raw(stops["path"]) + b" " + raw(stops["error"]) + b" " + raw(stops["message"]) + b"\n")
    for name in ("read", "list", "write"):
        out.write(b"  " + name.encode() + b": " + right(location["access"][name]) + b"\n")


def main(arguments):
    if any(argument != "--access" for argument in arguments):
        raise CannotCheck("usage: report_summary.py [--access] < REPORT")
    access = "--access" in arguments
    validator = load_validator()
    document = json.load(sys.stdin, object_pairs_hook=unique_members)
    conform(document, validator)
    out = sys.stdout.buffer
    if document["program"] != "storage-probe":
        raise ValueError("not a storage-probe report")
    for location in document["locations"]:
        source = location["source"]
        details = b"".join(b" " + key.encode() + b"=" + raw(value) for key, value in source.items() if key != "kind")
        out.write(raw(location["label"]) + b"\n")
        out.write(b"  source: " + source["kind"].encode() + details + b"\n")
        out.write(b"  path: " + raw(location["path"]) + b"\n")
        out.write(b"  normalised: " + raw(location["normalised"]) + b"\n")
        if location["obtained"]:
            out.write(b"  obtained: yes\n")
            for entry in location["subfolders"]:
                out.write(b"  subfolder: " + raw(entry) + b"\n")
            for entry in location["files"]:
                out.write(b"  file: " + raw(entry) + b"\n")
            failure = location.get("listing_failure")
            if failure is not None:
                out.write(b"  listing failure: " + failure["listing"].encode() + b" " + why(failure) + b"\n")
        else:
            out.write(b"  obtained: no " + why(location["reason"]) + b"\n")
        if access:
            write_access(out, location)
    for expectation in document.get("expectations", []):
        source = raw(expectation["file"]) + b":" if "file" in expectation else b""
        out.write(b"expectation " + source + b"%d: " % expectation["line"] + expectation["want"].encode() + b" "
                  + expectation["right"].encode() + b" " + raw(expectation["path"]) + b": "
                  + (b"held " if expectation["held"] else b"broken ") + raw(expectation["why"]) + b"\n")
        if "checked" in expectation:
            out.write(b"  checked: %d\n" % expectation["checked"])
            for broken in expectation["broken"]:
                out.write(b"  broken: " + raw(broken["path"]) + b" " + broken["right"].encode() + b": "
                          + raw(broken["why"]) + b"\n")


if __name__ == "__main__":
    try:
        main(sys.argv[1:])
    except CannotCheck as error:
        print(error, file=sys.stderr)
        sys.exit(2)
    except (ValueError, KeyError, TypeError) as error:
        print("not a storage-probe report: %s" % error, file=sys.stderr)
        sys.exit(1)
