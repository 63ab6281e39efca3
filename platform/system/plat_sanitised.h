/** @file plat_sanitised.h PLAT_SANITISED: defined in a build under the address or the thread sanitiser, whose
 *  runtime takes over malloc and the fatal signals, so that what would stand in its way is left out. */
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PLAT_SANITISED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PLAT_SANITISED 1
#endif
#endif
