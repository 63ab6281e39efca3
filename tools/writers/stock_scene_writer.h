/** @file stock_scene_writer.h Rolling-stock scenes: strings, preview picture, models and rig in one scene file. */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/rig_writer.h"
#include "tools/writers/scene_writer.h"

/** One model of a stock scene: its name, the id word the rig names it by, and its image. */
struct StockModelSpec {
    std::string name;
    uint32_t id;
    std::vector<uint8_t> image;
    float low[3], high[3]; ///< the model's box in the engine frame, for tools that place vehicles without loading them
    std::vector<uint8_t> far; ///< the image of its far level (a lower level of detail), empty for none
};

/** What a stock scene holds, in the order the file stores it. */
struct StockSceneSpec {
    std::string code;                 ///< string 1: the catalogue code, also the file's name
    std::string type;                 ///< string 2: the type word
    std::string name;                 ///< string 3
    std::string description;          ///< string 4
    std::vector<uint8_t> thumbnail;   ///< the preview picture (texture folder 1, user value 0)
    std::vector<SceneBlock> textures; ///< textures the models name, before them
    std::vector<StockModelSpec> models;
    RigWriterSpec rig;
    std::vector<SceneBlock> extra; ///< further blocks after the rig (steam)
};

/** @return the scene file: folders switched on, strings, pictures, each model with a "COL" box round it and its far
 *  level's "LOD" block, then the rig's "DAT" block and the extra blocks. */
std::vector<uint8_t> BuildStockScene(const StockSceneSpec &spec);
