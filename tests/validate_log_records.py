#!/usr/bin/env python3
"""Reads log files of JSON records line by line with Python's own JSON parser and
validates every record against the log record schema. Prints one line per fault
and a summary; exits 0 only when every line is one valid record."""
import json
import sys

import jsonschema


def main(argv):
    if len(argv) < 3:
        print("usage: validate_log_records.py SCHEMA LOG...", file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    lines = invalid = 0
    for path in argv[2:]:
        with open(path, "rb") as f:
            data = f.read()
        if data and not data.endswith(b"\n"):
            print(f"{path}: the last line has no line feed")
            invalid += 1
        for number, raw in enumerate(data.split(b"\n")[:-1], 1):
            lines += 1
            try:
                record = json.loads(raw.decode("utf-8"))
            except (UnicodeDecodeError, json.JSONDecodeError) as e:
                print(f"{path}:{number}: not JSON: {e}")
                invalid += 1
                continue
            errors = sorted(validator.iter_errors(record), key=lambda e: e.path)
            if errors:
                print(f"{path}:{number}: {errors[0].message}")
                invalid += 1
    print(f"{lines} lines, {invalid} invalid")
    return 0 if invalid == 0 and lines > 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
