/*
 * Turns the configured key text into keys once and checks a downloaded package against them,
 * unless the build allows unsigned packages.
 */
#include "installer/package/trusted_keys.h"

#include <stdexcept>

#include "installer/base/config/package_keys.h"

const std::vector<package_signature::PublicKey>& trusted_package_keys() {
    // If the parse throws, the static stays uninitialized and the next call parses again.
    static const std::vector<package_signature::PublicKey> keys = [] {
        std::vector<package_signature::PublicKey> parsed;
        if (!package_signature::parse_key_list(PACKAGE_KEYS, parsed))
            throw std::logic_error("VELKARION_PACKAGE_KEYS holds no list of keys");
        return parsed;
    }();
    return keys;
}

void check_package_signature(const std::string& package, HashAhead* ahead) {
    if (UNSIGNED_PACKAGES) return;
    package_signature::verify_or_throw(package, trusted_package_keys(), ahead);
}
