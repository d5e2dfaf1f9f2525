#!/usr/bin/env bash
# Fails, naming the lines, when a file of the port layer ($1) includes a
# header of fc4/, host/, array/ or switch/.
set -u
dir="$1"
[ -d "$dir" ] || { echo "no folder $dir"; exit 2; }
found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](fc4|host|array|switch)/' "$dir")
if [ -n "$found" ]; then
  echo "$found"
  exit 1
fi
echo "fcport includes no header of fc4/, host/, array/ or switch/"
