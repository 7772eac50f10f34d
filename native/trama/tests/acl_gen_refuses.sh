#!/bin/sh
# usage: acl_gen_refuses.sh <trama-acl-gen> <capability.json> <output.cpp>
# The generator must fail, name the unknown permission, and leave no output behind.
gen=$1 capability=$2 output=$3
rm -f "$output" "$output.tmp"
if message=$("$gen" "$capability" "$output" ns 2>&1); then
  echo "the generator accepted $capability"; exit 1
fi
echo "$message"
echo "$message" | grep -qF 'unknown permission or set "fs:allow-everything"' || { echo "message does not name it"; exit 1; }
[ ! -e "$output" ] || { echo "$output was written"; exit 1; }
