#!/bin/sh
# Writes the PERSONAS and DEVICES sections of metersim's manual page from what
# `metersim --list` says, so the page always names the personas of this build.
set -eu
"$1" --list | awk '
function roff(text) { gsub(/\\/, "\\e", text); return "\\&" text }
/^personas:/ { print "[PERSONAS]"; print "The meter is one of these personas (\\fB\\-\\-persona\\fR \\fINAME\\fR):"; next }
/^devices:/ { print ""; print "[DEVICES]"; print "Other devices served instead of a meter (\\fB\\-\\-device\\fR \\fINAME\\fR):"; next }
/^  [^ ]/ {
    line = substr($0, 3); name = line; sub(/ .*/, "", name)
    text = substr(line, length(name) + 1); sub(/^ +/, "", text)
    print ".TP"; print ".B " name; print roff(text)
}' >"$2"
