#!/usr/bin/env bash
# The Windows tool under Wine gives the same answers as the native tool: the self-test, a demo
# installation made by each (the same files, byte for byte), and the theater, info and height
# commands on it, as text and as JSON, with the module's messages. Standard output and standard
# error are compared one by one. Paths are printed in each system's form, so both outputs
# are compared with their paths brought to one form.
#
#   compareTools.sh NATIVE_TOOL WINDOWS_TOOL WINE_RUN
set -uo pipefail

native=$1
windows=$2
wine_run=$3
if [ ! -x "$native" ]; then
  echo "the native tool $native is missing: build the default preset first" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/terrain-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

# Carriage returns dropped, backslashes made slashes, the drive Z: (Wine's root) dropped, and the
# installation directories named by their role.
normalise() {
  tr -d '\r' | sed -e 's#\\\\#/#g' -e 's#\\#/#g' -e 's#Z:/#/#g' -e "s#$work/native#DEMO#g" -e "s#$work/windows#DEMO#g"
}

# compare NAME NATIVE_ARGUMENTS... -- WINDOWS_ARGUMENTS...
compare() {
  local name=$1
  shift
  local native_arguments=() windows_arguments=()
  while [ "$1" != "--" ]; do native_arguments+=("$1"); shift; done
  shift
  windows_arguments=("$@")
  "$native" "${native_arguments[@]}" >"$work/native.out" 2>"$work/native.err"
  local native_status=$?
  "$wine_run" "$windows" "${windows_arguments[@]}" >"$work/windows.out" 2>"$work/windows.err"
  local windows_status=$?
  if [ "$native_status" != "$windows_status" ] ||
     ! diff <(normalise <"$work/native.out") <(normalise <"$work/windows.out") >"$work/diff" ||
     ! diff <(normalise <"$work/native.err") <(normalise <"$work/windows.err") >>"$work/diff"; then
    echo "DIFFERENT: $name (exit $native_status natively, $windows_status under Wine)"
    cat "$work/diff"
    failures=$((failures + 1))
  else
    echo "same: $name"
  fi
}

compare "selftest" selftest -- selftest
compare "make-demo" make-demo "$work/native" -- make-demo "Z:$work/windows"
if diff -r "$work/native" "$work/windows" >"$work/diff"; then
  echo "same: the demo installations, byte for byte"
else
  echo "DIFFERENT: the demo installations"
  cat "$work/diff"
  failures=$((failures + 1))
fi

directories=(--catalogue "$work/native/catalogue" --theaters "$work/native/theaters")
windows_directories=(--catalogue "Z:$work/native/catalogue" --theaters "Z:$work/native/theaters")
printf '100,200\n5000.5,4321.25\n-1,5\n10239.9,10239.9\n0,0\n7777.7,123.4\n' >"$work/points"
for json in "" --json; do
  compare "theaters $json" theaters "${directories[@]}" $json -- theaters "${windows_directories[@]}" $json
  compare "info --theater $json" info --theater demo "${directories[@]}" $json -- \
    info --theater demo "${windows_directories[@]}" $json
  compare "height $json" height 5000.5 4321.25 --theater Demo "${directories[@]}" $json -- \
    height 5000.5 4321.25 --theater Demo "${windows_directories[@]}" $json
  compare "info BASE $json" info "$work/native/theaters/Demo/Demo" $json -- \
    info "Z:$work/native/theaters/Demo/Demo" $json
done
compare "height --batch" height --batch "$work/points" --theater Demo "${directories[@]}" -- \
  height --batch "Z:$work/points" --theater Demo "${windows_directories[@]}"
compare "height --fields" height 640 480 --fields "$work/native/theaters/Demo/Demo" -- \
  height 640 480 --fields "Z:$work/native/theaters/Demo/Demo"
# The module's messages reach the Windows tool through the handler the program exports.
compare "info --theater --verbose" info --theater demo "${directories[@]}" --verbose -- \
  info --theater demo "${windows_directories[@]}" --verbose
compare "a missing theater" info --theater Nowhere "${directories[@]}" -- \
  info --theater Nowhere "${windows_directories[@]}"

[ "$failures" -eq 0 ] || { echo "$failures difference(s)"; exit 1; }
