#!/usr/bin/env bash
# Renders the manual page and fails when a quotation opens inside another, as a quoting macro
# that runs to the end of its line does when another follows it there: the reader would see
# doubled closing quotes.
# Usage: quotes_check.sh MANUAL_PAGE
set -euo pipefail
mandoc -T utf8 "$1" | python3 -c '
import sys
depth, line_number, bad = 0, 0, []
for line_number, line in enumerate(sys.stdin, 1):
    for character in line:
        if character == "\u201c":
            depth += 1
            if depth > 1:
                bad.append("%d: %s" % (line_number, line.rstrip()))
        elif character == "\u201d":
            depth -= 1
if bad or depth != 0:
    print("quotations opened inside others (or left open) in the rendered manual:")
    print("\n".join(bad[:20]))
    sys.exit(1)
'
