#!/bin/sh
# Plays the example pictures through a short run of transitions and clears
# (about 20 seconds) in the current terminal.
#
#     examples/demo.sh [path/to/tessar]      (make demo runs it)
#
# The pictures are drawn in the PC character set (CP437) and tessar sends
# their bytes unchanged. The Linux console shows them as drawn; a UTF-8
# terminal emulator needs luit in between to turn them into UTF-8.
set -u
here=$(dirname "$0")
tessar=${1:-build/tessar}

if [ ! -t 1 ]; then
    echo "The demo plays in a terminal: run it with standard output on one." >&2
    exit 1
fi
if [ ! -x "$tessar" ]; then
    echo "No program at $tessar: run make first." >&2
    exit 1
fi

through=""
case "$(locale charmap 2>/dev/null)" in
UTF-8 | utf8)
    if ! command -v luit >/dev/null 2>&1; then
        echo "The pictures use the PC character set; to see them as drawn in this UTF-8"
        echo "terminal, install luit (Debian: apt-get install luit) and run make demo again."
        sleep 3
    else
        if luit -encoding CP437 -- true </dev/null 2>&1 | grep -qi "couldn't find"; then
            echo "The luit installed here does not know the PC character set (CP437) and shows"
            echo "Latin-1 in its place; the Debian package luit knows it (apt-get install luit)."
            sleep 3
        fi
        through="luit -encoding CP437 --"
    fi
    ;;
esac

a=$here/sunset.ans
b=$here/night.ans
c=$here/rainbow.ans

# SImg is always the sunset; each later picture named becomes the second one.
$through "$tessar" "$a" "$b" \
    first ld re12 overright ld \
    "$c" re30 overdown ld re20 curtainopen ld \
    "$b" re30 slideup re10 slideleft ld \
    "$c" re60 baropen re20 vlines ld \
    "$b" re0 dotspaint ld re150 clsquarters \
    first ld re40 clshorlines \
    last ld re1 clsvertlines matrix \
    "$c" re25 curtainclose ld
status=$?

# The player leaves the colours as the last picture set them.
printf '\033[0m\n'
exit $status
