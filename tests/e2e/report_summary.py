#!/usr/bin/env python3
"""Reads one storage-probe JSON report on standard input, with a reader that is not the one that
wrote it, and writes each location as plain lines, every text as the very bytes it stands for
(a string's UTF-8, or an array's byte values), so that a test can compare them byte for byte:

    <label>
      source: <kind>[ <name>=<value> for each other member of the source, in order]
      path: <text or null>
      normalised: <text or null>
      obtained: yes | no <error> <result> <message>
      subfolder: <text>      (one line each)
      file: <text>           (one line each)
      listing failure: <subfolders or files> <error> <result> <message>   (when a listing failed)

The source and the reason are written whole, every member of them, so that a test comparing
these lines sees any change to either.

Exits with status 1, saying why on standard error, when the input is not such a document."""
import json
import sys


def raw(text):
    if text is None:
        return b"null"
    if isinstance(text, list):
        return bytes(text)
    return text.encode("utf-8")


def why(reason):
    """A reason's error, result and message, in that order (the message may hold spaces)."""
    return raw(reason["error"]) + b" " + reason["result"].encode() + b" " + raw(reason["message"])


def main():
    document = json.load(sys.stdin)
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


if __name__ == "__main__":
    try:
        main()
    except (ValueError, KeyError, TypeError) as error:
        print("not a storage-probe report: %s" % error, file=sys.stderr)
        sys.exit(1)
