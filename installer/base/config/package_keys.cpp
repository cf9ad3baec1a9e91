/*
 * Turns the build's key text and unsigned-package switch into the header's constants.
 */
#include "installer/base/config/package_keys.h"

const char* const PACKAGE_KEYS = VELKARION_PACKAGE_KEYS;
const bool UNSIGNED_PACKAGES = VELKARION_UNSIGNED_PACKAGES != 0;
