#!/usr/bin/env python3
"""Runs the README's examples as written and compares their output with what the README shows.

    readme_examples.py [--show] README BUILD_DIR

The README marks what this runs with HTML comments a reader does not see:

    <!-- install -->                 before the ```sh block that installs the program: its
                                     "cmake --install" lines are run with BUILD_DIR for the build
                                     they install and a scratch prefix for /usr/local (the build
                                     is the test command's own, so its configure and build lines
                                     are not run again)
    <!-- fixture: /tmp/demo -->      before a ```sh block: run first, as root, in a fresh empty
                                     folder, which the examples see at /tmp/demo
    <!-- example -->                 before a ```console block: each "$ " line (with the lines it
                                     continues by a final "\\") is a command, run from that folder;
                                     the lines up to the next command are its output, standard
                                     output and standard error together

Every command runs in a mount namespace where /usr/local holds what the README's install step put
there and the fixture is at the path the README shows; nothing is installed or made on this
machine outside the scratch prefix and the fixture's folder, which go at the end. The output must
equal the README's lines exactly. The install block must come before the first example, as a
reader meets it.

Exits 0 when every example gives what the README shows, 1 (with a diff) when one does not, and
77 (skipped) when it cannot run them here: not root, or no bubblewrap to make the namespace."""
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
BWRAP = "/usr/bin/bwrap"


def blocks(readme):
    """Yields (marker, argument, language, lines) for each marked fenced block, in order."""
    lines = readme.split("\n")
    i = 0
    while i < len(lines):
        marker = re.fullmatch(r"<!-- (install|fixture|example)(?:: (\S+))? -->", lines[i].strip())
        if marker:
            fence = re.fullmatch(r"```(\w+)", lines[i + 1].strip())
            if not fence:
                raise ValueError("line %d: a marker must come right before a fenced block" % (i + 1))
            end = lines.index("```", i + 2)
            yield marker.group(1), marker.group(2), fence.group(1), lines[i + 2:end]
            i = end
        i += 1


def commands(lines):
    """Splits a console block into (command, expected output) pairs."""
    pairs = []
    i = 0
    while i < len(lines):
        if not lines[i].startswith("$ "):
            raise ValueError("output before any command: %r" % lines[i])
        command = [lines[i][2:]]
        while command[-1].endswith("\\"):
            i += 1
            command.append(lines[i])
        i += 1
        output = []
        while i < len(lines) and not lines[i].startswith("$ "):
            output.append(lines[i])
            i += 1
        pairs.append(("\n".join(command), "".join(line + "\n" for line in output)))
    return pairs


def install(lines, build_dir, prefix):
    """Runs the install block's "cmake --install" lines for `build_dir` into `prefix`."""
    installed = 0
    for line in lines:
        line = line.split("#")[0].strip()
        if not line.startswith("cmake --install "):
            continue
        words = line.split()
        words[2] = build_dir
        words[words.index("--prefix") + 1] = prefix
        subprocess.run(words, check=True, stdout=subprocess.DEVNULL)
        installed += 1
    if installed == 0:
        raise ValueError("the install block installs nothing")


def run(command, folder, shown_as, prefix):
    """Runs one command in the namespace where /usr/local is what the install put in `prefix` and
    the fixture is at the path the README shows (under a /tmp of the namespace's own, so nothing
    is made on this machine); returns its output."""
    mounts = [BWRAP, "--dev-bind", "/", "/", "--ro-bind", prefix, "/usr/local", "--tmpfs", "/tmp",
              "--bind", folder, shown_as]
    environment = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": shown_as, "LC_ALL": "C.UTF-8"}
    result = subprocess.run(mounts + ["--chdir", shown_as, "--", "/bin/bash", "-o", "pipefail", "-c", command],
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            env=environment, timeout=120)
    return result.stdout.decode("utf-8", "backslashreplace")


def main(readme_path, build_dir, show=False):
    if os.geteuid() != 0:
        print("skipped: the examples run as root (some drop to nobody)")
        return SKIP
    if not os.access(BWRAP, os.X_OK) or subprocess.run([BWRAP, "--dev-bind", "/", "/", "/bin/true"]).returncode:
        print("skipped: no bubblewrap that can make a mount namespace here")
        return SKIP
    with open(readme_path, encoding="utf-8") as readme:
        marked = list(blocks(readme.read()))
    failures = 0
    examples = 0
    folder = tempfile.mkdtemp(prefix="storage-probe-readme-", dir="/var/tmp")  # not under /tmp
    prefix = tempfile.mkdtemp(prefix="storage-probe-readme-prefix-", dir="/var/tmp")
    try:
        os.chmod(folder, 0o755)  # so that nobody can reach what the fixture makes
        os.chmod(prefix, 0o755)
        shown_as = None
        installed = False
        for marker, argument, language, lines in marked:
            if marker == "install":
                install(lines, build_dir, prefix)
                installed = True
                continue
            if not installed:
                raise ValueError("an example before the install block that it needs")
            if marker == "fixture":
                shown_as = argument
                script = "set -e\n" + "\n".join(lines) + "\n"
                subprocess.run(["/bin/bash", "-c", script], cwd=folder, check=True)
                continue
            if shown_as is None:
                raise ValueError("an example before its fixture")
            for command, expected in commands(lines):
                examples += 1
                actual = run(command, folder, shown_as, prefix)
                if show:
                    sys.stdout.write("$ " + command + "\n" + actual)
                    continue
                if actual != expected:
                    failures += 1
                    print("README example differs: $ " + command)
                    sys.stdout.writelines(difflib.unified_diff(expected.splitlines(True), actual.splitlines(True),
                                                               "README", "actual"))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(prefix, ignore_errors=True)
    if examples == 0:
        print("the README marks no example")
        return 1
    print("%d README examples run, %d differ" % (examples, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    show = "--show" in sys.argv  # writes what each example gives, to paste after checking it
    arguments = [a for a in sys.argv[1:] if a != "--show"]
    sys.exit(main(arguments[0], arguments[1], show))
