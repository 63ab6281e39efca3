/** @file sk_animation.h Core animations: shared track data parsed in place from images, and the
 *  registry through which the engine heap moves or drops their images.
 *
 * An animation arrives as one image, plain ("CAF": full keys, copied out) or packed (tracks of
 * four types used where they lie). An image read from a file carries 6144 bytes in front of its
 * data that serve as the arena for its track objects, so that the image block holds everything
 * of the animation but the animation record itself. That is what lets the engine heap move the
 * block: the registry finds the animation whose image it was, drops its track objects before the
 * move and parses the image again at its new place, putting back the hip marks, normalisation
 * state and bone bindings, which the parse alone cannot recover.
 *
 * Packed images that name their bones by name key ("MCA2" in bytes 28..31) are bound to bone ids
 * when they join a core model; tracks stored in bone order bind with one comparison each.
 */
#pragma once

#include "animation/sk_maths.h"

#include <cstddef>
#include <cstdint>

class SkCoreBaseTrack;
class SkCoreSkeleton;
class SkWriteStream;

#define SK_ANIMATION_NAME_SIZE 32
/** Bytes in front of a file image's data that hold its track objects. */
#define SK_ANIMATION_ARENA_SIZE 6144
/** Live animations the registry can follow. */
#define SK_MAX_ANIMATIONS 256
/** Bone bindings kept across a relocation (more tracks than this cannot fit the arena). */
#define SK_MAX_KEPT_BINDINGS 128

enum {
    SK_HIP_MARKED = 1,
    SK_HIP_NORMALISED = 2,
    SK_HIP_ALIGNED = 4,
};

/** One animation's shared data. */
class SkCoreAnimation {
public:
    /** An empty animation, registered when the registry has room. */
    SkCoreAnimation();
    /** Parses an image of length bytes without an arena. */
    SkCoreAnimation(uint8_t *image, size_t length);
    virtual ~SkCoreAnimation();

    /** Sets the name; a text of 32 characters or more keeps its last 31. */
    void SetName(const char *text);
    const char *GetName() const { return name; }
    float GetDuration() const { return duration; }
    void AddUse() { useCount++; }
    void DropUse()
    {
        if (useCount)
            useCount--;
    }
    void AddTrack(SkCoreBaseTrack *track);
    /** The first track whose bone id is key, or 0. */
    SkCoreBaseTrack *FindTrack(int32_t key) const;
    /** Parses an image of length bytes (with arena: the first 6144 bytes are the arena) and takes
     *  ownership of it; returns nonzero on success. Does nothing (0) while tracks exist. */
    int ParseImage(uint8_t *image, size_t length, int arena);
    /** Binds name keys to bone ids of a skeleton. */
    void BindTracks(const SkCoreSkeleton &skeleton);
    void MarkHipTrack();
    void NormaliseHip();
    /** Applies another animation's hip normalisation (kept as this one's). */
    void AlignHip(const SkRotQuat &heading, const SkVec3 &offset);
    void RestoreHipState(uint32_t flags);
    /** Follows a move of the image from old_image to new_image; with new_image 0 (the block is
     *  about to move or be dropped) the tracks are dropped. Returns 1 when image was old_image. */
    int Relocate(uint8_t *old_image, uint8_t *new_image);
    /** Destroys every track and frees the image. */
    void ReleaseTracks();
    /** Writes the packed layout; false when a track cannot be saved (types 5 and 6). */
    bool Save(SkWriteStream &stream) const;
    int TrackCount() const;
    bool IsRegistered() const { return registered != 0; }

    /** Re-parses every registered animation without users that was parsed in place. */
    static void ReparseAll();
    /** Relocation entry for one animation or, when animation is 0, the first registered one whose
     *  image is old_image. Returns 1 when one acted. */
    static int RelocateAny(uint8_t *old_image, uint8_t *new_image, SkCoreAnimation *animation = 0);
    /** Live registered animations. */
    static int RegisteredCount();

    char name[SK_ANIMATION_NAME_SIZE + 1]; ///< name (the 33rd byte keeps it terminated)
    float duration;                        ///< seconds
    uint32_t inPlace;                      ///< an image has been parsed
    uint8_t *image;                        ///< owned image
    size_t imageSize;                      ///< bytes of the image
    uint32_t imageArena;                   ///< the image starts with its arena
    uint32_t useCount;                     ///< cycles using the animation
    uint32_t available;                    ///< 0 while a reload is pending
    SkCoreBaseTrack *tracksHead;           ///< first track
    SkCoreBaseTrack *tracksTail;           ///< last track
    SkVec3 hipOffset;                      ///< offset removed from the hip track
    SkRotQuat hipHeading;                  ///< heading removed from the hip track
    uint8_t needsBinding;                  ///< tracks hold bone name keys
    uint8_t plainImage;                    ///< the image is plain: its keys were copied out
    uint32_t hipFlags;                     ///< SK_HIP_*
    uint32_t registered;                   ///< held in the registry

private:
    /** Destroys the track objects, keeping the image. */
    void DropTracks();
    /** The hip track by the marking rule, or 0. */
    SkCoreBaseTrack *FindHipTrack() const;
    /** Parses the image again at new_image, keeping hip state and bindings. */
    void Reparse(uint8_t *new_image);
    /** Remembers the tracks' bone ids before they are dropped for a re-parse. */
    void KeepBindings();
    void RestoreBindings();

    int32_t keptIds[SK_MAX_KEPT_BINDINGS]; ///< bone ids kept across a re-parse
    int32_t keptCount;                     ///< ids kept, -1 none
    uint8_t keptNeedsBinding;              ///< needsBinding kept across a re-parse
};

/** The heap's relocation callback (MKSHeapSetRelocator): data is a moved XAlloc block. */
int SkAnimationRelocator(void *data, void *new_place, uint32_t value);
