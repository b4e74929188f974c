#!/usr/bin/python3
"""The Windows program in its window under wine, on an X server of the test's
own: the replay shows the six drawn pages pixel for pixel, and Escape, Enter
and closing the window each end the run with status 0.

Usage: window_test.py WINE PROGRAM DRAWN_PAGES
"""
import os
import subprocess
import sys
import time

# The standard 16-colour palette, as the program shows it.
PALETTE = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170),
           (170, 85, 0), (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85),
           (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255)]

# A screen whose usable area gives a first window of 1600 x 1200: each page
# pixel is then exactly 5 x 6 screen pixels, so the expected picture needs no
# scaler of its own.
SCREEN = "2140x1610x24"
WIDTH, HEIGHT, COLUMNS, ROWS = 1600, 1200, 320, 200


class Failure(Exception):
    pass


def scaled_page(line):
    """The page as the window shows it at 1600 x 1200, as raw RGB bytes."""
    pixel = [bytes(colour) * (WIDTH // COLUMNS) for colour in PALETTE]
    rows = []
    for row in range(ROWS):
        digits = line[row * COLUMNS:(row + 1) * COLUMNS]
        rows.append(b"".join(pixel[int(d, 16)] for d in digits) * (HEIGHT // ROWS))
    return b"".join(rows)


class XServer:
    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN, "-nolisten", "tcp",
             "-noreset"], pass_fds=[write_end], stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as reader:
            while not number.endswith(b"\n"):
                byte = reader.read(1)
                if not byte:
                    raise Failure("Xvfb ended before it said its display")
                number += byte
        self.display = ":" + number.decode().strip()

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class Run:
    """The program started in its window, with standard input on /dev/null
    (not keys) and standard output a pipe of the test's own."""

    def __init__(self, wine, program, environment):
        self.environment = environment
        self.process = subprocess.Popen([wine, program], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        env=environment)
        self.window = self.x(["xdotool", "search", "--sync", "--name", "^ringsweep$"],
                             timeout=90).split()[0]

    def x(self, command, timeout=30):
        result = subprocess.run(command, env=self.environment, capture_output=True,
                                timeout=timeout)
        if result.returncode != 0:
            raise Failure(f"{' '.join(command)} failed: {result.stderr.decode()}")
        return result.stdout.decode()

    def size(self):
        fields = dict(line.strip().split(": ", 1) for line in
                      self.x(["xwininfo", "-id", self.window]).splitlines() if ": " in line)
        return int(fields["Width"]), int(fields["Height"])

    def screenshot(self):
        result = subprocess.run(["import", "-window", self.window, "-depth", "8", "rgb:-"],
                                env=self.environment, capture_output=True, timeout=30)
        if result.returncode != 0:
            raise Failure(f"no screenshot of the window: {result.stderr.decode()}")
        return result.stdout

    def press(self, *keys):
        self.x(["xdotool", "windowfocus", "--sync", self.window])
        self.x(["xdotool", "key", "--window", self.window] + list(keys))

    def ended(self, what, within=30):
        try:
            out, err = self.process.communicate(timeout=within)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.communicate()
            raise Failure(f"{what} did not end the run within {within} s")
        if self.process.returncode != 0 or out != b"1\r\n" or err:
            raise Failure(f"{what}: status {self.process.returncode}, output {out!r}, "
                          f"error output {err!r}")

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.communicate()


def replay_shows_the_pages(run, pages):
    width, height = run.size()
    if (width, height) != (WIDTH, HEIGHT):
        raise Failure(f"the first window is {width} x {height}, not {WIDTH} x {HEIGHT}")
    # The drawing takes about 13 s; the replay has begun once a screenshot
    # shows one of the drawn pages.
    deadline = time.monotonic() + 180
    while run.screenshot() not in pages:
        if time.monotonic() > deadline:
            raise Failure("no screenshot showed a drawn page within 180 s")
        time.sleep(0.2)
    seen = set()
    for _ in range(24):
        shot = run.screenshot()
        if shot not in pages:
            differing = min(sum(a != b for a, b in zip(shot, page)) for page in pages) // 3
            raise Failure(f"a screenshot of the replay is no drawn page: {differing} pixels "
                          "differ from the nearest")
        seen.add(pages.index(shot))
    if len(seen) < 2:
        raise Failure(f"24 screenshots of the replay showed only page {seen}")
    print(f"ok   the replay shows drawn pages exactly ({len(seen)} different of 6 seen)")


def main(wine, program, drawn_pages):
    environment = dict(os.environ)
    # A prefix of this test's own, apart from the one the runs without a
    # display use, so that its desktop is this X server's.
    if "WINEPREFIX" not in environment:
        raise Failure("WINEPREFIX names no prefix of the build's own")
    environment["WINEPREFIX"] += "-window"
    # Everything in the prefix runs on the X server from the start: a wine
    # server started without it (and still there for a few seconds after its
    # last program) would give the first window a desktop of no display's.
    server = XServer()
    environment["DISPLAY"] = server.display
    try:
        lines = subprocess.run([wine, drawn_pages], env=environment, capture_output=True,
                               check=True, timeout=120).stdout.decode().split()
    except BaseException:
        server.stop()
        raise
    pages = [scaled_page(line) for line in lines]
    if len(pages) != 6:
        server.stop()
        raise Failure(f"the drawing gave {len(pages)} pages")

    failures = 0
    cases = [
        ("the replay, then Escape", lambda run: (replay_shows_the_pages(run, pages),
                                                 run.press("Escape"))),
        ("Enter while drawing, then Enter in the replay",
         lambda run: (run.press("Return"), time.sleep(1), run.press("Return"))),
        ("the window closed (Alt+F4)", lambda run: run.press("alt+F4")),
    ]
    try:
        for name, act in cases:
            run = None
            try:
                run = Run(wine, program, environment)
                act(run)
                run.ended(name)
                print(f"ok   {name}")
            except (Failure, subprocess.TimeoutExpired) as failure:
                print(f"FAIL {name}: {failure}", file=sys.stderr)
                failures += 1
            finally:
                if run:
                    run.stop()
    finally:
        wineserver = os.path.join(os.path.dirname(wine), "wineserver")
        subprocess.run([wineserver, "-k"], env=environment, check=False)
        server.stop()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
