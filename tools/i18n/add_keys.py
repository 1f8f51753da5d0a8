#!/usr/bin/env python3
"""Adds translation keys to all five locale files at once.

    python3 tools/i18n/add_keys.py new_keys.json [--replace]

new_keys.json maps each key to its texts in every language:

    {"pos.pay": {"ar": "دفع", "en": "Pay", "tr": "Öde", "es": "Pagar", "fr": "Payer"}}

Keys already present keep their text unless --replace is given. Every key must
carry a non-empty text for all five languages, so no locale falls behind. The
files are rewritten under a lock, so several people adding keys at once do not
overwrite each other's additions.
"""
import fcntl
import json
import os
import sys

LANGS = ("ar", "en", "tr", "es", "fr")
HERE = os.path.dirname(os.path.abspath(__file__))
LOCALES = os.path.join(HERE, "..", "..", "resources", "core", "i18n", "locales")


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    replace = "--replace" in argv[2:]
    with open(argv[1], encoding="utf-8") as f:
        new = json.load(f)
    for key, texts in new.items():
        missing = [l for l in LANGS if not str(texts.get(l, "")).strip()]
        if missing:
            print(f"{key}: no text for {', '.join(missing)}", file=sys.stderr)
            return 1
    with open(os.path.join(LOCALES, ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        for lang in LANGS:
            path = os.path.join(LOCALES, f"{lang}.json")
            with open(path, encoding="utf-8") as f:
                data = json.load(f)
            for key, texts in new.items():
                if replace or key not in data:
                    data[key] = texts[lang]
            tmp = path + ".tmp"
            with open(tmp, "w", encoding="utf-8") as f:
                json.dump(data, f, ensure_ascii=False, indent=2)
                f.write("\n")
            os.replace(tmp, path)
    print(f"{len(new)} keys written to {', '.join(LANGS)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
