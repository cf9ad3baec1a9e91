#pragma once
// The keys this build trusts for the package's signature: PACKAGE_KEYS of the product
// configuration (installer/base/config/package_keys.h), read once.
#include <vector>

#include "installer/package/signature_block.h"

// Empty in a build without keys. Throws std::logic_error if the configured text is not a
// list of keys (the build's configuration checks it first).
const std::vector<package_signature::PublicKey>& trusted_package_keys();

// What the install does after the download and before anything is unpacked: the
// package's signature checked against trusted_package_keys(), the coded error of
// signature_block.h thrown when it does not verify; `ahead`, when given, hashed the
// package while it arrived (hash_ahead.h). Does nothing in a build with
// UNSIGNED_PACKAGES.
void check_package_signature(const std::string& package, HashAhead* ahead = nullptr);
