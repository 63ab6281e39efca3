/** @file frontend_writer.cpp The frontend scene: string table 1 and the pictures of every bank part, merged.
 *
 * Blocks go folder by folder in user-value order, so a texture's index in its folder is its user value; a user
 * value no part paints gets a transparent 1 x 1 filler so the ones after it keep their index.
 */
#include "tools/writers/frontend_writer.h"

#include <cstdio>
#include <map>
#include <utility>

#include "engine/scene/mk_scene.h"
#include "engine/scene/mk_scene_format.h"
#include "tools/writers/frontend_bank_parts.h"
#include "tools/writers/scene_writer.h"
#include "tools/writers/texture_writer.h"

namespace {

typedef FrontendBankPart (*FrontendBankPartFn)();

// The order settles clashes: where two parts claim the same picture, the part listed earlier keeps
// it and the later claim is reported.
const FrontendBankPartFn kBankParts[] = {
    FrontendBankControls, FrontendBankShared,    FrontendBankFront,     FrontendBankHelp,   FrontendBankTrack,
    FrontendBankTable,    FrontendBankLandscape, FrontendBankFurniture, FrontendBankTrains,
};

/** The merged bank: pictures by (folder, user), strings by index. */
struct MergedBank {
    std::map<std::pair<int32_t, int32_t>, const FrontendLook *> looks;
    std::map<int32_t, const char *> texts;
    bool ok = true;
};

// Goes on after a clash, so one run reports all of them; ok is then false and the refused entries
// are left out of the maps.
MergedBank MergeBankParts()
{
    MergedBank bank;
    std::map<std::pair<int32_t, int32_t>, const char *> lookOwner;
    std::map<int32_t, const char *> textOwner;
    for (FrontendBankPartFn fn : kBankParts) {
        const FrontendBankPart part = fn();
        for (size_t i = 0; i < part.lookCount; i++) {
            const FrontendLook &l = part.looks[i];
            std::pair<int32_t, int32_t> key(l.folder, l.user);
            // Refusing folder 0 also matters to BuildFrontendScene, which starts from 0 as a
            // folder no picture has.
            if (l.folder < 1 || l.folder >= MK_SCENE_FOLDERS_MAX || l.user < 0 || bank.looks.count(key)) {
                std::fprintf(stderr, "frontend bank: picture (%d, %d) of %s clashes or is out of range%s%s\n", l.folder,
                             l.user, part.owner, bank.looks.count(key) ? " with " : "",
                             bank.looks.count(key) ? lookOwner[key] : "");
                bank.ok = false;
                continue;
            }
            // Only the address is kept, so a part's looks must outlive this local copy of the
            // part.
            bank.looks[key] = &l;
            lookOwner[key] = part.owner;
        }
        for (size_t i = 0; i < part.textCount; i++) {
            const FrontendText &t = part.texts[i];
            auto found = bank.texts.find(t.id);
            // Two parts may give a string under the same id as long as the wording is the same:
            // the characters are compared, not the pointers.
            if (t.id < 1 || (found != bank.texts.end() && std::string(found->second) != t.text)) {
                std::fprintf(stderr, "frontend bank: string %d of %s clashes%s%s\n", t.id, part.owner,
                             found != bank.texts.end() ? " with " : "",
                             found != bank.texts.end() ? textOwner[t.id] : "");
                bank.ok = false;
                continue;
            }
            bank.texts[t.id] = t.text;
            textOwner[t.id] = part.owner;
        }
    }
    return bank;
}

// Transparent without any painting, since the Picture constructor sets all components to 0, alpha
// included.
Picture Filler()
{
    return Picture(1, 1);
}

} // namespace

// Merged on the first call and kept. A string's id is its index: ids 1 and 3 alone would give four
// entries, with 0 and 2 empty.
const std::vector<std::string> &FrontendStrings()
{
    static const std::vector<std::string> strings = [] {
        MergedBank bank = MergeBankParts();
        std::vector<std::string> s(1);
        for (auto &t : bank.texts) {
            if ((size_t)t.first >= s.size())
                s.resize((size_t)t.first + 1);
            s[(size_t)t.first] = t.second;
        }
        return s;
    }();
    return strings;
}

// Merges and paints afresh on each call. It does not look at ok, so after a clash it still gives
// the picture that was kept.
Picture FrontendPicture(int32_t folder, int32_t user)
{
    MergedBank bank = MergeBankParts();
    auto found = bank.looks.find({folder, user});
    return found != bank.looks.end() ? found->second->paint() : Picture(0, 0);
}

std::vector<uint8_t> BuildFrontendScene()
{
    MergedBank bank = MergeBankParts();
    // An empty result tells the caller that the parts do not fit together; the reasons have gone
    // to stderr.
    if (!bank.ok)
        return {};
    std::vector<SceneBlock> blocks;
    blocks.push_back({"STR", "frontend_text", BuildStringTable(FrontendStrings())});
    int32_t folder = 0, next = 0;
    for (auto &entry : bank.looks) {
        const FrontendLook &look = *entry.second;
        if (look.folder != folder) {
            folder = look.folder;
            next = 0;
        }
        // The map gives a folder's users in rising order, and next carries on from the last one
        // written. With users 0 and 3 painted, the second look writes fillers at 1 and 2 and its
        // picture at 3, leaving next at 4.
        for (; next <= look.user; next++) {
            bool real = next == look.user;
            SceneBlock b{"TXT", real ? look.name : "filler", Palettise(real ? look.paint() : Filler())};
            b.folder = (uint16_t)folder;
            b.user = (uint16_t)next;
            blocks.push_back(b);
        }
    }
    return BuildScene(blocks, MK_SCENE_FOLDERS);
}
