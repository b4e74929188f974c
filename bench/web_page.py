#!/usr/bin/python3
"""Measures the web page: the size of its .js (the .wasm inside it) and of its
other files, plain and gzipped; the time from loading the page to its first
picture; and the processor share
of headless Chromium's renderer and GPU processes during the default replay,
with the page's JavaScript heap before and after it (the .wasm's memory is
fixed at start and cannot grow).

Usage: bench/web_page.py [build-web [docs/web.md]] (after make web). Serves
the folder on 127.0.0.1 on a free port of its own and starts its own browser.
With a document named, the figures measured are also written into it,
between the lines that mark them, so the document's figures are always the
ones this script measured last.
"""

import functools
import gzip
import http.server
import os
import shutil
import statistics
import sys
import tempfile
import threading
import time

from doc_figures import write_figures

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

LOADS = 5
REPLAY_SECONDS = 10

# Notes, at every animation frame from the start of the document, when the
# canvas first comes on view and when it first shows a lit pixel.
WATCH_FIRST_PICTURE = """
window.firstPicture = {};
function look(now) {
  const canvas = document.getElementById('picture');
  if (canvas && !canvas.hidden) {
    if (window.firstPicture.shown === undefined) window.firstPicture.shown = now;
    const data = canvas.getContext('2d').getImageData(0, 0, 320, 200).data;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i] || data[i + 1] || data[i + 2]) { window.firstPicture.drawn = now; return; }
    }
  }
  requestAnimationFrame(look);
}
requestAnimationFrame(look);
"""


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def sizes(folder, figures):
    for name in ('ringsweep.js', 'index.html', 'service-worker.js', 'manifest.json'):
        with open(os.path.join(folder, name), 'rb') as file:
            data = file.read()
        packed = len(gzip.compress(data, 9))
        print('%-15s %8d bytes, %7d gzipped' % (name, len(data), packed))
        figures.append('| `%s` | %.1f kB | %.1f kB gzipped |' % (name, len(data) / 1000,
                                                               packed / 1000))


def start_browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for argument in ('--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                     '--disable-background-networking', '--disable-component-update',
                     '--disable-sync', '--user-data-dir=' + profile, '--window-size=1024,800',
                     '--enable-precise-memory-info'):
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument('--no-sandbox')
    service = Service('/usr/bin/chromedriver')
    return webdriver.Chrome(service=service, options=options), service


def descendants(root):
    """The pids of every process below `root`, from /proc."""
    children = {}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open('/proc/%s/stat' % entry) as file:
                fields = file.read().rsplit(')', 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(entry))
    found, todo = [], [root]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def process_type(pid):
    try:
        with open('/proc/%d/cmdline' % pid, 'rb') as file:
            # Chromium's child processes rewrite theirs as one string.
            arguments = file.read().replace(b'\0', b' ').split()
    except OSError:
        return None
    for argument in arguments:
        if argument.startswith(b'--type='):
            return argument[len(b'--type='):].decode()
    return 'browser' if arguments and b'chrom' in arguments[0] else None


def cpu_ticks(pid):
    try:
        with open('/proc/%d/stat' % pid) as file:
            fields = file.read().rsplit(')', 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime + stime
    except OSError:
        return None


def cpu_share(root, seconds):
    """Per process type, the share of one core used over `seconds`."""
    pids = {pid: process_type(pid) for pid in descendants(root)}
    before = {pid: cpu_ticks(pid) for pid in pids}
    start = time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - start
    after = {pid: cpu_ticks(pid) for pid in pids}
    per_type = {}
    ticks_per_second = os.sysconf('SC_CLK_TCK')
    for pid, kind in pids.items():
        if kind is None or before[pid] is None or after[pid] is None:
            continue
        used = (after[pid] - before[pid]) / ticks_per_second
        per_type[kind] = per_type.get(kind, 0) + used / elapsed
    return per_type


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else 'build-web'
    document = sys.argv[2] if len(sys.argv) > 2 else None
    figures = []
    sizes(folder, figures)

    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    address = 'http://127.0.0.1:%d/' % server.server_address[1]
    profile = tempfile.mkdtemp(prefix='ringsweep-bench-')
    driver, service = start_browser(profile)
    try:
        driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument',
                               {'source': WATCH_FIRST_PICTURE})
        shown, drawn = [], []
        for _ in range(LOADS):
            driver.get(address)
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline:
                first = driver.execute_script('return window.firstPicture')
                if first and 'drawn' in first:
                    break
                time.sleep(0.05)
            shown.append(first['shown'])
            drawn.append(first['drawn'])
        print('load to the canvas on view: median %.0f ms (%s)' %
              (statistics.median(shown), ', '.join('%.0f' % t for t in shown)))
        print('load to the first drawn frame: median %.0f ms (%s)' %
              (statistics.median(drawn), ', '.join('%.0f' % t for t in drawn)))
        figures.append('| from loading the page to its first drawn frame | %.0f ms | median of %d |'
                       % (statistics.median(drawn), LOADS))

        # A fresh load, without the watcher, left to draw and go into the replay.
        driver.execute_cdp_cmd('Page.removeScriptToEvaluateOnNewDocument', {'identifier': '1'})
        driver.get(address)
        time.sleep(20)
        root = service.process.pid
        if root <= 0:
            raise RuntimeError('no chromedriver process of our own')
        heap = 'return performance.memory.usedJSHeapSize'
        heap_before = driver.execute_script(heap)
        for kind, share in sorted(cpu_share(root, REPLAY_SECONDS).items()):
            print('replay, %-13s %5.1f %% of one core' % (kind + ':', share * 100))
            if kind in ('renderer', 'gpu-process'):
                figures.append('| headless Chromium\'s %s in the replay | %.0f %% of a core | |'
                               % (kind, share * 100))
        heap_after = driver.execute_script(heap)
        print('page JavaScript heap: %d bytes, %d bytes %d s later' %
              (heap_before, heap_after, REPLAY_SECONDS))
    finally:
        driver.quit()
        server.shutdown()
        server.server_close()
        shutil.rmtree(profile, ignore_errors=True)
    if document:
        write_figures(document, 'bench/web_page.py', figures)


if __name__ == '__main__':
    main()
