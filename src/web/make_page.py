#!/usr/bin/env python3
"""Puts the page together: one HTML file with the style, the page's script and
the compiled module (its wasm already inlined as base64) inside.

usage: make_page.py page.html page.css page.js retrace.js out.html"""
import os
import re
import sys


def script(text):
    # Inside <script> only "</script" ends the element; JS reads "<\/" as "</".
    return text.replace("</script", "<\\/script")


def main():
    html_path, css_path, page_path, module_path, out_path = sys.argv[1:6]
    read = lambda p: open(p, encoding="utf-8").read()
    template = read(html_path)
    parts = {"STYLE": read(css_path), "PAGE": script(read(page_path)), "MODULE": script(read(module_path))}
    for mark in parts:
        if template.count(f"/*{mark}*/") != 1:
            sys.exit(f"make_page: {html_path} must hold /*{mark}*/ once")
    # One pass over the template, so a mark inside an inserted text stays text.
    html = re.sub(r"/\*(STYLE|PAGE|MODULE)\*/", lambda m: parts[m.group(1)], template)
    tmp = out_path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(html)
    os.replace(tmp, out_path)


if __name__ == "__main__":
    main()
