#!/usr/bin/env bash
# Cmx2 on the generated data, with layout files a user may meet: listing the layouts removes what a save or a
# print cut short left behind, and keeps what another copy is still writing; "demo loop" with a piece moved 650
# units out loads without its trains and says why in the message line; a save onto a full device keeps the old file
# and says why; a name typed fast, with doubled letters and characters a file name must not have, is saved under its
# letters, none lost, and a link a neighbour planted where saves once wrote is not written through; a FIFO named like
# a layout is refused at once, with the reason. A layout folder the settings name with a terminal's escapes in its
# name is logged without them. (The unit tests cover the other ways a piece is dropped.) Set
# CMX2_E2E_SHOTS to a folder to keep the pictures.
# usage: e2e_layout_files.sh PATH_TO_CMX2
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/cmx2_e2e_common.sh"
e2e_begin "$1"
saves="$work/data/saves"
demo="$saves/demo loop.bin"
[ -f "$demo" ] || fail "the generator wrote no sample layout"

# Piece records start after the 8-byte header and the piece count; each is 1228 bytes. Piece 3 goes to x = 650.
cp "$demo" "$saves/far piece.bin"
printf '\x00\x80\x22\x44' | dd of="$saves/far piece.bin" bs=1 seek=$((12 + 3 * 1228)) conv=notrunc status=none
cp "$saves/far piece.bin" "$work/far piece.bin"
# A save and a print were cut short; another copy still writes a save of its own, holding the lock a writer holds.
cut="$saves/cut.bin.Ab3dE9xQ.tmp" cut_print="$saves/demo loop - Track Schematic.pdf.Zz09aaBB.tmp"
busy="$saves/busy.bin.Ab3dE9xR.tmp"
head -c 100 "$demo" >"$cut"
head -c 100 "$demo" >"$cut_print"
head -c 100 "$demo" >"$busy"
(exec 9<"$busy" && flock 9 && exec sleep 300) &
pids+=("$!")
cd "$work/data"

# The full device below is a file size limit, which would end the program with SIGXFSZ unless that is ignored.
trap '' XFSZ
e2e_start_cmx2
sleep 4

# How many pixels of the message line's place differ clearly between two pictures.
message_change() { compare -metric AE -fuzz 10% "$shots/$1.png" "$shots/$2.png" -crop 512x120+64+64 null: 2>&1 | cut -d' ' -f1; }

# LOAD lists both layouts and removes the temporary files of the save and the print that were cut short.
click 320 84
shot list
[ -e "$cut" ] && fail "listing the layouts left the save cut short"
[ -e "$cut_print" ] && fail "listing the layouts left the print cut short"
[ -e "$busy" ] || fail "listing the layouts removed a file another copy is writing"
# The second row, OK and yes: the layout loads without its two trains, and the message line says why.
click 320 242
click 245 460
click 480 132
sleep 2
shot far_piece
grep -q "Layout loaded without its trains: 2 left out" "$work/run.err" || fail "the log does not say the trains were removed"
click 320 126
shot far_piece_closed
[ "$(message_change far_piece far_piece_closed)" -gt 2000 ] 2>/dev/null || fail "no message after loading the layout"

# SAVE onto a device with no room left: the file size limit fails the write part way, as a full disc does. The old
# file stays and the message says why.
prlimit --pid "$pid" --fsize=100000:unlimited || fail "cannot limit the program's file size"
click 192 84
click 520 144
click 480 132
sleep 2
prlimit --pid "$pid" --fsize=unlimited:unlimited
shot save_failed
cmp -s "$saves/far piece.bin" "$work/far piece.bin" || fail "a failed save changed the old file"
grep -q "COULDN'T SAVE LAYOUT: File too large" "$work/run.err" || fail "the log does not say the file would not fit"
[ "$(message_change far_piece_closed save_failed)" -gt 2000 ] 2>/dev/null || fail "no message after a failed save"
click 320 126

# SAVE under a name typed at 15 ms a key: every doubled letter stays, and "/", "." and "\" never enter the name. A
# neighbour planted a link to a file of the user's where saves of this copy once wrote their temporary file.
echo "the user's own" >"$work/victim.txt"
ln -s "$work/victim.txt" "$saves/demo loop aabbccdd.bin.$pid.tmp"
click 192 84
click 320 150
xdotool key --delay 15 $(printf 'BackSpace %.0s' $(seq 30))
xdotool type --delay 15 'demo loop/ aa.bb\ccdd'
shot typed_name
click 520 148
sleep 2
[ -f "$saves/demo loop aabbccdd.bin" ] || fail "the typed name was not saved whole ($(ls "$saves" | tr '\n' ','))"
[ -L "$saves/demo loop aabbccdd.bin" ] && fail "the save was made a link"
[ "$(cat "$work/victim.txt")" = "the user's own" ] || fail "the save wrote through the planted link"

# SAVE as "fifo" where a FIFO has that name: refused at once, and the message says why.
mkfifo "$saves/fifo.bin"
click 192 84
click 320 150
xdotool key --delay 15 $(printf 'BackSpace %.0s' $(seq 30))
xdotool type --delay 15 'fifo'
click 520 148
for tries in 1 2 3 4 5 6; do
    grep -q "COULDN'T SAVE LAYOUT: not a regular file" "$work/run.err" && break
    sleep 0.5
done
grep -q "COULDN'T SAVE LAYOUT: not a regular file" "$work/run.err" || fail "the save on a FIFO gave no answer in 3 s"
shot fifo_refused
[ -p "$saves/fifo.bin" ] || fail "the FIFO was replaced"
click 320 126
kill -TERM "$pid"
e2e_expect_exit 0 "SIGTERM"

# The settings name a layout folder that is not there, its name holding a terminal's escape and a bell: the list
# says so, and the log names the folder with "?" for each of them, so that neither reaches the terminal.
printf '"szSavePath"="%s"\n' "$work/gone"$'\e[2J\a'"/layouts" >>"$CMX2_REGISTRY_FILE"
e2e_start_cmx2
sleep 4
click 320 84
shot folder_gone
e2e_wait_log "$work/run.err" "Layout folder not found: $work/gone?\[2J?/layouts" 10 ||
    fail "the missing folder is not logged as it is named: $(grep -a "folder" "$work/run.err")"
grep -q $'[\e\a]' "$work/run.err" && fail "a terminal's escape or bell reached standard error"
click 320 126
e2e_stop_cmx2
