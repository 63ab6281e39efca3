/** @file stock_scene_writer.cpp Rolling-stock scenes. */
#include "tools/writers/stock_scene_writer.h"

#include "engine/scene/mk_scene_format.h"

std::vector<uint8_t> BuildStockScene(const StockSceneSpec &spec)
{
    std::vector<SceneBlock> blocks;
    // Strings 1 to 4 are the kind's; string 0 names the file for whoever reads it.
    blocks.push_back(
        {"STR", "strings", BuildStringTable({spec.code + ".msf", spec.code, spec.type, spec.name, spec.description})});
    SceneBlock thumbnail{"TXT", spec.code + "_thumb", spec.thumbnail};
    thumbnail.folder = 1;
    thumbnail.user = 0;
    blocks.push_back(thumbnail);
    for (const SceneBlock &texture : spec.textures)
        blocks.push_back(texture);
    uint32_t number = 0;
    for (const StockModelSpec &model : spec.models) {
        SceneBlock b{"MDL", model.name, model.image};
        b.id = model.id;
        blocks.push_back(b);
        // One box round each model, so that the pointer's ray can pick the vehicle.
        blocks.push_back(CollisionBlockAround(model.name, model.low, model.high, ++number));
        if (!model.far.empty()) {
            SceneBlock far{"LOD", model.name + "_far", model.far};
            far.word = number;
            blocks.push_back(far);
        }
    }
    const std::string rig = BuildRigText(spec.rig);
    blocks.push_back({"DAT", "rig", std::vector<uint8_t>(rig.begin(), rig.end())});
    for (const SceneBlock &b : spec.extra)
        blocks.push_back(b);
    return BuildScene(blocks, MK_SCENE_FOLDERS);
}
