#pragma once
// The publisher's public keys that the installer trusts for the package's signature
// (installer/package/signature_block.h), chosen when the program is built: the CMake
// cache variable VELKARION_PACKAGE_KEYS, each key the ECDSA P-256 point 04 || X || Y in
// 130 hex digits, keys separated by ',' (more than one while keys rotate). The windows
// build refuses to configure without one unless VELKARION_UNSIGNED_PACKAGES is ON.

// The keys' text as configured; empty in a build without keys.
extern const char* const PACKAGE_KEYS;

// VELKARION_UNSIGNED_PACKAGES: this build installs packages without checking a signature.
extern const bool UNSIGNED_PACKAGES;
