#!/usr/bin/env bash
# docs/api.md is what `reef api` prints for the current registrations.
#   api_current.sh REEF SOURCE_DIR WORK_DIR
set -euo pipefail
reef=$1 src=$2 work=$3
mkdir -p "$work"
"$reef" api > "$work/api.md"
if ! diff -u "$src/docs/api.md" "$work/api.md" > "$work/api.diff"; then
  head -n 40 "$work/api.diff"
  echo "docs/api.md is out of date: run make api"
  exit 1
fi
echo "docs/api.md is current"
