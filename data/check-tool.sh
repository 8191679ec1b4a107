#!/bin/sh
# Runs a checking tool on a file and fails on any complaint it prints; exits
# with 77 (test skipped) when the tool is not installed.
#   check-tool.sh TOOL ARGS...
tool=$1
command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
export LC_ALL=C.UTF-8
case $tool in
  man)
    # The page goes to standard output, groff's warnings to standard error.
    out=$(MANROFFSEQ='' MANWIDTH=80 "$@" 2>&1 >/dev/null); status=$? ;;
  appstreamcli)
    # Errors, warnings and infos count; pedantic notes (P:) do not.
    all=$("$@" 2>&1); status=$?
    out=$(printf '%s\n' "$all" | grep -E '^[EWI]:') ;;
  *)
    out=$("$@" 2>&1); status=$? ;;
esac
[ -n "$out" ] && printf '%s\n' "$out"
[ "$status" -eq 0 ] && [ -z "$out" ]
