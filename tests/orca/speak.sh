#!/bin/sh
# speech-dispatcher's stand-in for a voice: logs each text as it starts, speaks it for as long
# as a voice would (about 14 characters a second), and logs it again once it was said whole.
# A text cut short by the next is the one without its second line.
#   speak.sh LOG LANGUAGE TEXT
printf 'start\t%s\t%s\n' "$2" "$3" >>"$1"
sleep "$(printf '%s' "$3" | awk '{ printf "%.2f", length($0) / 14 }')"
printf 'done\t%s\t%s\n' "$2" "$3" >>"$1"
