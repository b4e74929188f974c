#!/usr/bin/python3
"""A benchmark's figures in a document, written by the benchmark itself.

The document holds them between the lines
    <!-- figures written by SCRIPT -->
    <!-- end of the figures -->
as a table of what was measured; each run replaces that table and leaves the
rest of the document alone. From a script:
    bench/doc_figures.py DOCUMENT SCRIPT < rows
with one row a line: `what | measured | note`.
"""

import sys

FIGURES_END = '<!-- end of the figures -->'


def figures_start(script):
    return '<!-- figures written by %s -->' % script


def write_figures(document, script, rows):
    """Puts `rows` (table rows, `| what | measured | note |`) between the markers of `script`."""
    with open(document) as file:
        text = file.read()
    start = text.index(figures_start(script))
    end = text.index(FIGURES_END, start)
    block = figures_start(script) + '\n\n| what | measured | |\n|---|---|---|\n'
    block += '\n'.join(rows) + '\n\n'
    with open(document, 'w') as file:
        file.write(text[:start] + block + text[end:])


def main():
    document, script = sys.argv[1:3]
    rows = []
    for line in sys.stdin:
        cells = [cell.strip() for cell in line.split('|')]
        if line.strip():
            rows.append('| ' + ' | '.join((cells + ['', ''])[:3]) + ' |')
    write_figures(document, script, rows)


if __name__ == '__main__':
    main()
