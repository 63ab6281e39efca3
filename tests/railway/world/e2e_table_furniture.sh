#!/usr/bin/env bash
# The TABLE and FURNITURE screens reached through the mode bar of the program as the run command starts it:
# the table screen with preset 1, another preset chosen, the outlines cleared and a new one drawn with four
# points and closed, an edge made curved,
# the units switched with Space, the 3-D table after leaving; then the furniture screen, an item chosen, a
# click in the 3-D view to place it, and the 2-D view. Each step but the placing click must change the picture
# (where the item lands depends on the ground under the pointer). Then each of the six numbered cameras on the
# Control screen shows the new table. Screenshots go to $CMX2_E2E_SHOTS when set.
# usage: e2e_table_furniture.sh PATH_TO_CMX2
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/cmx2_e2e_common.sh"
e2e_begin "$1"
cd "$work/data"

e2e_start_cmx2
sleep 5
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"

shot 0-start
click 200 30
shot 1-table
differ 0-start 1-table
# The presets pop out of TYPE; the third is an oval.
at 64 84
click 64 84
click 64 138
shot 2-preset
differ 1-table 2-preset
click 192 84 # CLEAR asks first: YES
click 480 126
shot 3-cleared
differ 2-preset 3-cleared
click 200 200
click 440 200
click 440 380
click 200 380
click 200 200
shot 4-closed
differ 3-cleared 4-closed
# The top edge's midpoint, right-clicked, becomes a curve.
click 320 200 3
shot 5-curved
differ 4-closed 5-curved
xdotool key space
shot 6-units
differ 5-curved 6-units
# LANDSCAPE on the mode bar leaves the table screen for the 3-D table.
click 320 30
sleep 2
shot 7-3d-table
differ 6-units 7-3d-table

click 380 30
sleep 1
shot 8-furniture
click 78 106
shot 9-chosen
differ 8-furniture 9-chosen
click 320 330
sleep 1
shot 10-placed
click 576 72
sleep 1
shot 11-overhead
differ 10-placed 11-overhead

# CONTROL: each of the six numbered cameras, placed for the new table, shows it: its green takes a fair share of
# the view between the loco list and the camera bar, neither a leg from beneath nor the floor beside it.
click 500 30
for k in 0 1 2 3 4 5; do
    click $((320 + (2 * k - 5) * 1249 / 100)) 428
    at 620 300
    shot "12-camera$((k + 1))"
    n=$(convert "$shots/12-camera$((k + 1)).png" -crop 640x260+0+150 +repage -scale 25% \
        -fx "g > r + 0.05 && g > b + 0.05" -format "%[fx:int(mean*1000)]" info:)
    [ "$n" -ge 150 ] || fail "camera $((k + 1)) of the new table does not show it ($n of 1000 green)"
done
e2e_stop_cmx2
