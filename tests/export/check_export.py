#!/usr/bin/env python3
"""Runs `veldrune --export DIR` and holds the HTML page against the text files:
the page must parse without a single error, and the visible text of every
article must equal its plain file."""
import os
import subprocess
import sys
import tempfile

try:
    import html5lib
except ImportError:
    print("SKIP: python3-html5lib is not installed (scripts/setup.sh installs it)")
    sys.exit(77)

NS = "{http://www.w3.org/1999/xhtml}"


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def main():
    binary = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="veldrune-export-") as tmp:
        out = os.path.join(tmp, "issue")
        run = subprocess.run([binary, "--export", out], capture_output=True, text=True, timeout=60)
        if run.returncode != 0:
            fail(f"--export ended with {run.returncode}: {run.stderr}")
        names = sorted(os.listdir(out))
        expected = [f"section-{s:02d}.txt" for s in range(1, 14)] + ["scroller.txt", "ticker.txt", "veldrune-22.html"]
        if names != sorted(expected):
            fail(f"files written: {names}")

        with open(os.path.join(out, "veldrune-22.html"), "rb") as f:
            page = f.read()
        parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=True)
        try:
            document = parser.parse(page)
        except Exception as error:  # html5lib raises ParseError at the first fault
            fail(f"the HTML page does not parse cleanly: {error}")
        if parser.errors:
            fail(f"parse errors: {parser.errors[:5]}")

        articles = {a.get("id"): a for a in document.iter(NS + "article")}
        pairs = [(f"section-{s}", f"section-{s:02d}.txt") for s in range(1, 14)]
        pairs += [("ticker", "ticker.txt"), ("scroller", "scroller.txt")]
        for article_id, file_name in pairs:
            article = articles.get(article_id)
            if article is None:
                fail(f"no article {article_id}")
            pre = article.find(NS + "pre")
            if pre is None or article.find(NS + "h2") is None:
                fail(f"article {article_id} lacks its heading or its text")
            shown = "".join(pre.itertext())
            with open(os.path.join(out, file_name), encoding="utf-8") as f:
                plain = f.read()
            if shown != plain:
                shown_lines, plain_lines = shown.split("\n"), plain.split("\n")
                for n, (a, b) in enumerate(zip(shown_lines, plain_lines), 1):
                    if a != b:
                        fail(f"{article_id} line {n}: page {a!r} != file {b!r}")
                fail(f"{article_id}: {len(shown_lines)} lines on the page, {len(plain_lines)} in the file")

        links = [a.get("href") for a in document.iter(NS + "a")]
        if links != [f"#{i}" for i, _ in pairs]:
            fail(f"contents links: {links}")
        for element in document.iter():
            for attribute in ("src", "srcset"):
                if element.get(attribute):
                    fail(f"outside file: {element.tag} {attribute}")
        if document.find(f"{NS}head/{NS}title") is None or document.get("lang") != "en":
            fail("the page lacks its title or language")
    print("export: 16 files; the HTML parses cleanly and matches every text file")


main()
