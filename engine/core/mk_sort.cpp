/** @file mk_sort.cpp Selection of the k-th record (quickselect with a median-of-three pivot).
 *
 * Each pass puts the smallest, middle and largest of records l, mid and r in order at l, l + 1 and r, so
 * l and r act as sentinels for the partition scans, then partitions around the middle one and keeps only
 * the side that holds position k. Records of any size up to MKS_QSORT_MAX_RECORD bytes are moved through
 * fixed buffers, so the routine never allocates.
 *
 * The sentinels only hold for a comparator that is a true order. The scans are therefore also bounded by
 * l and r, so a comparator that contradicts itself gives an unordered result but never reads or writes
 * outside the array.
 */
#include "engine/core/mk_sort.h"

#include <cstring>

namespace {

struct Records {
    unsigned char *base;
    int size;
    MKSCompareFn compare;

    /** Record m, counting from 1. */
    unsigned char *At(int m) const { return base + (m - 1) * size; }
    int Compare(int a, int b) const { return compare(At(a), At(b)); }
    void Swap(int a, int b) const
    {
        unsigned char held[MKS_QSORT_MAX_RECORD];
        std::memcpy(held, At(a), size);
        std::memmove(At(a), At(b), size);
        std::memcpy(At(b), held, size);
    }
    void SwapIfAfter(int a, int b) const
    {
        if (Compare(a, b) == 1)
            Swap(a, b);
    }
};

/** Partitions records l + 1 .. r around the median of three; returns the pivot's final position j and
 *  the scan's stopping point in i. */
int Partition(const Records &rec, int l, int r, int *iOut)
{
    int mid = (l + r) >> 1;
    rec.Swap(mid, l + 1);
    rec.SwapIfAfter(l, r);
    rec.SwapIfAfter(l + 1, r);
    rec.SwapIfAfter(l, l + 1);
    unsigned char pivot[MKS_QSORT_MAX_RECORD];
    std::memcpy(pivot, rec.At(l + 1), rec.size);
    int i = l + 1, j = r;
    for (;;) {
        do
            i++;
        while (i < r && rec.compare(rec.At(i), pivot) == -1);
        do
            j--;
        while (j > l && rec.compare(rec.At(j), pivot) == 1);
        if (j < i)
            break;
        rec.Swap(i, j);
    }
    std::memmove(rec.At(l + 1), rec.At(j), rec.size);
    std::memcpy(rec.At(j), pivot, rec.size);
    *iOut = i;
    return j;
}

} // namespace

void MKSQSort(void *base, int k, int n, int size, MKSCompareFn compare)
{
    if (size < 0 || size > MKS_QSORT_MAX_RECORD || n < 2)
        return;
    Records rec = {static_cast<unsigned char *>(base), size, compare};
    int target = k + 1, l = 1, r = n;
    while (r > l + 1) {
        int i;
        int j = Partition(rec, l, r, &i);
        if (j >= target)
            r = j - 1;
        if (j <= target)
            l = i;
    }
    if (r == l + 1 && rec.Compare(r, l) == -1)
        rec.Swap(r, l);
}
