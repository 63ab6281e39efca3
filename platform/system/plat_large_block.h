/** @file plat_large_block.h Large blocks: memory of a megabyte and more, placed on the kernel's huge pages where it
 *  offers them, and a standard allocator that sends a container's large storage there; and the program's heap on
 *  huge pages, through the C library's own setting. */
#pragma once

#include <cstddef>
#include <new>
#include <string>

/** The size of a huge page, and the alignment and the step of every large block. */
constexpr size_t PLAT_HUGE_PAGE_SIZE = (size_t)2 << 20;

/** Requests of this size and above are worth a large block: smaller ones would leave most of a huge page unused. */
constexpr size_t PLAT_LARGE_BLOCK_MIN = (size_t)1 << 20;

/** Returns true when the kernel's transparent huge page setting (the text of
 *  /sys/kernel/mm/transparent_hugepage/enabled, the chosen word in brackets) gives huge pages to memory that asks
 *  for them: "always" or "madvise". */
bool PlatHugePagesOfferedIn(const char *setting);

/** Returns true when this machine's kernel gives huge pages to memory that asks for them (read once). */
bool PlatHugePagesOffered();

/** Maps size bytes, zero-filled, at an address aligned to PLAT_HUGE_PAGE_SIZE, and asks the kernel to back them with
 *  huge pages when ask_huge_pages is true (a kernel that refuses leaves ordinary pages, which serve as well). Returns
 *  null when no memory could be mapped. */
void *PlatLargeBlockMap(size_t size, bool ask_huge_pages);

/** PlatLargeBlockMap asking for huge pages where the kernel offers them. */
void *PlatLargeBlockAlloc(size_t size);

/** Returns a block of PlatLargeBlockMap or PlatLargeBlockAlloc, with the size it was made with; null does nothing. */
void PlatLargeBlockFree(void *block, size_t size);

/** A standard allocator whose requests of PLAT_LARGE_BLOCK_MIN bytes and above are large blocks, and whose smaller
 *  ones go to the ordinary heap, as std::allocator's do: a container keeps its sizes and its growth, and its large
 *  storage lands on huge pages. */
template <class T>
struct PlatLargeBlockAllocator {
    using value_type = T;

    PlatLargeBlockAllocator() = default;
    template <class U>
    PlatLargeBlockAllocator(const PlatLargeBlockAllocator<U> &)
    {}

    T *allocate(size_t n)
    {
        if (n > (size_t)-1 / sizeof(T))
            throw std::bad_array_new_length();
        const size_t size = n * sizeof(T);
        if (size < PLAT_LARGE_BLOCK_MIN)
            return static_cast<T *>(::operator new(size));
        void *block = PlatLargeBlockAlloc(size);
        if (!block)
            throw std::bad_alloc();
        return static_cast<T *>(block);
    }

    void deallocate(T *block, size_t n)
    {
        const size_t size = n * sizeof(T);
        if (size < PLAT_LARGE_BLOCK_MIN)
            ::operator delete(block);
        else
            PlatLargeBlockFree(block, size);
    }

    template <class U>
    bool operator==(const PlatLargeBlockAllocator<U> &) const
    {
        return true;
    }
    template <class U>
    bool operator!=(const PlatLargeBlockAllocator<U> &) const
    {
        return false;
    }
};

/** Puts joined to the value of GLIBC_TUNABLES that adds the C library's setting for malloc's heap on huge pages
 *  (glibc.malloc.hugetlb=1) to current, the variable's value (null when it is unset): after the settings it holds,
 *  joined by a colon. Returns false, leaving joined alone, when current names that setting already, with whatever
 *  value: a value given stands. */
bool PlatHugePageHeapTunables(const char *current, std::string *joined);

/** Starts the program again in place, once, with malloc's heap on huge pages, when the kernel offers them and the
 *  environment does not name the setting; call it first thing in main, before any thread starts. argv is main's. A
 *  program with more rights than its user's, or run under a memory checking tool, runs on as it was; so does one
 *  whose start fails, with the environment it was given. */
void PlatUseHugePageHeap(char **argv);
