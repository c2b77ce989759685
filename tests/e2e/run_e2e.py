#!/usr/bin/env python3
"""Plays one script through the headless host and checks its trace against the script's expectations.

    run_e2e.py LULLABY SCRIPT

The script may start with a line `#! OPTIONS...` giving extra host options (for example `#! --start
MainMenu --window 1920x1080`). Among its first lines, a line `#!server ARGS...` starts the promotion server
of tools/promo_server/ on a free port of 127.0.0.1 for the run (ARGS go to the server, for example
`#!server --fault main=404`; a relative --folder is taken from the script's folder) and points the host
at it with --promo-base and --site-base; the server is stopped when the script has run. Expectations live beside it in SCRIPT with the extension .expect:

    {"t": 0.4, "ev": "scene", "class": "Splash"}   an event with these members, after the previous match
    !{"ev": "scene", "class": "MainMenu"}          no such event between the previous match and the next
    exit 0                                          the host's exit status (default 0)
    identical                                       a second run must give the same trace, byte for byte
    # comments and blank lines are skipped

Members compare by equality; "t" compares to the millisecond. An expected member whose value is an object
or list must equal the trace's value exactly.
"""
import json
import os
import select
import shlex
import subprocess
import sys
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PROMO_SERVER = os.path.join(REPO, "tools", "promo_server", "promo_server.py")


def read_header(script):
    """The host options and the promotion server's arguments (None: no server) from the leading #! lines."""
    options, server = [], None
    with open(script, encoding="utf-8") as f:
        for line in f:
            if not line.startswith("#!"):
                break
            if line.startswith("#!server"):
                server = shlex.split(line[len("#!server"):])
            else:
                options += shlex.split(line[2:])
    return options, server


class PromoServer:
    """tools/promo_server/promo_server.py on a free port for one script; its requests go to a log file."""

    def __init__(self, args, workdir, script_dir):
        self.log = open(os.path.join(workdir, "promo_server.log"), "w", encoding="utf-8")
        self.proc = subprocess.Popen([sys.executable, PROMO_SERVER, "--port", "0"] + args, cwd=script_dir,
                                     stdout=subprocess.PIPE, stderr=self.log, text=True)
        ready, _, _ = select.select([self.proc.stdout], [], [], 20)
        line = self.proc.stdout.readline() if ready else ""
        if "serving " not in line:
            self.stop()
            raise RuntimeError(f"the promotion server did not start: {line!r}")
        self.url = line.split("serving ", 1)[1].strip()

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.log.close()


def run(lullaby, script, options, workdir, index):
    trace = os.path.join(workdir, f"trace{index}.jsonl")
    data = os.path.join(workdir, f"data{index}")
    cmd = [lullaby, "--headless", "--fast", "--script", script, "--trace", trace, "--data-dir", data] + options
    proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=600)
    with open(trace, encoding="utf-8") if os.path.exists(trace) else open(os.devnull) as f:
        text = f.read()
    return proc, text


def matches(expected, event):
    for key, value in expected.items():
        if key not in event:
            return False
        if key == "t":
            if abs(float(event["t"]) - float(value)) > 0.0005:
                return False
        elif event[key] != value:
            return False
    return True


def describe(event):
    return json.dumps(event, separators=(",", ":"))


def main():
    lullaby, script = sys.argv[1], sys.argv[2]
    options, server_args = read_header(script)
    expect_file = os.path.splitext(script)[0] + ".expect"
    checks, status, identical = [], 0, False
    with open(expect_file, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("exit "):
                status = int(line.split()[1])
            elif line == "identical":
                identical = True
            elif line.startswith("!"):
                checks.append(("absent", json.loads(line[1:]), number))
            else:
                checks.append(("present", json.loads(line), number))

    with tempfile.TemporaryDirectory() as workdir:
        script_dir = os.path.dirname(os.path.abspath(script))
        server = PromoServer(server_args, workdir, script_dir) if server_args is not None else None
        try:
            return check(lullaby, script, options, server, workdir, checks, status, identical)
        finally:
            if server:
                server.stop()


def check(lullaby, script, options, server, workdir, checks, status, identical):
    if server:
        options = ["--promo-base", server.url, "--site-base", server.url] + options
    proc, text = run(lullaby, script, options, workdir, 1)
    failures = []
    if proc.returncode != status:
        failures.append(f"exit status {proc.returncode}, expected {status}\n{proc.stderr[-2000:]}")
    events = [json.loads(line) for line in text.splitlines() if line.strip()]
    position, pending_absent = 0, []
    for kind, expected, number in checks:
        if kind == "absent":
            pending_absent.append((expected, number))
            continue
        found = next((i for i in range(position, len(events)) if matches(expected, events[i])), None)
        if found is None:
            near = [describe(e) for e in events[position:position + 8]]
            failures.append(f"line {number}: no event {describe(expected)} after event {position}; next were:\n  "
                            + "\n  ".join(near))
            break
        for absent, absent_line in pending_absent:
            hit = next((e for e in events[position:found] if matches(absent, e)), None)
            if hit:
                failures.append(f"line {absent_line}: unexpected {describe(hit)}")
        pending_absent = []
        position = found + 1
    for absent, absent_line in pending_absent:
        hit = next((e for e in events[position:] if matches(absent, e)), None)
        if hit:
            failures.append(f"line {absent_line}: unexpected {describe(hit)}")
    if identical and not failures:
        _, second = run(lullaby, script, options, workdir, 2)
        if second != text:
            failures.append("a second run gave a different trace")
    if failures:
        print(f"FAILED {os.path.basename(script)}")
        for failure in failures:
            print("  " + failure)
        keep = os.path.join(os.environ.get("TMPDIR", "/tmp"), os.path.basename(script) + ".trace.jsonl")
        with open(keep, "w", encoding="utf-8") as f:
            f.write(text)
        print(f"  trace kept in {keep}")
        return 1
    print(f"ok {os.path.basename(script)}: {len(checks)} checks")
    return 0


if __name__ == "__main__":
    sys.exit(main())
