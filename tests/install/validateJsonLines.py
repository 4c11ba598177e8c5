#!/usr/bin/env python3
"""Checks qxlte's --json output against the installed schema.

Usage: validateJsonLines.py SCHEMA DEF < LINES

Each line of standard input must be one JSON object valid under the whole
schema and under its $defs entry DEF ("monitor": the monitorRestore,
monitorStart, ... entry its "event" names). At least one line must come.
"""
import json
import sys

try:
    import jsonschema
except ImportError:
    sys.exit("no python3 jsonschema module: scripts/install-deps.sh installs python3-jsonschema")


def main():
    schema_path, def_name = sys.argv[1], sys.argv[2]
    with open(schema_path, encoding="utf-8") as schema_file:
        schema = json.load(schema_file)
    jsonschema.Draft202012Validator.check_schema(schema)
    whole = jsonschema.Draft202012Validator(schema)
    failures = []
    lines = sys.stdin.read().splitlines()
    for number, line in enumerate(lines, 1):
        try:
            value = json.loads(line)
        except json.JSONDecodeError as error:
            failures.append(f"line {number}: not JSON ({error}): {line[:200]}")
            continue
        name = def_name
        if name == "monitor" and isinstance(value, dict):
            name = "monitor" + str(value.get("event", "")).capitalize()
        if name not in schema["$defs"]:
            failures.append(f"line {number}: the schema has no $defs entry {name}")
            continue
        entry = jsonschema.Draft202012Validator({"$defs": schema["$defs"], "$ref": f"#/$defs/{name}"})
        for validator in (whole, entry):
            for error in validator.iter_errors(value):
                path = "/".join(str(part) for part in error.absolute_path)
                failures.append(f"line {number} ({name}) at /{path}: {error.message[:300]}")
    if not lines:
        failures.append(f"no output to check against {def_name}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
