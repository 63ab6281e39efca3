/** @file render_fuzz.h Set-up shared by the renderer's fuzz targets: a recording device, quiet
 *  logging, the start-up hash mode and a model table emptied between inputs. */
#pragma once

#include "engine/core/mk_device.h"
#include "engine/core/mk_hash.h"
#include "engine/core/mk_log.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_texture.h"
#include "platform/gfx/gfx_common.h"

/** Call at the start of each input. */
inline void RenderFuzzBegin()
{
    static GfxRecordingDevice *device = [] {
        MKSetLogLevel(-2);
        MKSSetHashMode(6);
        return new GfxRecordingDevice(64, 64);
    }();
    g_pD3DDevice = device;
    device->calls.clear();
    MKModelTableInit(16);
    MKTexturesReset();
}

/** Call at the end of each input: gives everything back. */
inline void RenderFuzzEnd()
{
    MKModelTableShutdown();
    MKTexturesReset();
}
