/** @file stock_kind.cpp The rolling-stock catalogue and the vehicles' own copies of its records.
 *
 * The catalogue is built once from the texts and pictures of the stock files, without
 * a model; a record's models and rig are loaded the first time it is used. Every
 * vehicle then holds a copy of the record with model instances of its own, made from
 * the record's models without reading the file again, so each vehicle draws and
 * animates its own parts. Copies have exactly one owner: whoever
 * drops a vehicle frees its copy, and the copy's models go with it, so the engine's
 * model table stays flat however often rakes are built and taken apart.
 */
#include "railway/trains/stock_kind.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/mk_log.h"
#include "platform/files/files.h"
#include "railway/trains/trains_hooks.h"

StockCatalogue gStockCatalogue = {nullptr, 0};

static uint32_t sLiveCopies = 0;
static constexpr int kLogLevel = 3;
static const char kStockFolder[] = "scenes\\trains";

StockKind::StockKind()
{
    std::memset(static_cast<void *>(this), 0, sizeof *this);
    catalogueLetter = -1;
    catalogueNumber = 255;
    type = kStockTypeUnread;
    bogieSpacing[1] = 0.1f;
    groupCount = 2;
}

uint32_t StockKind::SetCatalogueId(int8_t letter, uint32_t number, const uint8_t *code, const char *text)
{
    (void)code;
    catalogueLetter = letter;
    catalogueNumber = number;
    std::memset(id, 0, sizeof id);
    if (text == nullptr)
        return 0;
    size_t length = 0;
    while (text[length] != 0 && length <= kStockIdLength) {
        if (!std::isalnum(static_cast<unsigned char>(text[length])))
            return 0;
        length++;
    }
    // Ids name stock files and are matched whole in layout files: no cut ids, nothing that climbs folders.
    if (length == 0 || length > kStockIdLength)
        return 0;
    std::memcpy(id, text, length);
    return 1;
}

float StockKind::Length() const
{
    float length = rearOverhang + frontOverhang;
    for (uint32_t g = 1; g < Groups(); g++)
        length += bogieSpacing[g];
    return length;
}

uint32_t StockKind::WheelCount() const
{
    uint32_t wheels = 0;
    for (uint32_t g = 0; g < Groups(); g++)
        wheels += groups[g].wheelCount;
    return wheels;
}

/** A type word and what it makes of a kind. */
struct StockTypeWord {
    const char *word;   ///< the keyword
    uint32_t type;      ///< StockType
    uint32_t unpowered; ///< 1 for coaches and wagons
};

static const StockTypeWord kStockTypeWords[] = {
    {"LOCO", STOCK_STEAM, 0},        {"STEAM", STOCK_STEAM, 0}, {"DIESEL", STOCK_DIESEL, 0},
    {"ELECTRIC", STOCK_ELECTRIC, 0}, {"COACH", STOCK_COACH, 1}, {"PASSENGER", STOCK_COACH, 1},
    {"FREIGHT", STOCK_FREIGHT, 1},
};

void ParseStockType(StockKind *kind, const char *word)
{
    if (kind == nullptr || word == nullptr)
        return;
    kind->unpowered = 1;
    kind->canLead = 0;
    for (const StockTypeWord &entry : kStockTypeWords) {
        if (strncasecmp(word, entry.word, kStockNameSize) != 0)
            continue;
        kind->type = entry.type;
        kind->unpowered = entry.unpowered;
        kind->canLead = !entry.unpowered;
        break;
    }
    if (kind->catalogueNumber == kLeadCapableCatalogueNumber)
        kind->canLead = 1;
}

/** Copies a text into a field, cut to the field and terminated. */
static void CopyText(char *field, size_t size, const char *text)
{
    std::snprintf(field, size, "%s", text);
}

uint32_t ReadStockDescriptor(StockKind &kind, const StockStrings &strings, uint32_t catalogueIndex)
{
    char placeholder[4][16];
    const char *text[4];
    for (uint32_t j = 0; j < 4; j++) {
        text[j] = strings.get != nullptr ? strings.get(strings.scene, j + 1) : nullptr;
        if (text[j] == nullptr) {
            std::snprintf(placeholder[j], sizeof placeholder[j], "@%u", j + 1);
            text[j] = placeholder[j];
        }
    }
    const char *code = text[0];
    long number = code[0] != 0 ? std::strtol(code + 1, nullptr, 10) : 0;
    uint32_t usable = kind.SetCatalogueId('Q', static_cast<uint32_t>(number), nullptr, code);
    kind.catalogueIndex = catalogueIndex;
    kind.listIndex = catalogueIndex;
    CopyText(kind.name, sizeof kind.name, text[2]);
    CopyText(kind.description, sizeof kind.description, text[3]);
    kind.bodyNodeCount = 0;
    kind.couplingRodCount = kind.connectingRodCount = kind.rodFollowerCount = 0;
    ParseStockType(&kind, text[1]);
    kind.thumbnail = strings.thumbnail;
    return usable;
}

void SetStockCatalogue(const StockKind *kinds, uint32_t count)
{
    FreeStockCatalogue();
    if (count == 0)
        return;
    gStockCatalogue.kinds = new StockKind[count];
    for (uint32_t k = 0; k < count; k++) {
        gStockCatalogue.kinds[k] = kinds[k];
        gStockCatalogue.kinds[k].catalogueIndex = k;
        gStockCatalogue.kinds[k].modelsLoaded = 0;
    }
    gStockCatalogue.count = count;
}

void FreeStockCatalogue()
{
    for (uint32_t k = 0; k < gStockCatalogue.count; k++)
        if (gStockCatalogue.kinds[k].modelsLoaded)
            GetTrainsHooks().releaseStockModels(gStockCatalogue.kinds[k]);
    delete[] gStockCatalogue.kinds;
    gStockCatalogue.kinds = nullptr;
    gStockCatalogue.count = 0;
}

/** What the folder walk fills. */
struct StockWalk {
    std::vector<StockKind> *kinds; ///< the records read so far
    uint32_t withModels;           ///< 1 to load models and rig at once
};

/** @return 1 to go on: one stock file read into a new record, kept when it loaded with a usable id. */
static int LoadStockKind(const FileFindRecord *record, void *context)
{
    StockWalk &walk = *static_cast<StockWalk *>(context);
    char path[FILES_NAME_CAPACITY + sizeof kStockFolder + 2];
    std::snprintf(path, sizeof path, "%s\\%s", kStockFolder, record->name);
    auto kind = std::make_unique<StockKind>();
    uint32_t index = static_cast<uint32_t>(walk.kinds->size());
    if (!GetTrainsHooks().loadStockDescriptor(path, *kind, index)) {
        MKPrintf(kLogLevel, "Stock file %s not loaded\n", path);
        return 1;
    }
    if (kind->id[0] == 0) {
        MKPrintf(kLogLevel, "Stock file %s left out: its code is not an id of 1 to %u letters and digits\n", path,
                 kStockIdLength);
        return 1;
    }
    if (walk.withModels) {
        int32_t loaded = GetTrainsHooks().loadStockModel(path, *kind);
        if (loaded < 0) {
            MKPrintf(kLogLevel, "Stock file %s left out: its rig was refused\n", path);
            GetTrainsHooks().releaseStockModels(*kind);
            return 1;
        }
        kind->modelsLoaded = loaded > 0;
    }
    walk.kinds->push_back(*kind);
    return 1;
}

uint32_t LoadStockCatalogue(uint32_t withModels)
{
    char pattern[sizeof kStockFolder + 8];
    std::snprintf(pattern, sizeof pattern, "%s\\*.msf", kStockFolder);
    std::vector<StockKind> kinds;
    StockWalk walk = {&kinds, withModels};
    if (!withModels)
        GetTrainsHooks().beginDescriptorPass();
    ForEachFile(pattern, LoadStockKind, &walk);
    if (!withModels)
        GetTrainsHooks().endDescriptorPass();
    FreeStockCatalogue();
    if (!kinds.empty()) {
        gStockCatalogue.kinds = new StockKind[kinds.size()];
        for (uint32_t k = 0; k < kinds.size(); k++) {
            gStockCatalogue.kinds[k] = kinds[k];
            gStockCatalogue.kinds[k].catalogueIndex = k;
            gStockCatalogue.kinds[k].listIndex = k;
        }
        gStockCatalogue.count = static_cast<uint32_t>(kinds.size());
    }
    MKPrintf(5, "Stock catalogue: %u kinds\n", gStockCatalogue.count);
    return gStockCatalogue.count;
}

/**
 * Loads the kind's models and rig into the record from its stock file.
 * @return 1 loaded, 0 file missing (the record keeps what it held), -1 rig refused (likewise)
 */
static int32_t LoadKindModels(StockKind *kind)
{
    if (kind == nullptr || kind->id[0] == 0)
        return 0;
    char path[sizeof kStockFolder + kStockIdSize + 8];
    std::snprintf(path, sizeof path, "%s\\%s.msf", kStockFolder, kind->id);
    auto loaded = std::make_unique<StockKind>(*kind);
    int32_t result = GetTrainsHooks().loadStockModel(path, *loaded);
    if (result < 0) {
        MKPrintf(kLogLevel, "Stock %s: rig refused\n", kind->id);
        GetTrainsHooks().releaseStockModels(*loaded);
        return -1;
    }
    if (result == 0)
        return 0;
    if (kind->modelsLoaded)
        GetTrainsHooks().releaseStockModels(*kind);
    *kind = *loaded;
    kind->modelsLoaded = 1;
    for (uint32_t n = 0; n < kind->bodyNodeCount; n++)
        GetTrainsHooks().setModelVisible(kind->bodyNodes[n], 1);
    return 1;
}

uint32_t EnsureStockModel(StockKind *kind)
{
    return LoadKindModels(kind) > 0;
}

StockKind *StockKindById(const char *id)
{
    if (id == nullptr)
        return nullptr;
    for (uint32_t k = 0; k < gStockCatalogue.count; k++) {
        StockKind &kind = gStockCatalogue.kinds[k];
        if (std::strncmp(kind.id, id, kStockIdSize) != 0)
            continue;
        // The catalogue record loads its own instance once; each vehicle loads one for its copy.
        if (!kind.modelsLoaded && LoadKindModels(&kind) < 0)
            return nullptr;
        return &kind;
    }
    return nullptr;
}

/** The record a vehicle's copy is made from: the source once its models are loaded, else its kind's catalogue
 *  record with the models loaded there first, so that every vehicle of a kind is an instance of one set of models
 *  (which the rakes' batches draw together). The source itself when the catalogue has no such kind. */
static const StockKind &LoadedKind(const StockKind &source)
{
    if (source.modelsLoaded)
        return source;
    const StockKind *record = StockKindById(source.id);
    return record != nullptr && record->modelsLoaded ? *record : source;
}

StockKind *NewStockKindCopy(const StockKind &source)
{
    const StockKind &kind = LoadedKind(source);
    auto copy = std::make_unique<StockKind>(kind);
    copy->modelsLoaded = 0; // the source's instances stay the source's
    if (kind.modelsLoaded) {
        // The kind's scene was read once: the vehicle's instances are made from the source's models.
        if (!GetTrainsHooks().instanceStockModels(kind, *copy))
            return nullptr;
        copy->modelsLoaded = 1;
    } else if (LoadKindModels(copy.get()) < 0) {
        return nullptr;
    }
    sLiveCopies++;
    return copy.release();
}

void FreeStockKindCopy(StockKind *kind)
{
    if (kind == nullptr)
        return;
    if (kind->modelsLoaded)
        GetTrainsHooks().releaseStockModels(*kind);
    delete kind;
    sLiveCopies--;
}

uint32_t LiveStockKindCopies()
{
    return sLiveCopies;
}
