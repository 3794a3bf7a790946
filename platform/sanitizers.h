#pragma once

// KIVO_ASAN is 1 in a build with AddressSanitizer, whichever compiler made it:
// GCC says so with __SANITIZE_ADDRESS__, clang 14 only through __has_feature.
// The kit's own pools step aside there, so that the sanitizer sees every block.
#if defined(__SANITIZE_ADDRESS__)
#define KIVO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIVO_ASAN 1
#endif
#endif
#ifndef KIVO_ASAN
#define KIVO_ASAN 0
#endif
