/** @file fuzz_mesh.cpp Fuzzes mesh descriptions: conversion to an old-style image and its load. */
#include "tests/fuzz/render_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    RenderFuzzBegin();
    MKModelFromMeshData(data, size, "fuzz");
    RenderFuzzEnd();
    return 0;
}
