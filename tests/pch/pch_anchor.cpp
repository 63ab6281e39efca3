/** @file pch_anchor.cpp The one source of the targets that hold the test programs' precompiled headers: a target
 *  needs a source to compile its precompiled header with. */
