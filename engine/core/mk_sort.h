/** @file mk_sort.h Selection of the k-th record of an array in place. */
#pragma once

/** Largest record MKSQSort moves; larger records make the call do nothing. */
const int MKS_QSORT_MAX_RECORD = 128;

/** Returns 1 when a orders after b, -1 when before, 0 when equal; other values count as "no order". */
typedef int (*MKSCompareFn)(const void *a, const void *b);

/** Reorders the n records of size bytes at base so that the record at position k (from 0) is the one a
 *  full sort would put there, nothing before it orders after it and nothing after it orders before it. */
void MKSQSort(void *base, int k, int n, int size, MKSCompareFn compare);
