#!/usr/bin/env python3
"""The host's command line: exit statuses, its one-line messages, --demo, --open-urls and --data-dir.

    host_cli.py LULLABY

Runs the real host headless on small scripts written to a temporary folder; prints one line per failed case
and exits 1 if any failed.
"""
import json
import os
import stat
import subprocess
import sys
import tempfile


def run(lullaby, args, env=None, timeout=120):
    return subprocess.run([lullaby] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          timeout=timeout, env=env)


def last_event(trace):
    with open(trace, encoding="utf-8") as f:
        lines = [line for line in f if line.strip()]
    return json.loads(lines[-1]) if lines else None


def main():
    lullaby = sys.argv[1]
    failures = []

    def check(name, condition, detail=""):
        if not condition:
            failures.append(f"{name}: {detail}")

    with tempfile.TemporaryDirectory() as tmp:
        def write(name, text):
            path = os.path.join(tmp, name)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            return path

        ok_script = write("ok.script", "wait 0.1\n")
        unknown_command = write("unknown.script", "wait 0.1\nfly 3\n")
        unknown_target = write("target.script", "wait 0.1\n# a comment\ntap no/such/node\nwait 1\n")
        data = os.path.join(tmp, "data")
        headless = ["--headless", "--fast", "--data-dir", data]

        # Refused before anything starts: the status and exactly one line on standard error naming the fault.
        refusals = [
            (["--bogus"], 2, "--bogus"),
            (["--window"], 2, "--window"),
            (["--window", "12x"], 2, "12x"),
            (["--java", "loud"], 2, "loud"),
            (headless + ["--start", "Nope", "--script", ok_script], 2, "Nope"),
            (headless + ["--script", os.path.join(tmp, "missing.script")], 1, "missing.script"),
            (headless + ["--script", unknown_command], 1, "fly"),
            (headless + ["--assets", os.path.join(tmp, "no-assets"), "--script", ok_script], 1, "no-assets"),
        ]
        for args, status, named in refusals:
            proc = run(lullaby, args)
            lines = proc.stderr.strip().splitlines()
            name = " ".join(a for a in args if a not in headless)
            check(name, proc.returncode == status, f"status {proc.returncode}, expected {status}")
            check(name, len(lines) == 1 and named in lines[0], f"stderr {proc.stderr!r}")

        # An unknown target stops the script with status 2 and a message naming its line.
        trace = os.path.join(tmp, "target.jsonl")
        proc = run(lullaby, headless + ["--script", unknown_target, "--trace", trace])
        check("unknown target", proc.returncode == 2, f"status {proc.returncode}")
        check("unknown target", "line 3" in proc.stderr and "no/such/node" in proc.stderr, proc.stderr)
        end = last_event(trace)
        check("unknown target", end and end["ev"] == "exit" and end["status"] == 2 and end["t"] == 0.1, end)

        # A normal end: status 0, the trace closed with the exit event, the settings kept in --data-dir.
        trace = os.path.join(tmp, "ok.jsonl")
        proc = run(lullaby, headless + ["--script", ok_script, "--trace", trace])
        check("normal end", proc.returncode == 0, f"status {proc.returncode}")
        check("normal end", last_event(trace) == {"t": 0.1, "ev": "exit", "status": 0}, last_event(trace))
        check("data dir", os.path.isdir(data) and os.listdir(data), f"nothing stored in {data}")

        # --demo: headless, a screenshot a second, the trace, a line per scene (a short walk here; the
        # bundled tour itself is the test e2e_tour).
        demo = os.path.join(tmp, "demo")
        short_tour = write("short_tour.script", "wait 7.5\n")
        proc = run(lullaby, ["--demo", demo, "--script", short_tour])
        check("demo", proc.returncode == 0, f"status {proc.returncode}")
        shots = sorted(n for n in os.listdir(demo) if n.startswith("shot_")) if os.path.isdir(demo) else []
        check("demo", shots[:2] == ["shot_0001.png", "shot_0002.png"], shots)
        check("demo", os.path.exists(os.path.join(demo, "trace.jsonl")), "no trace.jsonl")
        scenes = [line.split()[2] for line in proc.stdout.splitlines() if len(line.split()) > 2]
        check("demo", scenes[:3] == ["Policy", "Splash", "MainMenu"], proc.stdout)

        # --open-urls hands a web address to the opener found on PATH, as its one argument; without it
        # the address is only traced.
        bin_dir = os.path.join(tmp, "bin")
        os.mkdir(bin_dir)
        opened = os.path.join(tmp, "opened.txt")
        opener = write("bin/xdg-open", f'#!/bin/sh\nprintf "%s|%s\\n" "$#" "$1" >> "{opened}"\n')
        os.chmod(opener, os.stat(opener).st_mode | stat.S_IXUSR)
        env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""))
        privacy = write("privacy.script", "wait 0.5\ntap privacyBtn\nwait 1\ntap modal/link\nwait 0.5\n")
        site = ["--start", "MainMenu", "--site-base", "http://127.0.0.1:9", "--script", privacy]
        run(lullaby, headless + site, env=env)
        check("without --open-urls", not os.path.exists(opened), "an address was opened")
        proc = run(lullaby, headless + site + ["--open-urls"], env=env)
        check("--open-urls", proc.returncode == 0, f"status {proc.returncode}")
        for _ in range(50):  # the opener is started, not waited for
            if os.path.exists(opened):
                break
            subprocess.run(["sleep", "0.1"])
        text = open(opened, encoding="utf-8").read() if os.path.exists(opened) else ""
        check("--open-urls", text == "1|http://127.0.0.1:9/privacy/\n", repr(text))

    for failure in failures:
        print("FAILED " + failure)
    if not failures:
        print("ok host_cli")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
