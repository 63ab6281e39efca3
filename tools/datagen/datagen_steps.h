/** @file datagen_steps.h The generator's steps, one per kind of data. */
#pragma once

#include <cstdint>
#include <vector>

/** The arrow model and its texture. */
int DatagenArrow(const char *root);
/** The arrow model's bytes (tests compare them). */
std::vector<uint8_t> DatagenArrowModel();
/** The table presets presets\baseboard_1.bin to baseboard_6.bin. */
int DatagenTablePresets(const char *root);
int DatagenTableTexture(const char *root);
/** The sound banks "sounds\world.mhw" and "sounds\menu.mhw". */
int DatagenWriteSounds(const char *root);
/** The fonts "textures\\fonts\\yellow000.FMP", "smallwhite000.FMP" and "gray000.FMP" and their pages. */
int DatagenFonts(const char *root);
struct StockSceneSpec;
/** The kinds the rolling-stock step writes, in file-name order. */
std::vector<StockSceneSpec> DatagenStockKinds();
/** Fills the scenic catalogue with the generated kinds' ids and snap points, without loading their scenes, so that
 *  layouts can place them. @return the number of kinds */
uint32_t DatagenScenicCatalogue();
/** The rolling-stock scenes "scenes\\trains\\<code>.msf", one per kind. */
int DatagenStock(const char *root);
/** The information pages "help\\<code>.txt" of the rolling stock: name and description. */
int DatagenStockHelp(const char *root);
/** The title picture "titlescreen\splash.bmp". */
int DatagenSplash(const char *root);
/** The title picture's bytes (tests look at them). */
std::vector<uint8_t> DatagenSplashImage();
/** The room scenes "scenes\loft.msf", "garage.msf", "bedroom.msf" and "gamesroom_test.msf". */
int DatagenRooms(const char *root);
/** Room scene n (0 loft, 1 garage, 2 bedroom, 3 games room) as written. */
std::vector<uint8_t> DatagenRoomScene(int room);
struct SceneBlock;
/** Room scene n's "SCO" origin and "PLS" floor outline blocks, as the scene holds them. */
std::vector<SceneBlock> DatagenRoomFloorBlocks(int room);
/** The steam scene "scenes\\effects\\steam.msf": the texture "steam" and one steam template. */
int DatagenSteam(const char *root);
/** The scenic catalogue "scenics\\<id>.msf", one scene per item. */
int DatagenScenics(const char *root);
/** The frontend scene "scenes\\frontend.msf": the controls' looks and string table 1. */
int DatagenFrontend(const char *root);
/** The picture "textures\\corvell.bmp" printed at the top of every printed page. */
int DatagenPrintHeader(const char *root);
/** That picture's bytes. */
std::vector<uint8_t> DatagenPrintHeaderImage();
/** The terrain scene "scenes\\terrain.msf" (backdrop, ground textures) and the tunnel scene "scenes\\tunnels2.msf". */
int DatagenTerrain(const char *root);
/** The track scene "scenes\\track.msf" (piece, pier and bridge models, track textures) and "textures\\lodTex2.p32". */
int DatagenTrack(const char *root);
/** The character scene "scenes\\figure.msf": the rigged figure and a crate. */
int DatagenFigure(const char *root);
/** The help pages "help\\Nav.txt" and the nine screens' files. */
int DatagenHelp(const char *root);
