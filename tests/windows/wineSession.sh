#!/bin/sh
# One Wine session for a test run: its prefix, one server and Wine's own system programs.
#
#   wineSession.sh start|stop WINE_RUN PREFIX
#
# Debian's server stops as soon as its last program ends, so each suite after a pause would start
# it and the system programs anew (a program that connects while it stops fails with "recvmsg:
# Connection reset by peer"), and the system programs keep the output of the suite that started
# them open until they end, which makes the test driver wait for it. So the session starts one
# server that stays a minute after its last program, and its system programs with no output of any
# suite; "stop" ends it.
set -eu
action=$1
wine_run=$2
export WINEPREFIX="$3"

case "$action" in
  start)
    "$wine_run" wineboot         # makes or updates the prefix
    wineserver -w                # the server started for it stops with it
    wineserver -p60 </dev/null >/dev/null 2>&1
    "$wine_run" wineboot </dev/null >/dev/null 2>&1
    ;;
  stop)
    wineserver -k 2>/dev/null || true
    ;;
esac
