#!/usr/bin/env bash
# Renders every manual page in doc/ as man(1) shows it and fails on any warning of groff
# (-ww: all of them) or man, or on a page that does not open with its NAME section.
set -euo pipefail
cd "$(dirname "$0")/.."
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
status=0
for page in doc/*.[1-8]; do
  warnings=$(groff -ww -man -Tutf8 -z "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    printf '%s: groff warns:\n%s\n' "$page" "$warnings" >&2
    status=1
  fi
  # man -l: the page as a user opens it (preprocessors, width, its own checks).
  if ! rendered=$(MANWIDTH=80 man --warnings=w -l "$page" 2>"$errors" </dev/null); then
    printf '%s: man -l failed\n' "$page" >&2
    status=1
  fi
  if [ -s "$errors" ]; then
    printf '%s: man warns:\n%s\n' "$page" "$(cat "$errors")" >&2
    status=1
  fi
  name=$(basename "$page")
  if ! grep -q "^NAME" <<<"$rendered" || ! grep -qi "^ *${name%.*} - " <<<"$rendered"; then
    printf '%s: no NAME line "%s - ..." in what man shows\n' "$page" "${name%.*}" >&2
    status=1
  fi
done
exit $status
