/** @file world_track_screen.h Wires the track-laying screen into the HUD, the screen table and the World. */
#pragma once

/**
 * Points the track-laying screen's hooks at the World and the pointer, and puts the screen into the HUD's
 * build slot, its row of the screen table, the World's track record, the screen layer's message-window
 * hooks and the track's incline and message hooks.
 */
void InstallTrackScreen();
