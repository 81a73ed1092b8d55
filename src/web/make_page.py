#!/usr/bin/env python3
"""Puts the page together: one HTML file with the style, the page's script,
the compiled module (its wasm already inlined as base64) and the icon
inside, and the number of the frame its first look shows; that frame is put
in by the native retrace (--write-page), which draws it.

usage: make_page.py page.html page.css page.js retrace.js icon.png POSTER_FRAME out.html"""
import base64
import os
import re
import sys


def script(text):
    # Inside <script> only "</script" ends the element; JS reads "<\/" as "</".
    return text.replace("</script", "<\\/script")


def png_data_url(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"make_page: {path} is no PNG")
    return "data:image/png;base64," + base64.b64encode(data).decode("ascii")


def main():
    if len(sys.argv) != 8:
        sys.exit(__doc__.strip().splitlines()[-1])
    html_path, css_path, page_path, module_path, icon_path, poster_frame, out_path = sys.argv[1:8]
    read = lambda p: open(p, encoding="utf-8").read()
    template = read(html_path)
    parts = {
        "STYLE": read(css_path), "PAGE": script(read(page_path)), "MODULE": script(read(module_path)),
        "ICON": png_data_url(icon_path), "POSTER_FRAME": str(int(poster_frame)),
    }
    for mark in parts:
        if template.count(f"/*{mark}*/") != 1:
            sys.exit(f"make_page: {html_path} must hold /*{mark}*/ once")
    # One pass over the template, so a mark inside an inserted text stays text.
    html = re.sub(r"/\*(" + "|".join(parts) + r")\*/", lambda m: parts[m.group(1)], template)
    tmp = out_path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(html)
    os.replace(tmp, out_path)


if __name__ == "__main__":
    main()
